#include "runtime/codepage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void usersPagesOfTheTestEnvironment();
    void localePages_data();
    void localePages();
    void everyByteComesBack_data();
    void everyByteComesBack();
    void tablesAgreeWithIconv();
    void knownCharacters_data();
    void knownCharacters();
    void characterOutsideTheSetBecomesQuestionMark();
    void surrogatePairIsOneCharacter_data();
    void surrogatePairIsOneCharacter();
    void undefinedBytesAreNoCharactersOfThePage();
    void oemTextReadAsAnsiIsConverted();
    void utf8Text_data();
    void utf8Text();
    void validUtf8ReadBothWays_data();
    void validUtf8ReadBothWays();
    void textReadInItsPage_data();
    void textReadInItsPage();
};

// The tests run in C.UTF-8 (the tests' CMake sets it): Windows-1252 and
// code page 850, whatever the machine's locale.
void TestCodePage::usersPagesOfTheTestEnvironment()
{
    QCOMPARE(CodePage::codePage(CodePage::Set::Ansi), 1252);
    QCOMPARE(CodePage::codePage(CodePage::Set::Oem), 850);
}

void TestCodePage::localePages_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcCtype");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("ansi");
    QTest::addColumn<int>("oem");
    QTest::newRow("Polish") << QByteArray() << QByteArray() << QByteArray("pl_PL.UTF-8") << 1250 << 852;
    QTest::newRow("Czech") << QByteArray() << QByteArray() << QByteArray("cs_CZ.utf8") << 1250 << 852;
    QTest::newRow("Hungarian, no territory") << QByteArray() << QByteArray() << QByteArray("hu") << 1250 << 852;
    QTest::newRow("Serbian in Latin") << QByteArray() << QByteArray() << QByteArray("sr_RS@latin") << 1250 << 852;
    QTest::newRow("Serbian") << QByteArray() << QByteArray() << QByteArray("sr_RS.UTF-8") << 1251 << 866;
    QTest::newRow("Russian") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8") << 1251 << 866;
    QTest::newRow("Ukrainian") << QByteArray() << QByteArray() << QByteArray("uk_UA.UTF-8") << 1251 << 866;
    QTest::newRow("Bulgarian") << QByteArray() << QByteArray() << QByteArray("bg_BG") << 1251 << 866;
    QTest::newRow("Greek") << QByteArray() << QByteArray() << QByteArray("el_GR.UTF-8") << 1253 << 737;
    QTest::newRow("Turkish") << QByteArray() << QByteArray() << QByteArray("tr_TR.UTF-8") << 1254 << 857;
    QTest::newRow("Lithuanian") << QByteArray() << QByteArray() << QByteArray("lt_LT.UTF-8") << 1257 << 775;
    QTest::newRow("Estonian") << QByteArray() << QByteArray() << QByteArray("et_EE.UTF-8") << 1257 << 775;
    QTest::newRow("Hebrew") << QByteArray() << QByteArray() << QByteArray("he_IL.UTF-8") << 1255 << 850;
    QTest::newRow("Arabic") << QByteArray() << QByteArray() << QByteArray("ar_EG.UTF-8") << 1256 << 850;
    QTest::newRow("Persian") << QByteArray() << QByteArray() << QByteArray("fa_IR") << 1256 << 850;
    QTest::newRow("Vietnamese") << QByteArray() << QByteArray() << QByteArray("vi_VN.UTF-8") << 1258 << 1258;
    QTest::newRow("Thai") << QByteArray() << QByteArray() << QByteArray("th_TH.UTF-8") << 874 << 874;
    QTest::newRow("German") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << 1252 << 850;
    QTest::newRow("English") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << 1252 << 850;
    QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << 1252 << 850;
    QTest::newRow("POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << 1252 << 850;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << 1252 << 850;
    QTest::newRow("LC_ALL before the others")
        << QByteArray("el_GR.UTF-8") << QByteArray("pl_PL.UTF-8") << QByteArray("ru_RU.UTF-8") << 1253 << 737;
    QTest::newRow("LC_CTYPE before LANG")
        << QByteArray() << QByteArray("pl_PL.UTF-8") << QByteArray("en_GB.UTF-8") << 1250 << 852;
    QTest::newRow("LC_ALL C before a Polish LANG")
        << QByteArray("C") << QByteArray() << QByteArray("pl_PL.UTF-8") << 1252 << 850;
}

// The user's pages follow the language of the locale that POSIX applies to
// characters: the first of LC_ALL, LC_CTYPE and LANG that is set.
void TestCodePage::localePages()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcCtype);
    QFETCH(QByteArray, lang);
    QFETCH(int, ansi);
    QFETCH(int, oem);
    QCOMPARE(CodePage::localePages(lcAll, lcCtype, lang), (CodePage::LocalePages{ansi, oem}));
}

void TestCodePage::everyByteComesBack_data()
{
    QTest::addColumn<int>("page");
    for (const int page : CodePage::singleBytePages())
        QTest::newRow(qPrintable(CodePage::pageName(page))) << page;
}

// Every byte is one character of its own, undefined ones too, so that text
// read from a file is written back as it was.
void TestCodePage::everyByteComesBack()
{
    QFETCH(int, page);
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = CodePage::decode(all, page);
    QCOMPARE(text.size(), 256);
    QCOMPARE(CodePage::encode(text, page), all);
}

// Each table against the C library's converter (iconv), byte by byte: the
// same character for every byte that the page defines, and the same bytes
// left undefined.
void TestCodePage::tablesAgreeWithIconv()
{
    const QString iconv = QStandardPaths::findExecutable(QStringLiteral("iconv"));
    QVERIFY2(!iconv.isEmpty(), "iconv not found (Debian's libc-bin)");
    QByteArray lines;
    for (int b = 0x80; b < 0x100; ++b)
        lines += char(b) + QByteArray("\n");
    for (const int page : CodePage::singleBytePages()) {
        const QString name = page > CodePage::Iso8859 ? QStringLiteral("ISO-8859-%1").arg(page - CodePage::Iso8859)
                                                      : QStringLiteral("CP%1").arg(page);
        QProcess p;
        // -c: an undefined byte is dropped, leaving its line empty.
        p.start(iconv,
                {QStringLiteral("-c"), QStringLiteral("-f"), name, QStringLiteral("-t"), QStringLiteral("UTF-8")});
        QVERIFY(p.waitForStarted());
        p.write(lines);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        const QStringList theirs = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        QVERIFY2(theirs.size() > 128, qPrintable(name));
        for (int b = 0x80; b < 0x100; ++b) {
            const QString ours = CodePage::decode(QByteArray(1, char(b)), page);
            const QString expected = theirs.at(b - 0x80);
            const bool undefined = expected.isEmpty();
            const QString shown = undefined ? QStringLiteral("(undefined)") : expected;
            QVERIFY2(
                undefined ? (ours.at(0).unicode() == b || ours.at(0).unicode() == 0xF700 + b) : ours == expected,
                qPrintable(QStringLiteral("%1, byte 0x%2: %3, iconv %4").arg(name).arg(b, 2, 16).arg(ours, shown)));
        }
    }
}

void TestCodePage::knownCharacters_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // é is 0x82 in code page 850 and 0xE9 in Windows-1252; € is 0x80 in 1252.
    QTest::newRow("Windows-1252") << 1252 << QStringLiteral("é€") << QByteArray("\xE9\x80");
    QTest::newRow("code page 850") << 850 << QStringLiteral("éÜß") << QByteArray("\x82\x9A\xE1");
    const QString polish = QStringLiteral("Zażółć gęślą jaźń");
    QTest::newRow("Windows-1250") << 1250 << polish << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
    QTest::newRow("code page 852") << 852 << polish << QByteArray("Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4");
    QTest::newRow("ISO-8859-2") << CodePage::Iso8859 + 2 << polish
                                << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\xB6l\xB1 ja\xBC\xF1");
    QTest::newRow("Windows-1253") << 1253 << QStringLiteral("Ελληνικά")
                                  << QByteArray("\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC");
    QTest::newRow("code page 737") << 737 << QStringLiteral("Ελληνικά")
                                   << QByteArray("\x84\xA2\xA2\x9E\xA4\xA0\xA1\xE1");
    QTest::newRow("Windows-1251") << 1251 << QStringLiteral("Жук") << QByteArray("\xC6\xF3\xEA");
    QTest::newRow("code page 866") << 866 << QStringLiteral("Жук") << QByteArray("\x86\xE3\xAA");
}

void TestCodePage::knownCharacters()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CodePage::encode(text, page), bytes);
    QCOMPARE(CodePage::decode(bytes, page), text);
}

void TestCodePage::characterOutsideTheSetBecomesQuestionMark()
{
    QCOMPARE(CodePage::encode(u"a€b", CodePage::Set::Oem), QByteArray("a?b"));
    QCOMPARE(CodePage::encode(u"a─b", CodePage::Set::Ansi), QByteArray("a?b"));
}

void TestCodePage::surrogatePairIsOneCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // characters kept
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QByteArray>("bytes"); // of the kept text, in ANSI
    QTest::addColumn<int>("unheld");
    QTest::newRow("emoji inside") << QStringLiteral("a\U0001F600b") << 3 << QStringLiteral("a\U0001F600b")
                                  << QByteArray("a?b") << 1;
    QTest::newRow("cut after the emoji") << QStringLiteral("ab\U0001F600c") << 3 << QStringLiteral("ab\U0001F600")
                                         << QByteArray("ab?") << 1;
    QTest::newRow("cut before the emoji")
        << QStringLiteral("abc\U0001F600") << 3 << QStringLiteral("abc") << QByteArray("abc") << 0;
    QTest::newRow("Greek, Polish, euro, quotes")
        << QStringLiteral("\u03A9\u03BC \u0142 \u20AC \u2019q\u2019") << 20
        << QStringLiteral("\u03A9\u03BC \u0142 \u20AC \u2019q\u2019") << QByteArray("?? ? \x80 \x92q\x92") << 3;
    QTest::newRow("a lone surrogate") << QString(QChar(0xD83D)) + u'x' << 5 << QString(QChar(0xD83D)) + u'x'
                                      << QByteArray("?x") << 1;
    QTest::newRow("a question mark of the text")
        << QStringLiteral("why?") << 4 << QStringLiteral("why?") << QByteArray("why?") << 0;
}

// An emoji is one character: one "?" in a code page, never cut in half.
void TestCodePage::surrogatePairIsOneCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const QStringView kept = CodePage::firstCharacters(text, width);
    QTEST(kept.toString(), "kept");
    qsizetype unheld = 0;
    QTEST(CodePage::encode(kept, CodePage::Set::Ansi, &unheld), "bytes");
    QTEST(int(unheld), "unheld");
}

// Every byte comes back through decode() and encode(), one a page leaves
// undefined too; text written for others to read holds none of those.
void TestCodePage::undefinedBytesAreNoCharactersOfThePage()
{
    for (const int page : {1252, 1253, 1255}) {
        const QByteArray undefined = page == 1252 ? "\x81" : "\x9F";
        const QString standIn = CodePage::decode(undefined, page);
        QCOMPARE(CodePage::encode(standIn, page), undefined);
        qsizetype unheld = 0;
        QCOMPARE(CodePage::encode(QStringLiteral("a") + standIn, page, &unheld), QByteArray("a?"));
        QCOMPARE(int(unheld), 1);
    }
}

void TestCodePage::oemTextReadAsAnsiIsConverted()
{
    const QString readAsAnsi = CodePage::decode("Cr\x8Ame \x84", CodePage::Set::Ansi);
    QCOMPARE(CodePage::convertOemToAnsi(readAsAnsi), QStringLiteral("Crème ä"));
}

// UTF-8 told by its characters: how many are whole, how many of them are
// of another script beside an ASCII letter (misfits), how many bytes are
// not UTF-8, how many characters fit and are letters neither in Windows-1250
// nor in code page 852 (telling), and whether that is UTF-8 text, or mixed
// text and read as UTF-8 (in part) or in the page. A page's text is read in
// the page, whatever UTF-8 its bytes make.
void TestCodePage::utf8Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("characters"); // whole characters beyond ASCII
    QTest::addColumn<int>("misfits");
    QTest::addColumn<int>("strays"); // bytes that are not UTF-8
    QTest::addColumn<int>("telling");
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<bool>("inPart");  // mixed, read as UTF-8
    QTest::addColumn<QString>("text"); // decodeText in the OEM set
    QTest::newRow("two-byte letters") << QByteArray("Caf\xC3\xA9") << true << 1 << 0 << 0 << 1 << false << false
                                      << "Caf\u251C\u00AE";
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80") << true << 1 << 0 << 0 << 1 << false << false
                                         << "\u00AD\u0192\u00FF\u00C7";
    QTest::newRow("plain ASCII is no sign")
        << QByteArray("Cafe") << false << 0 << 0 << 0 << 0 << false << false << "Cafe";
    QTest::newRow("U+FEFF in front") << QByteArray("\xEF\xBB\xBF"
                                                   "Caf\xC3\xA9")
                                     << true << 2 << 0 << 0 << 2 << false << false
                                     << QStringLiteral("\u00B4\u2557\u2510Caf\u251C\u00AE");
    QTest::newRow("U+FEFF alone") << QByteArray("\xEF\xBB\xBF") << true << 1 << 0 << 0 << 1 << false << false
                                  << QStringLiteral("\u00B4\u2557\u2510");
    QTest::newRow("a Greek word") << QByteArray("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1") << true << 6 << 0
                                  << 0 << 6 << false << false << "╬ò╬╗╬╗╬¼╬┤╬▒";
    QTest::newRow("OEM letters") << QByteArray("Caf\x82 M\x81ller") << false << 0 << 0 << 2 << 0 << false << false
                                 << "Café Müller";
    QTest::newRow("ANSI letter at the end")
        << QByteArray("Caf\xE9") << false << 0 << 0 << 1 << 0 << false << false << "CafÚ";
    QTest::newRow("overlong form") << QByteArray("\xC1\xBF") << false << 0 << 0 << 2 << 0 << false << false << "┴┐";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << 0 << 0 << 3 << 0 << false << false << "ÝáÇ";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << 0 << 0 << 4 << 0 << false << false
                                     << "¶ÉÇÇ";
    QTest::newRow("stray continuation") << QByteArray("a\xA9") << false << 0 << 0 << 1 << 0 << false << false << "a®";
    QTest::newRow("a character cut short")
        << QByteArray("\xE2\x82z") << false << 0 << 0 << 2 << 0 << false << false << "Ôéz";
    // "ó" and "ź" are the Windows-1250 letters "Ăł" and "Ĺş": they fit, but
    // tell nothing.
    QTest::newRow("UTF-8 but for one byte") << QByteArray("wsp\xC3\xB3\xC5\x82praca \xC5\x81\xC3\xB3"
                                                          "d\xC5\xBA 1\xE9")
                                            << false << 5 << 0 << 1 << 2 << true << true << "wsp├│┼épraca ┼ü├│d┼║ 1Ú";
    // Windows-1250 "RÓŻOWY ŻÓŁTY KRZESŁO": "RӯOWY" and "ӣTY" of UTF-8, two
    // letters that are no UTF-8.
    QTest::newRow("Windows-1250 capitals") << QByteArray("R\xD3\xAFOWY \xAF\xD3\xA3TY KRZES\xA3O") << false << 2 << 2
                                           << 2 << 0 << false << false << "RË»OWY »ËúTY KRZESúO";
    // Windows-1250 "WSPÓŁPRACA" is valid UTF-8 throughout: "WSPӣPRACA".
    QTest::newRow("Windows-1250 capitals, valid UTF-8")
        << QByteArray("WSP\xD3\xA3PRACA") << false << 1 << 1 << 0 << 0 << false << false << "WSPËúPRACA";
    // Windows-1251 "НІ" is "Ͳ": alone, it tells nothing.
    QTest::newRow("Windows-1251 capitals, one character alone")
        << QByteArray("\"\xCD\xB2\"") << false << 1 << 0 << 0 << 0 << false << false << "\"═▓\"";
    // Windows-1250 "PÄŤ KRÁV" (Slovak): "ÄŤ" is UTF-8 "č", two letters of
    // the page that tell nothing.
    QTest::newRow("Windows-1250 letters that make a Latin letter")
        << QByteArray("P\xC4\x8D KR\xC1V") << false << 1 << 0 << 1 << 0 << false << false << "P─ì KR┴V";
    // Windows-1250 „ZELENÍ” ČAJ: "Í”" is the combining mark U+0354.
    QTest::newRow("Windows-1250 capital before a closing quote")
        << QByteArray("\x84ZELEN\xCD\x94 \xC8"
                      "AJ")
        << false << 1 << 0 << 2 << 0 << false << false << "äZELEN═ö ╚AJ";
    // 50 lines of UTF-8 "Café", then 50 of Windows-1252 "Résumé": more
    // strays than characters that fit, read in the page, and told.
    QTest::newRow("UTF-8 lines, then Windows-1252 lines")
        << QByteArray(QByteArray("Caf\xC3\xA9\r\n").repeated(50) + QByteArray("R\xE9sum\xE9\r\n").repeated(50)) << false
        << 50 << 0 << 100 << 50 << true << false
        << QStringLiteral("Caf├®\r\n").repeated(50) + QStringLiteral("RÚsumÚ\r\n").repeated(50);
    // UTF-8 "Łodz" with a Windows-1252 "é" on every line: as many
    // characters that fit as strays.
    QTest::newRow("a stray byte on every UTF-8 line")
        << QByteArray("\xC5\x81odz \xE9\r\n").repeated(100) << false << 100 << 0 << 100 << 100 << true << true
        << QStringLiteral("┼üodz Ú\r\n").repeated(100);
    // Around the ratio: characters that fit twice as many as the strays read
    // as UTF-8 whether they tell or not; fewer tell of mixed text when three
    // or more of them tell, and it reads as UTF-8 while they are at least
    // as many as the strays.
    QTest::newRow("twice as many as the strays, none telling")
        << QByteArray("\xC5\xBA\xC5\xBA\xE9") << false << 2 << 0 << 1 << 0 << true << true << "┼║┼║Ú";
    QTest::newRow("fewer than twice, two telling")
        << QByteArray("\xC3\xA9\xC3\xA9\xE9\xE9") << false << 2 << 0 << 2 << 2 << false << false << "├®├®ÚÚ";
    QTest::newRow("as many as the strays, three telling") << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\xE9\xE9\xE9") << false
                                                          << 3 << 0 << 3 << 3 << true << true << "├®├®├®ÚÚÚ";
    QTest::newRow("one fewer than the strays, three telling")
        << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\xE9\xE9\xE9\xE9") << false << 3 << 0 << 4 << 3 << true << false
        << "├®├®├®ÚÚÚÚ";
}

void TestCodePage::utf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(int, characters);
    QFETCH(int, misfits);
    QFETCH(int, strays);
    QFETCH(int, telling);
    QFETCH(bool, mixed);
    QFETCH(bool, inPart);
    QFETCH(QString, text);
    QCOMPARE(CodePage::isUtf8(bytes), utf8);
    QCOMPARE(CodePage::decodeText(bytes, CodePage::Set::Oem), text);
    // Given in pieces, the answer is the same.
    CodePage::Utf8Detector d(CodePage::LocalePages{1250, 852});
    for (char c : bytes)
        d.add(QByteArrayView(&c, 1));
    QCOMPARE(d.isUtf8(), utf8);
    QCOMPARE(int(d.characters()), characters);
    QCOMPARE(int(d.misfits()), misfits);
    QCOMPARE(int(d.strayBytes()), strays);
    QCOMPARE(int(d.telling()), telling);
    QCOMPARE(d.isMixed(), mixed);
    QCOMPARE(d.isUtf8InPart(), inPart);
    QCOMPARE(d.readsAsUtf8(), utf8 || inPart);
}

// Valid UTF-8 weighed both ways, under the pages of a language: read as
// UTF-8 unless more of its characters speak for the page (letters there,
// where UTF-8 gives characters text hardly holds or a script wedged against
// ASCII letters) than for UTF-8 and for both; close where neither side
// clearly wins.
void TestCodePage::validUtf8ReadBothWays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("ansi");
    QTest::addColumn<int>("oem");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("oemTicked"); // "OEM to ANSI": read in the OEM page when not UTF-8
    const QByteArray catalogue = "Description,Category,Price\r\nCr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                 "e,Desserts,4.50\r\nResistor 10 k\xCE\xA9,Parts,0.10\r\nCapacitor 100 "
                                 "\xCE\xBC"
                                 "F,Parts,0.20\r\n";
    QTest::newRow("catalogue, Western") << catalogue << 1252 << 850 << true << false << false;
    QTest::newRow("catalogue, Polish") << catalogue << 1250 << 852 << true << false << false;
    QTest::newRow("catalogue, Russian") << catalogue << 1251 << 866 << true << false << false;
    QTest::newRow("catalogue, Greek") << catalogue << 1253 << 737 << true << false << false;
    const QByteArray sigma = "Unicode! \xCE\xA3";
    QTest::newRow("a lone Greek letter, Western") << sigma << 1252 << 850 << true << false << false;
    // Windows-1250 "ÎŁ": letters both ways.
    QTest::newRow("a lone Greek letter, Polish") << sigma << 1250 << 852 << true << true << false;
    QTest::newRow("a lone Greek letter, Greek") << sigma << 1253 << 737 << true << false << false;
    QTest::newRow("IPA beside Latin letters")
        << QByteArray("hello,h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A") << 1252 << 850 << true << false << false;
    QTest::newRow("Cyrillic letters alone, Russian")
        << QByteArray("1,\xD0\x94\r\n2,\xD0\x96\r\n") << 1251 << 866 << true << false << false;
    // Windows-1252 "Îœ", Windows-1251 "Оњ".
    QTest::newRow("a category of one Greek capital") << QByteArray("\xCE\x9C") << 1252 << 850 << true << true << false;
    QTest::newRow("a category of one Greek letter, Russian")
        << QByteArray("\xCE\x9C") << 1251 << 866 << true << true << false;
    QTest::newRow("a category of one Greek small letter")
        << QByteArray("\xCE\xB1") << 1252 << 850 << true << false << false;
    // The pages' own text that is valid UTF-8: Windows-1251 "НІ" is the
    // archaic "Ͳ", Windows-1250 "WSPÓŁPRACA" "WSPӣPRACA", "CZĘŚCI" "CZʌCI".
    QTest::newRow("Windows-1251 capitals") << QByteArray("\xCD\xB2") << 1251 << 866 << false << false << false;
    QTest::newRow("Windows-1250 capitals") << QByteArray("WSP\xD3\xA3PRACA,P\xD3\xA3KI,CZ\xCA\x8C"
                                                         "CI")
                                           << 1250 << 852 << false << false << false;
    // Windows-1250 "PÄŤ" is UTF-8 "Pč": letters both ways, for neither
    // reading; beside capitals that speak for the page, the page.
    QTest::newRow("Windows-1250 capitals and letters both ways")
        << QByteArray("WSP\xD3\xA3PRACA,P\xD3\xA3KI,P\xC4\x8D") << 1250 << 852 << false << false << false;
    QTest::newRow("letters both ways alone") << QByteArray("P\xC4\x8D") << 1250 << 852 << true << true << false;
    // Windows-1250 "Ă©" is no text: UTF-8 "é" speaks for UTF-8, against
    // two that speak for the page.
    QTest::newRow("Windows-1250 capitals and a letter of UTF-8")
        << QByteArray("WSP\xD3\xA3PRACA,P\xD3\xA3KI,Caf\xC3\xA9") << 1250 << 852 << false << true << false;
    // Polish "nietężący" in Windows-1250 is UTF-8 "niet꿹cy": Hangul wedged
    // against Latin letters.
    QTest::newRow("Windows-1250 small letters that make Hangul")
        << QByteArray("niet\xEA\xBF\xB9\x63y") << 1250 << 852 << false << false << false;
    QTest::newRow("plain ASCII") << QByteArray("Cafe") << 1250 << 852 << false << false << false;
    // Read in the OEM page, the text is weighed against it. Russian
    // "радуга" in code page 866 is U+0824 U+38E0, characters text hardly
    // holds; UTF-8 "ó" is code page 852 "├│", box-drawing signs.
    QTest::newRow("code page 866, OEM ticked")
        << QByteArray("\xE0\xA0\xA4\xE3\xA3\xA0 Steel,Tools,1.00") << 1251 << 866 << false << false << true;
    QTest::newRow("UTF-8 whose OEM reading is box-drawing, OEM ticked")
        << QByteArray("W\xC3\xB3zek,Tools,1.00") << 1250 << 852 << true << false << true;
    QTest::newRow("Cyrillic in UTF-8, OEM ticked")
        << QByteArray("\xD0\xA0\xD0\xB0\xD0\xB4\xD1\x83\xD0\xB3\xD0\xB0 Steel,Tools,1.00") << 1251 << 866 << true
        << false << true;
    // Devanagari and CJK are common: letters in 866 as some of them are,
    // their UTF-8 stands.
    QTest::newRow("Hindi in UTF-8, OEM ticked")
        << QByteArray("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87") << 1251 << 866 << true
        << false << true;
    QTest::newRow("Chinese in UTF-8, OEM ticked")
        << QByteArray("\xE8\x9E\xBA\xE4\xB8\x9D\xE9\x92\x89,Tools,1.00") << 1251 << 866 << true << false << true;
    // Windows-1251 "ВІКІ" is "²ʲ": a superscript beside a modifier letter;
    // beside a letter, as in IPA, the modifier letter reads both ways.
    QTest::newRow("Windows-1251 capitals that make a superscript and a modifier letter")
        << QByteArray("\xC2\xB2\xCA\xB2 USB,Tools,1.00") << 1251 << 866 << false << false << false;
    QTest::newRow("a modifier letter beside a letter, Russian") << QByteArray("t\xCA\xB2"
                                                                              "a,Tools,1.00")
                                                                << 1251 << 866 << true << true << false;
}

void TestCodePage::validUtf8ReadBothWays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, ansi);
    QFETCH(int, oem);
    QFETCH(bool, oemTicked);
    const CodePage::Set reading = oemTicked ? CodePage::Set::Oem : CodePage::Set::Ansi;
    CodePage::Utf8Detector d(CodePage::LocalePages{ansi, oem}, reading);
    d.add(bytes);
    QVERIFY(d.isValid());
    QTEST(d.readsAsUtf8(), "utf8");
    QTEST(d.isClose(), "close");
    QCOMPARE(d.forUtf8() + d.forPage() + d.bothWays(), d.characters());
    // Given in pieces, the same.
    CodePage::Utf8Detector pieces(CodePage::LocalePages{ansi, oem}, reading);
    for (char c : bytes)
        pieces.add(QByteArrayView(&c, 1));
    QCOMPARE(pieces.forUtf8(), d.forUtf8());
    QCOMPARE(pieces.forPage(), d.forPage());
    QCOMPARE(pieces.isClose(), d.isClose());
}

void TestCodePage::textReadInItsPage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9") << CodePage::Utf8 << "Café" << false;
    QTest::newRow("UTF-8, a four-byte character")
        << QByteArray("\xF0\x9F\x98\x80") << CodePage::Utf8 << "\U0001F600" << false;
    // A value is read as stored: U+FEFF in front of it is a character.
    QTest::newRow("UTF-8, U+FEFF in front") << QByteArray("\xEF\xBB\xBF"
                                                          "Caf\xC3\xA9")
                                            << CodePage::Utf8 << QStringLiteral("\uFEFFCafé") << false;
    QTest::newRow("UTF-8 cut at the end") << QByteArray("Caf\xC3") << CodePage::Utf8 << "Caf" << false;
    QTest::newRow("not UTF-8") << QByteArray("Caf\xE9!") << CodePage::Utf8 << "Caf\uFFFD!" << true;
    QTest::newRow("a U+FFFD of the text's own") << QByteArray("\xEF\xBF\xBD") << CodePage::Utf8 << "\uFFFD" << false;
    QTest::newRow("Windows-1250 that makes UTF-8") << QByteArray("P\xD3\xA3KI") << 1250 << "PÓŁKI" << false;
    QTest::newRow("Windows-1251 that makes UTF-8") << QByteArray("\xCD\xB2") << 1251 << "НІ" << false;
    QTest::newRow("a byte Windows-1253 leaves undefined")
        << QByteArray("\xCB\xEF \xD2\xF2") << 1253 << "Λο \uFFFDς" << true;
    QTest::newRow("a control byte Windows-1252 leaves undefined") << QByteArray("a\x90") << 1252 << "a\uFFFD" << true;
    QTest::newRow("ISO-8859-1 defines every byte")
        << QByteArray("\x90\xE9") << CodePage::Iso8859 + 1 << "\u0090é" << false;
}

void TestCodePage::textReadInItsPage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(bool, unreadable);
    bool told = !unreadable; // set either way
    QCOMPARE(CodePage::decodeText(bytes, page, &told), text);
    QCOMPARE(told, unreadable);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
