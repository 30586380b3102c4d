#include "runtime/codepage.h"

#include <QtTest>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void everyByteComesBack_data();
    void everyByteComesBack();
    void knownCharacters();
    void characterOutsideTheSetBecomesQuestionMark();
    void surrogatePairIsOneCharacter_data();
    void surrogatePairIsOneCharacter();
    void oemTextReadAsAnsiIsConverted();
    void utf8Text_data();
    void utf8Text();
};

void TestCodePage::everyByteComesBack_data()
{
    QTest::addColumn<CodePage::Set>("set");
    QTest::newRow("ANSI") << CodePage::Set::Ansi;
    QTest::newRow("OEM") << CodePage::Set::Oem;
}

void TestCodePage::everyByteComesBack()
{
    QFETCH(CodePage::Set, set);
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = CodePage::decode(all, set);
    QCOMPARE(text.size(), 256);
    QCOMPARE(CodePage::encode(text, set), all);
}

void TestCodePage::knownCharacters()
{
    // é is 0x82 in code page 850 and 0xE9 in Windows-1252; € is 0x80 in 1252.
    QCOMPARE(CodePage::encode(u"é", CodePage::Set::Oem), QByteArray("\x82"));
    QCOMPARE(CodePage::encode(u"é", CodePage::Set::Ansi), QByteArray("\xE9"));
    QCOMPARE(CodePage::decode("\x80", CodePage::Set::Ansi), QStringLiteral("€"));
    QCOMPARE(CodePage::decode("\x9A\xE1", CodePage::Set::Oem), QStringLiteral("Üß"));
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

void TestCodePage::oemTextReadAsAnsiIsConverted()
{
    const QString readAsAnsi = CodePage::decode("Cr\x8Ame \x84", CodePage::Set::Ansi);
    QCOMPARE(CodePage::convertOemToAnsi(readAsAnsi), QStringLiteral("Crème ä"));
}

void TestCodePage::utf8Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("text"); // decodeText in the OEM set
    QTest::newRow("two-byte letters") << QByteArray("Caf\xC3\xA9") << true << "Café";
    QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80") << true << "\U0001F600";
    QTest::newRow("plain ASCII is no sign") << QByteArray("Cafe") << false << "Cafe";
    QTest::newRow("OEM letters") << QByteArray("Caf\x82 M\x81ller") << false << "Café Müller";
    QTest::newRow("ANSI letter at the end") << QByteArray("Caf\xE9") << false << "CafÚ";
    QTest::newRow("overlong form") << QByteArray("\xC1\xBF") << false << "┴┐";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << "ÝáÇ";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << "¶ÉÇÇ";
    QTest::newRow("stray continuation") << QByteArray("a\xA9") << false << "a®";
}

void TestCodePage::utf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, text);
    QCOMPARE(CodePage::isUtf8(bytes), utf8);
    QCOMPARE(CodePage::decodeText(bytes, CodePage::Set::Oem), text);
    // Given in pieces, the answer is the same.
    CodePage::Utf8Detector d;
    for (char c : bytes)
        d.add(QByteArrayView(&c, 1));
    QCOMPARE(d.isUtf8(), utf8);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
