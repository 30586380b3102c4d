#include "runtime/csvfile.h"
#include "runtime/csvreader.h"
#include "runtime/daynumber.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QtTest>

Q_DECLARE_METATYPE(Csv::ReadStatus)
Q_DECLARE_METATYPE(QStringConverter::Encoding)

namespace {

QList<QStringList> readAll(const QByteArray &bytes, Csv::ReadOptions options = {}, Csv::ReadStatus *last = nullptr)
{
    QByteArray data = bytes;
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device, options);
    QList<QStringList> records;
    Csv::Record record;
    Csv::ReadStatus status;
    while ((status = reader.readRecord(&record)) == Csv::ReadStatus::Ok
           || status == Csv::ReadStatus::UnterminatedQuote) {
        records << record.columns;
        if (status != Csv::ReadStatus::Ok)
            break;
    }
    if (last)
        *last = status;
    return records;
}

// `text` as a UTF-16 file with its byte order mark.
QByteArray utf16(const QString &text, QStringConverter::Encoding order)
{
    QStringEncoder encoder(order);
    return (order == QStringConverter::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF"))
           + QByteArray(encoder.encode(text));
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void readsRecords_data();
    void readsRecords();
    void readsIntoOneRecord_data();
    void readsIntoOneRecord();
    void unterminatedQuoteIsReported_data();
    void unterminatedQuoteIsReported();
    void recordPositionsLetARecordBeReadAgain();
    void recordsKnowTheirLine_data();
    void recordsKnowTheirLine();
    void readsUtf16WithItsMark_data();
    void readsUtf16WithItsMark();
    void refusesWhatIsNoText_data();
    void refusesWhatIsNoText();
    void columnLimits();
    void decodesInTheChosenSet();
    void detectsUtf8Text_data();
    void detectsUtf8Text();
    void textNotAllUtf8IsTold_data();
    void textNotAllUtf8IsTold();
    void closeReadingsAreTold_data();
    void closeReadingsAreTold();
    void readsOtherProgramsFiles_data();
    void readsOtherProgramsFiles();
    void numberColumns();
    void datePicture_data();
    void datePicture();
    void recordLine_data();
    void recordLine();
    void headerLine();
    void writerEndsLinesAndConvertsOnlyRecords();
    void writtenValuesReadBackWhole_data();
    void writtenValuesReadBackWhole();
    void writerGoesOverToUtf8_data();
    void writerGoesOverToUtf8();
};

void TestCsv::readsRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("quotes");
    QTest::addColumn<QList<QStringList>>("records");

    using R = QList<QStringList>;
    QTest::newRow("CR LF") << QByteArray("a,b,c\r\nd,e,f\r\n") << true << R{{"a", "b", "c"}, {"d", "e", "f"}};
    QTest::newRow("LF") << QByteArray("a,b\nc,d\n") << true << R{{"a", "b"}, {"c", "d"}};
    QTest::newRow("CR alone") << QByteArray("a,b\rc,d\r") << true << R{{"a", "b"}, {"c", "d"}};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << true << R{{"a"}, {"b"}};
    QTest::newRow("empty fields") << QByteArray("a,,c\r\n,,\r\n") << true << R{{"a", "", "c"}, {"", "", ""}};
    QTest::newRow("trailing comma") << QByteArray("a,b,\r\n") << true << R{{"a", "b", ""}};
    QTest::newRow("blanks kept") << QByteArray(" a , b \r\n") << true << R{{" a ", " b "}};
    QTest::newRow("comma in quotes") << QByteArray("\"Smith, John\",42\r\n") << true << R{{"Smith, John", "42"}};
    QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",x\r\n") << true << R{{"say \"hi\"", "x"}};
    QTest::newRow("line break in quotes")
        << QByteArray("\"one\r\ntwo\",x\r\ny\r\n") << true << R{{"one\r\ntwo", "x"}, {"y"}};
    QTest::newRow("empty quoted") << QByteArray("\"\",\"\"\r\n") << true << R{{"", ""}};
    QTest::newRow("quote inside a bare value") << QByteArray("5\" disk,x\r\n") << true << R{{"5\" disk", "x"}};
    QTest::newRow("text after the closing quote") << QByteArray("\"ab\"cd,x\r\n") << true << R{{"abcd", "x"}};
    QTest::newRow("quotes off") << QByteArray("\"Smith, John\",42\r\n") << false << R{{"\"Smith", " John\"", "42"}};
    QTest::newRow("empty lines hold no record")
        << QByteArray("\r\n\r\na\r\n\n\r\nb\r\n\r\n") << true << R{{"a"}, {"b"}};
    QTest::newRow("end-of-file mark") << QByteArray("a\r\nb\x1a"
                                                    "c\r\n")
                                      << true << R{{"a"}, {"b"}};
    QTest::newRow("end-of-file mark in quotes") << QByteArray("\"a\x1a\"\r\n") << true << R{{QStringLiteral("a\x1a")}};
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBFname,Cr\xC3\xA8me\r\n") << true << R{{"name", QStringLiteral("Crème")}};
    // Only the mark at the very start of the file is one: a value that
    // begins with U+FEFF keeps it, also right after the mark and when it is
    // all the value holds.
    QTest::newRow("U+FEFF leading a value")
        << QByteArray("a,\xEF\xBB\xBF"
                      "b\r\n\xEF\xBB\xBF,c\r\n")
        << true << R{{"a", QStringLiteral("\uFEFFb")}, {QStringLiteral("\uFEFF"), "c"}};
    QTest::newRow("UTF-8 byte order mark, then U+FEFF")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx,y\r\n") << true << R{{QStringLiteral("\uFEFFx"), "y"}};
    QTest::newRow("empty file") << QByteArray() << true << R{};
}

void TestCsv::readsRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, quotes);
    QFETCH(QList<QStringList>, records);
    Csv::ReadOptions options;
    options.quotes = quotes;
    Csv::ReadStatus last;
    QCOMPARE(readAll(bytes, options, &last), records);
    QCOMPARE(last, Csv::ReadStatus::EndOfFile);
}

// An import reads every record into the same one, whose column strings the
// reader writes over: each reads as it would into a record of its own,
// whatever the records before held, and a copy taken of a record keeps it.
void TestCsv::readsIntoOneRecord_data()
{
    readsRecords_data();
    using R = QList<QStringList>;
    QTest::newRow("fewer and shorter columns than before")
        << QByteArray("alpha,beta,gamma\r\nd\r\n,e\r\nlonger than before,f\r\n") << true
        << R{{"alpha", "beta", "gamma"}, {"d"}, {"", "e"}, {"longer than before", "f"}};
    // Enough records that values lie across the pieces the file is read in.
    QByteArray many;
    R manyRecords;
    for (int i = 0; i < 8000; ++i) {
        const QString n = QString::number(i);
        many += ("value " + n + ',' + QString::number(i * i) + ",\"quoted, " + n + "\"\r\n").toLatin1();
        manyRecords << QStringList{"value " + n, QString::number(i * i), "quoted, " + n};
    }
    QTest::newRow("values across pieces of the file") << many << true << manyRecords;
}

void TestCsv::readsIntoOneRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, quotes);
    QFETCH(QList<QStringList>, records);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::ReadOptions options;
    options.quotes = quotes;
    CsvReader reader(device, options);
    Csv::Record record;
    QStringList first;
    qsizetype n = 0;
    while (reader.readRecord(&record) == Csv::ReadStatus::Ok) {
        QVERIFY(n < records.size());
        QCOMPARE(record.columns, records.at(n));
        if (n++ == 0)
            first = record.columns;
    }
    QCOMPARE(n, records.size());
    QCOMPARE(first, records.value(0));
}

// The file ends inside a quoted value: the read says so, with the line on
// which that value begins, counted on the lines of the file (a line break
// inside an earlier quoted value counts; CR LF is one line end).
void TestCsv::unterminatedQuoteIsReported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records"); // read before it
    QTest::addColumn<int>("line");
    QTest::newRow("second line") << QByteArray("a,b\r\n\"open,c\r\nd\r\n") << 1 << 2;
    QTest::newRow("five rows, LF") << QByteArray("DESCRIPTION,PRICE,MEMO\nRow One,1.00,m1\n\"Row Two,2.00,m2\n"
                                                 "Row Three,3.00,m3\nRow Four,4.00,m4\nRow Five,5.00,m5\n")
                                   << 2 << 3;
    QTest::newRow("after a closed value across lines") << QByteArray("x\r\n\"one\r\ntwo\",\"open\r\nrest") << 1 << 3;
    QTest::newRow("CR alone, empty lines") << QByteArray("a\r\rb\r\"c") << 2 << 4;
    QTest::newRow("first of all") << QByteArray("\"") << 0 << 1;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFname\n\"Cr\xC3\xA8me") << 1 << 2;
    QTest::newRow("UTF-16") << utf16(QStringLiteral("name\r\nx,\"\u03A9,\r\n"), QStringConverter::Utf16LE) << 1 << 2;
    QTest::newRow("doubled quote at the end") << QByteArray("a\n\n\"b\"\"") << 1 << 3;
}

void TestCsv::unterminatedQuoteIsReported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(int, line);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device);
    Csv::Record record;
    for (int r = 0; r < records; ++r)
        QCOMPARE(reader.readRecord(&record), Csv::ReadStatus::Ok);
    QCOMPARE(reader.readRecord(&record), Csv::ReadStatus::UnterminatedQuote);
    QCOMPARE(record.quoteLine, line);
    QCOMPARE(
        Csv::readFailure(Csv::ReadStatus::UnterminatedQuote, record).message,
        QStringLiteral("The quoted value that begins on line %1 is never closed: the file ends inside it.").arg(line));
    // Reading goes on at its end.
    QCOMPARE(reader.pos(), record.start + record.length);
    QCOMPARE(reader.readRecord(&record), Csv::ReadStatus::EndOfFile);
    QVERIFY(Csv::readFailure(Csv::ReadStatus::EndOfFile, record).ok());
    QVERIFY(Csv::readFailure(Csv::ReadStatus::Ok, record).ok());

    Csv::ReadStatus last;
    QCOMPARE(readAll("a,b\r\n\"open,c\r\nd\r\n", {}, &last), (QList<QStringList>{{"a", "b"}, {"open,c\r\nd\r\n"}}));
    QCOMPARE(last, Csv::ReadStatus::UnterminatedQuote);
}

void TestCsv::recordPositionsLetARecordBeReadAgain()
{
    QByteArray data("\r\nfirst,1\r\n\"sec\r\nond\",2\nthird,3");
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device);
    Csv::Record first, second, third, again;
    QCOMPARE(reader.readRecord(&first), Csv::ReadStatus::Ok);
    QCOMPARE(first.start, 2);
    QCOMPARE(first.length, 9);
    QCOMPARE(reader.readRecord(&second), Csv::ReadStatus::Ok);
    QCOMPARE(second.start, first.start + first.length);
    QCOMPARE(second.length, 13);
    QCOMPARE(reader.readRecord(&third), Csv::ReadStatus::Ok);
    QCOMPARE(third.columns, QStringList({"third", "3"}));
    QCOMPARE(reader.readRecord(&again), Csv::ReadStatus::EndOfFile);

    QVERIFY(reader.seek(second.start));
    QCOMPARE(reader.readRecord(&again), Csv::ReadStatus::Ok);
    QCOMPARE(again.columns, QStringList({"sec\r\nond", "2"}));
    QVERIFY(reader.seek(0));
    QCOMPARE(reader.readRecord(&again), Csv::ReadStatus::Ok);
    QCOMPARE(again.columns, first.columns);
}

// The line each record begins on, as an editor numbers the file's lines:
// empty lines and line breaks inside quoted values count, CR LF is one line
// end and a CR alone is one. A record read again after a seek has the same.
void TestCsv::recordsKnowTheirLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("quotes");
    QTest::addColumn<QList<qint64>>("lines");
    using L = QList<qint64>;
    QTest::newRow("empty lines") << QByteArray("\r\n\r\na\r\n\n\r\nb\r\n") << true << L{3, 6};
    QTest::newRow("CR alone, LF after CR LF") << QByteArray("a\r\rb\rc\n\rd") << true << L{1, 3, 4, 6};
    QTest::newRow("line breaks in quoted values")
        << QByteArray("\"one\r\ntwo\",x\r\ny\n\"p\nq\rr\"\nz") << true << L{1, 3, 4, 7};
    QTest::newRow("quotes off") << QByteArray("\"a\r\nb\",c\r\nd") << false << L{1, 2, 3};
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "a\r\nb")
                                << true << L{1, 2};
    QTest::newRow("UTF-16") << utf16(QStringLiteral("a\r\n\"b\r\nc\"\r\n\r\nd"), QStringConverter::Utf16LE) << true
                            << L{1, 2, 5};
}

void TestCsv::recordsKnowTheirLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, quotes);
    QFETCH(QList<qint64>, lines);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::ReadOptions options;
    options.quotes = quotes;
    CsvReader reader(device, options);
    QList<Csv::Record> records;
    for (Csv::Record r; reader.readRecord(&r) == Csv::ReadStatus::Ok;)
        records << r;
    QList<qint64> got;
    for (const Csv::Record &r : records)
        got << r.line;
    QCOMPARE(got, lines);
    // Moved back to the second record, the reader counts its lines again.
    QVERIFY(reader.seek(records.at(1).start));
    got.clear();
    for (Csv::Record r; reader.readRecord(&r) == Csv::ReadStatus::Ok;)
        got << r.line;
    QCOMPARE(got, lines.mid(1));
}

// A file that begins with a UTF-16 byte order mark (either byte order) is
// read as UTF-16: its text whole, a character beyond the Basic Multilingual
// Plane too, also where it lies across two pieces of the file; positions
// let a record be read again.
void TestCsv::readsUtf16WithItsMark_data()
{
    QTest::addColumn<QStringConverter::Encoding>("order");
    QTest::newRow("little-endian") << QStringConverter::Utf16LE;
    QTest::newRow("big-endian") << QStringConverter::Utf16BE;
}

void TestCsv::readsUtf16WithItsMark()
{
    QFETCH(QStringConverter::Encoding, order);
    const QString text = QStringLiteral("DESCRIPTION,PRICE\r\n\u03A9mega Sixteen,4.25\r\nPlain Sixteen,5.00\r\n");
    const QList<QStringList> records{{"DESCRIPTION", "PRICE"}, {"Ωmega Sixteen", "4.25"}, {"Plain Sixteen", "5.00"}};
    for (const CodePage::Set set : {CodePage::Set::Ansi, CodePage::Set::Oem}) {
        Csv::ReadOptions options;
        options.codePage = set;
        QCOMPARE(readAll(utf16(text, order), options), records);
    }

    // 65536 bytes make the first piece of the file: the mark, then 32766
    // characters, then the emoji's first half.
    const QString emoji = QStringLiteral("\U0001F600");
    const QString wide
        = QString(32763, u'x') + QStringLiteral(",\"a") + emoji + QStringLiteral("\"\r\nnext,\u00E9\r\n");
    Csv::ReadOptions whole;
    whole.maxColumnChars = 40000;
    QByteArray bytes = utf16(wide, order);
    const QList<QStringList> read = readAll(bytes, whole);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[0].value(1), QStringLiteral("a") + emoji);
    QCOMPARE(read[1], (QStringList{"next", "é"}));

    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device, whole);
    Csv::Record first, second, again;
    QCOMPARE(reader.readRecord(&first), Csv::ReadStatus::Ok);
    QVERIFY(reader.readsUtf8());
    QCOMPARE(reader.readRecord(&second), Csv::ReadStatus::Ok);
    QCOMPARE(second.start, first.start + first.length);
    QVERIFY(reader.seek(second.start));
    QCOMPARE(reader.readRecord(&again), Csv::ReadStatus::Ok);
    QCOMPARE(again.columns, second.columns);
    QVERIFY(reader.seek(0));
    QCOMPARE(reader.readRecord(&again), Csv::ReadStatus::Ok);
    QCOMPARE(again.columns, first.columns);
    QVERIFY(!reader.seek(second.start + second.length + 1));

    // U+FEFF after the mark is a character of the first value, also when
    // the file is read again from its start.
    QByteArray marked = utf16(QStringLiteral("\uFEFFlead,x\r\n\uFEFF,y\r\n"), order);
    const QList<QStringList> feff{{QStringLiteral("\uFEFFlead"), "x"}, {QStringLiteral("\uFEFF"), "y"}};
    QCOMPARE(readAll(marked), feff);
    QBuffer markedDevice(&marked);
    markedDevice.open(QIODevice::ReadOnly);
    CsvReader markedReader(markedDevice);
    QCOMPARE(markedReader.readRecord(&first), Csv::ReadStatus::Ok);
    QVERIFY(markedReader.seek(0));
    QCOMPARE(markedReader.readRecord(&first), Csv::ReadStatus::Ok);
    QCOMPARE(first.columns, feff.first());
}

// NUL bytes in the first piece of a file without a UTF-16 mark: no text,
// refused before any record; NUL bytes after the first piece are read as
// the characters they are.
void TestCsv::refusesWhatIsNoText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QTest::newRow("NUL in a value") << QByteArray("a,b\0c\r\n", 8) << true;
    QTest::newRow("UTF-16 without its mark") << QByteArray("a\0,\0b\0\r\0\n\0", 10) << true;
    QTest::newRow("UTF-32 with its mark") << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << true;
    QTest::newRow("UTF-8 mark and a NUL") << QByteArray("\xEF\xBB\xBF"
                                                        "a\0b\r\n",
                                                        8)
                                          << false;
    QTest::newRow("NUL after the first piece")
        << QByteArray(QByteArray(70000, 'a') + "\r\nb" + QByteArray(1, '\0')) << false;
}

void TestCsv::refusesWhatIsNoText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    Csv::ReadStatus last;
    const QList<QStringList> records = readAll(bytes, {}, &last);
    QCOMPARE(last, refused ? Csv::ReadStatus::NotText : Csv::ReadStatus::EndOfFile);
    QCOMPARE(records.isEmpty(), refused);
    QCOMPARE(Csv::readFailure(last, {}).ok(), !refused);
}

void TestCsv::columnLimits()
{
    QStringList many;
    for (int i = 1; i <= 300; ++i)
        many << QString::number(i);
    const QByteArray line = many.join(u',').toLatin1() + "\r\nnext\r\n";

    const QList<QStringList> limited = readAll(line);
    QCOMPARE(limited.size(), 2);
    QCOMPARE(limited[0].size(), Csv::MaxColumns);
    QCOMPARE(limited[0].last(), QStringLiteral("255"));
    QCOMPARE(limited[1], QStringList{"next"});

    Csv::ReadOptions more;
    more.maxColumns = 300;
    QCOMPARE(readAll(line, more)[0].size(), 300);

    // However long its line, a column is cut to the limit, the one set or
    // the import's 50 characters when none is; the next line is read whole.
    const QByteArray wide = QByteArray(1 << 20, 'x') + ",y\r\n" + QByteArray(80, 'z');
    QCOMPARE(readAll(wide), (QList<QStringList>{{QString(50, u'x'), "y"}, {QString(50, u'z')}}));
    Csv::ReadOptions cut;
    cut.maxColumnChars = 3;
    QCOMPARE(readAll(wide, cut)[0], QStringList({"xxx", "y"}));
    // The cut keeps whole characters: a pair of surrogates is one.
    const QByteArray emoji = "ab\xF0\x9F\x98\x80"
                             "c,d\r\n";
    QCOMPARE(readAll(emoji, cut)[0], QStringList({QStringLiteral("ab\U0001F600"), "d"}));
    cut.maxColumnChars = 2;
    QCOMPARE(readAll(emoji, cut)[0], QStringList({"ab", "d"}));
    cut.maxColumnChars = 3;
    QCOMPARE(readAll(utf16(QStringLiteral("ab\U0001F600c,d\r\n"), QStringConverter::Utf16LE), cut)[0],
             QStringList({QStringLiteral("ab\U0001F600"), "d"}));
    cut.maxColumnChars = 0; // no "no limit"
    QCOMPARE(readAll(wide, cut)[1], QStringList({QString(50, u'z')}));
    Csv::ReadOptions longer;
    longer.maxColumnChars = 80;
    QCOMPARE(readAll(wide, longer)[1], QStringList({QString(80, u'z')}));
    // A quoted value across several pieces of the file, with a doubled
    // quote and a line break after the limit, ends at its closing mark.
    const QByteArray quoted = "a,\"" + QByteArray(200000, 'q') + "\"\"\r\n\",y\r\nnext\r\n";
    QCOMPARE(readAll(quoted), (QList<QStringList>{{"a", QString(50, u'q'), "y"}, {"next"}}));
}

void TestCsv::decodesInTheChosenSet()
{
    Csv::ReadOptions oem;
    oem.codePage = CodePage::Set::Oem;
    QCOMPARE(readAll("Cr\x8Ame", oem)[0][0], QStringLiteral("Crème"));
    QCOMPARE(readAll("Cr\xE8me")[0][0], QStringLiteral("Crème"));
}

// A file whose bytes are UTF-8 text is read as UTF-8 in either set; one
// byte that is not UTF-8 anywhere in it, even far after the first piece the
// reader takes, keeps the whole file in the chosen set. Mixed text is read
// as UTF-8 or in the set as a whole, whichever spoils fewer characters.
void TestCsv::detectsUtf8Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    const QByteArray padding = "\r\n" + QByteArray(200000, 'a') + "\r\n";
    QTest::newRow("UTF-8 without a mark") << QByteArray("Caf\xC3\xA9 M\xC3\xBCller,1\r\n") << "Café Müller"
                                          << "Café Müller";
    QTest::newRow("UTF-8 far into the file") << QByteArray("Cafe" + padding + "M\xC3\xBCller") << "Cafe"
                                             << "Müller";
    QTest::newRow("ANSI far into the file") << QByteArray("Caf\xC3\xA9" + padding + "M\xFCller") << "CafÃ©"
                                            << "Müller";
    QTest::newRow("ANSI that ends a line") << QByteArray("Caf\xC3\r\n") << "CafÃ"
                                           << "CafÃ";
    QTest::newRow("overlong form is no UTF-8") << QByteArray("\xC0\xAF") << "À¯"
                                               << "À¯";
    // Windows-1250 "RÓŻOWY" and "ŻÓŁTY" make a UTF-8 character each, "KRZESŁO" none.
    QTest::newRow("Windows-1250 capitals")
        << QByteArray("R\xD3\xAFOWY,KOC\r\n\xAF\xD3\xA3TY,KRZES\xA3O\r\n") << "RÓ¯OWY"
        << "¯Ó£TY";
    // Mixed text: fewer characters in UTF-8 than bytes that are not, read
    // in the page; as many, read as UTF-8.
    QTest::newRow("UTF-8 lines, then Windows-1252 lines")
        << QByteArray(QByteArray("Caf\xC3\xA9\r\n").repeated(50) + QByteArray("R\xE9sum\xE9\r\n").repeated(50))
        << "CafÃ©"
        << "Résumé";
    QTest::newRow("a stray byte on every UTF-8 line")
        << QByteArray("\xC5\x81odz \xE9\r\n").repeated(100) << "Łodz \uFFFD"
        << "Łodz \uFFFD";
    // Valid UTF-8 with few characters beyond ASCII, or of another script.
    QTest::newRow("Latin letters beside a Greek one") << QByteArray("Cr\xC3\xA8me,1\r\n10 k\xCE\xA9\r\n100 \xCE\xBC"
                                                                    "F\r\n")
                                                      << "Crème"
                                                      << "100 μF";
    QTest::newRow("a lone Greek letter") << QByteArray("Unicode! \xCE\xA3") << "Unicode! Σ"
                                         << "Unicode! Σ";
    QTest::newRow("a Cyrillic letter a line") << QByteArray("\xD0\x94\r\n\xD0\x96\r\n") << "Д"
                                              << "Ж";
    QTest::newRow("IPA") << QByteArray("h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A,hello") << "həˈləʊ"
                         << "həˈləʊ";
    // Windows-1250 capitals that are valid UTF-8 of rare letters: the page.
    QTest::newRow("Windows-1250 capitals, valid UTF-8")
        << QByteArray("WSP\xD3\xA3PRACA\r\nP\xD3\xA3KI\r\n") << "WSPÓ£PRACA"
        << "PÓ£KI";
}

void TestCsv::detectsUtf8Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const QList<QStringList> records = readAll(bytes);
    QCOMPARE(records.first()[0], first);
    QCOMPARE(records.last()[0], last);
    if (CodePage::isUtf8(bytes)) { // whatever set is chosen
        Csv::ReadOptions oem;
        oem.codePage = CodePage::Set::Oem;
        QCOMPARE(readAll(bytes, oem), records);
    }
}

// Mixed text, UTF-8 text beside bytes that are not UTF-8 wherever they lie,
// is told. Read as UTF-8, the reader tells how many lines hold such bytes
// and the first of them (lines counted as an editor counts them), and the
// columns whose bytes are not UTF-8 ("record:column"), as it does of a file
// that says it is UTF-8 by its byte order mark; read in the page, the lines
// that hold UTF-8. Text in a page whose letters now and then make a UTF-8
// character is no UTF-8 text: it tells nothing.
void TestCsv::textNotAllUtf8IsTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lines"); // as the notice names them; none when empty
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<bool>("utf8"); // read as UTF-8, not in the page
    const QByteArray polish = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84\r\n";
    QTest::newRow("300 lines of UTF-8, a stray byte on line 301")
        << QByteArray(polish.repeated(300) + "\xFF\r\n") << "line 301" << QStringList{"301:1"} << true;
    QTest::newRow("the stray byte far into the file")
        << QByteArray(polish + QByteArray(200000, 'a') + "\r\nb\xFF") << "line 3" << QStringList{"3:1"} << true;
    // The file is looked through 64 KiB at a time.
    QTest::newRow("a CR LF across two pieces, lines ended by CR and LF before")
        << QByteArray(polish + "x\ry\n" + QByteArray(65535 - polish.size() - 4, 'a') + "\r\nb\xFF") << "line 5"
        << QStringList{"5:1"} << true;
    QTest::newRow("the stray byte first") << QByteArray("\xFF\r\n" + polish) << "line 1" << QStringList{"1:1"} << true;
    QTest::newRow("a stray byte on a UTF-8 line")
        << QByteArray("NAME,PRICE\r\n\"wsp\xC3\xB3\xC5\x82praca \xC5\x81\xC3\xB3"
                      "d\xC5\xBA 1\xE9\",1.00\r\n")
        << "line 2" << QStringList{"2:1"} << true;
    QTest::newRow("lines ended by CR, LF and CR LF")
        << QByteArray("a\rb\r\n\r\n" + QByteArray("\xE2\x82\xAC").repeated(4) + "\n\xE9\r\xC5\r\n")
        << "2 lines (5 and 6)" << QStringList{"4:1", "5:1"} << true;
    QTest::newRow("a character the file ends inside")
        << QByteArray(polish + "\xC5") << "line 2" << QStringList{"2:1"} << true;
    QTest::newRow("stray bytes on many lines")
        << QByteArray((polish + "x,\xE9\r\n").repeated(7)) << "7 lines (2, 4, 6, 8, 10 and 2 more)"
        << QStringList{"2:2", "4:2", "6:2", "8:2", "10:2", "12:2", "14:2"} << true;
    QTest::newRow("ANSI letters that make a UTF-8 character")
        << QByteArray("CZ\xCA\x8C\xC6\r\nZa\xBF\xF3\xB3\xE6\r\n") << "" << QStringList{} << false;
    QTest::newRow("Windows-1250 capitals")
        << QByteArray("\"R\xD3\xAFOWY\",\"KOC\",1.00\r\n\"\xAF\xD3\xA3TY\",\"KRZES\xA3O\",2.00\r\n") << ""
        << QStringList{} << false;
    QTest::newRow("UTF-8 throughout") << polish.repeated(3) << "" << QStringList{} << true;
    QTest::newRow("UTF-8 mark, bytes that are not UTF-8")
        << QByteArray("\xEF\xBB\xBFZa\xC5\xBC,\xFF\r\nok,x\xC3,\xC5\xBC\r\n") << "" << QStringList{"1:2", "2:2"}
        << true;
    QTest::newRow("UTF-8 mark, a U+FFFD of the file's own")
        << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD,a\r\n") << "" << QStringList{} << true;
    // Mixed text read in the page names the lines that hold UTF-8.
    QByteArray cafes;
    for (int n = 1; n <= 100; ++n)
        cafes += (n <= 50 ? QByteArray("Caf\xC3\xA9 ") : QByteArray("R\xE9sum\xE9 ")) + QByteArray::number(n) + "\r\n";
    QTest::newRow("UTF-8 lines, then Windows-1252 lines")
        << cafes << "50 lines (1, 2, 3, 4, 5 and 45 more)" << QStringList{} << false;
    QStringList everyLine;
    for (int n = 1; n <= 100; ++n)
        everyLine << QStringLiteral("%1:1").arg(n);
    QTest::newRow("a stray byte on every UTF-8 line") << QByteArray("\xC5\x81odz \xE9\r\n").repeated(100)
                                                      << "100 lines (1, 2, 3, 4, 5 and 95 more)" << everyLine << true;
    // Around the ratio: three characters that tell are UTF-8 text, read as
    // UTF-8 beside as many strays, in the page beside more; two tell nothing.
    const QByteArray cafe = "Caf\xC3\xA9\r\n", stray = "\xE9\r\n";
    QTest::newRow("as many in UTF-8 as not") << QByteArray(cafe.repeated(3) + stray.repeated(3))
                                             << "3 lines (4, 5 and 6)" << QStringList{"4:1", "5:1", "6:1"} << true;
    QTest::newRow("one fewer in UTF-8 than not, lines ended by CR")
        << QByteArray(QByteArray("Caf\xC3\xA9\r").repeated(3) + stray.repeated(4)) << "3 lines (1, 2 and 3)"
        << QStringList{} << false;
    QTest::newRow("two characters in UTF-8, two strays")
        << QByteArray(cafe.repeated(2) + stray.repeated(2)) << "" << QStringList{} << false;
    // A Greek letter after another, the first wedged against "a": only the
    // end of the file tells that the second fits.
    QTest::newRow("a character that fits ends the file")
        << QByteArray(cafe.repeated(2) + stray.repeated(3) + "a\xCE\xB1\xCE\xB1") << "3 lines (1, 2 and 6)"
        << QStringList{} << false;
}

void TestCsv::textNotAllUtf8IsTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, lines);
    QFETCH(QStringList, unreadable);
    QFETCH(bool, utf8);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    CsvReader reader(device);
    Csv::Record record;
    QStringList got;
    for (qint64 n = 1; reader.readRecord(&record) == Csv::ReadStatus::Ok; ++n) {
        for (const int column : std::as_const(record.unreadable))
            got << QStringLiteral("%1:%2").arg(n).arg(column);
    }
    QCOMPARE(got, unreadable);
    QCOMPARE(reader.readsUtf8(), utf8);
    const std::optional<Csv::MixedText> &m = reader.mixedText();
    QCOMPARE(m.has_value(), !lines.isEmpty());
    if (m) {
        const int page = CodePage::codePage(CodePage::Set::Ansi);
        const QString notice = Csv::mixedTextNotice(*m, page);
        const QString read = utf8 ? QStringLiteral("as UTF-8") : QStringLiteral("in ") + CodePage::pageName(page);
        QVERIFY2(
            notice.startsWith(QStringLiteral("The file is read %1, as all of it is but %2, which ").arg(read, lines)),
            qPrintable(notice));
    }
}

// Valid UTF-8 whose two readings are close is told: the reading taken, and
// a value that reads otherwise in the other, with its line.
void TestCsv::closeReadingsAreTold_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<qint64>("line"); // 0: nothing is told
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("oem"); // the text is read in the OEM page when not UTF-8
    QTest::newRow("a Greek capital, Windows-1252 \"Îœ\"")
        << QByteArray("Name,Price\r\n\xCE\x9C,1\r\n") << true << qint64(2) << QByteArray("\xCE\x9C") << false;
    QTest::newRow("rare letters, and a letter of UTF-8")
        << QByteArray("a\r\nWSP\xD3\xA3PRACA,P\xD3\xA3KI\r\nCaf\xC3\xA9\r\n") << false << qint64(2)
        << QByteArray("WSP\xD3\xA3PRACA") << false;
    QTest::newRow("UTF-8 beyond doubt") << QByteArray("Caf\xC3\xA9 \xCE\x9C\r\n") << true << qint64(0) << QByteArray()
                                        << false;
    // Armenian "Շ" is Windows-1252 "Õ‡", no text, but code page 850 "ıç":
    // weighed against the page the text would be read in.
    QTest::newRow("an Armenian letter") << QByteArray("x,\xD5\x87\r\n") << true << qint64(0) << QByteArray() << false;
    QTest::newRow("an Armenian letter, read in OEM otherwise")
        << QByteArray("x,\xD5\x87\r\n") << true << qint64(1) << QByteArray("\xD5\x87") << true;
}

void TestCsv::closeReadingsAreTold()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(qint64, line);
    QFETCH(QByteArray, value);
    QFETCH(bool, oem);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    Csv::ReadOptions options;
    options.readIn = oem ? CodePage::Set::Oem : CodePage::Set::Ansi; // decoded as ANSI all the same
    CsvReader reader(device, options);
    Csv::Record record;
    QCOMPARE(reader.readRecord(&record), Csv::ReadStatus::Ok);
    QCOMPARE(reader.readsUtf8(), utf8);
    const std::optional<Csv::CloseReading> &close = reader.closeReading();
    QCOMPARE(close.has_value(), line > 0);
    if (!close)
        return;
    QCOMPARE(close->utf8, utf8);
    QCOMPARE(close->line, line);
    QCOMPARE(close->value, value);
    const QString notice = Csv::closeReadingNotice(*close, 1252);
    QVERIFY2(notice.startsWith(utf8 ? QStringLiteral("The file is read as UTF-8")
                                    : QStringLiteral("The file is read in Windows-1252")),
             qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("Line %1 holds").arg(line)), qPrintable(notice));
}

// Files written by other programs, kept as they made them.
void TestCsv::readsOtherProgramsFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<QStringList>>("records");
    using R = QList<QStringList>;
    const QStringList header = {"Name", "City", "Price"};
    QTest::newRow("Python csv module, Windows-1252") << "python-cp1252.csv"
                                                     << R{header,
                                                          {"Café Müller", "Zürich", "1234.56"},
                                                          {"Crème, brûlée", "Besançon", "-12.5"},
                                                          {"Say \"hi\"", "Århus", "0"}};
    QTest::newRow("LibreOffice Calc, UTF-8 without a mark") << "libreoffice-utf8.csv"
                                                            << R{header,
                                                                 {"Café Müller", "Zürich", "1234.56"},
                                                                 {"Crème, brûlée", "Besançon", "-12.5"},
                                                                 {"Say \"hi\"", "Århus", "0"}};
    QTest::newRow("Python csv module, UTF-16") << "python-utf16.csv"
                                               << R{header,
                                                    {"Café Müller", "Zürich", "1234.56"},
                                                    {"Crème, brûlée", "Besançon", "-12.5"},
                                                    {"Say \"hi\"", "Århus", "0"}};
}

void TestCsv::readsOtherProgramsFiles()
{
    QFETCH(QString, file);
    QFETCH(QList<QStringList>, records);
    QFile f(QStringLiteral(VARN_FIXTURES "/") + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(readAll(f.readAll()), records);
}

// Number columns: decimals beyond the destination's places are rounded
// away; what cannot be read is reported with its record and column.
void TestCsv::numberColumns()
{
    QCOMPARE(*Csv::numberValue(u"1234.559999999999945", 2, 1, 2), Decimal(123456, 2));
    QCOMPARE(*Csv::numberValue(u" -1,000.5 ", 0, 1, 2), Decimal(-1001, 0));
    QCOMPARE(*Csv::numberValue(u"", 2, 1, 2), Decimal());
    QCOMPARE(*Csv::numberValue(u"1.2345678900E+003", 2, 1, 2), Decimal(123457, 2));
    const Csv::Result<Decimal> words = Csv::numberValue(u"12 kg", 2, 7, 3);
    QVERIFY(!words);
    QCOMPARE(words.error().message, QStringLiteral("Record 7, column 3: \"12 kg\" is not a number that can be read."));
    const Csv::Result<Decimal> tooLarge = Csv::numberValue(u"99999999999999999999", 0, 8, 1);
    QVERIFY(!tooLarge);
    QVERIFY(tooLarge.error().message.startsWith(u"Record 8, column 1:"));
}

void TestCsv::datePicture_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("picture");
    QTest::newRow("mm/dd/yy") << "mm/dd/yy"
                              << "@d1";
    QTest::newRow("mm/dd/yyyy") << "mm/dd/yyyy"
                                << "@d2";
    QTest::newRow("dd/mm/yy") << "dd/mm/yy"
                              << "@d5";
    QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy"
                                << "@d6";
    QTest::newRow("dd.mm.yy") << "dd.mm.yy"
                              << "@d5.";
    QTest::newRow("dd.mm.yyyy trailing blanks") << "dd.mm.yyyy  "
                                                << "@d6.";
    QTest::newRow("other") << "yyyy-mm-dd"
                           << "";
    QTest::newRow("compared whole") << "mm/dd/yyy"
                                    << "";
    QTest::newRow("leading blank") << " mm/dd/yy"
                                   << "";
}

void TestCsv::datePicture()
{
    QFETCH(QString, setting);
    QFETCH(QString, picture);
    QCOMPARE(Csv::datePicture(setting).value_or(QString()), picture);
}

void TestCsv::recordLine_data()
{
    QTest::addColumn<QList<Csv::Value>>("values");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<QString>("dayType");
    QTest::addColumn<QString>("line");

    using V = Csv::Value;
    const int christmas = DayNumber::dateNumber(12, 25, 1999);
    const QList<V> mixed = {V::fromText("  Anvil   "),    V::fromNumber(Decimal(1250, 2)),
                            V::fromDate(christmas),       V::fromNumber(Decimal::fromInt(4096)),
                            V::fromNumber(Decimal(0, 2)), V::fromText("")};
    QTest::newRow("bare") << mixed << false << "mm/dd/yy"
                          << "  Anvil,12.50,12/25/99,4096,0.00,";
    QTest::newRow("quoted") << mixed << true << "mm/dd/yy"
                            << "\"  Anvil\",12.50,\"12/25/99\",4096,0.00,\"\"";
    QTest::newRow("dd.mm.yyyy") << QList<V>{V::fromDate(christmas)} << false << "dd.mm.yyyy"
                                << "25.12.1999";
    QTest::newRow("unknown setting, bare")
        << QList<V>{V::fromText("a"), V::fromDate(christmas)} << false << "yyyy-mm-dd"
        << "a,";
    QTest::newRow("unknown setting, quoted") << QList<V>{V::fromDate(christmas)} << true << "yyyy-mm-dd"
                                             << "\"\"";
    QTest::newRow("no date") << QList<V>{V::fromDate(0), V::fromText("x")} << false << "mm/dd/yy"
                             << ",x";
    QTest::newRow("comma in a bare value")
        << QList<V>{V::fromText("Smith, John"), V::fromText("x")} << false << "mm/dd/yy"
        << "\"Smith, John\",x";
    QTest::newRow("quote in a bare value") << QList<V>{V::fromText("5\" disk")} << false << "mm/dd/yy"
                                           << "\"5\"\" disk\"";
    QTest::newRow("quote in a quoted value") << QList<V>{V::fromText("say \"hi\"")} << true << "mm/dd/yy"
                                             << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break in a bare value") << QList<V>{V::fromText("one\r\ntwo")} << false << "mm/dd/yy"
                                                << "\"one\r\ntwo\"";
    QTest::newRow("negative number") << QList<V>{V::fromNumber(Decimal(-75, 2))} << true << "mm/dd/yy"
                                     << "-0.75";
    QTest::newRow("nothing tagged") << QList<V>{} << true << "mm/dd/yy"
                                    << "";
}

void TestCsv::recordLine()
{
    QFETCH(QList<Csv::Value>, values);
    QFETCH(bool, quoted);
    QFETCH(QString, dayType);
    QFETCH(QString, line);
    QCOMPARE(Csv::recordLine(values, quoted, Csv::datePicture(dayType)), line);
}

void TestCsv::headerLine()
{
    const QStringList names = {"DESCRIPTION", "PRICE", "DATE1"};
    QCOMPARE(Csv::headerLine(names, false), QStringLiteral("DESCRIPTION,PRICE,DATE1"));
    QCOMPARE(Csv::headerLine(names, true), QStringLiteral("\"DESCRIPTION\",\"PRICE\",\"DATE1\""));
    QCOMPARE(Csv::headerLine({}, true), QString());
}

void TestCsv::writerEndsLinesAndConvertsOnlyRecords()
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    CsvWriter writer(device);
    QVERIFY(writer.writeHeader({QStringLiteral("NAMÉ")}, false));
    QVERIFY(writer.writeRecord({Csv::Value::fromText(QStringLiteral("é"))}, false, std::nullopt, CodePage::Set::Oem));
    QVERIFY(writer.writeRecord({Csv::Value::fromText(QStringLiteral("é"))}, false, std::nullopt));
    QCOMPARE(device.data(), QByteArray("NAM\xC9\r\n\x82\r\n\xE9\r\n"));

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    CsvWriter refused(readOnly);
    const Result<> written = refused.writeRecord({Csv::Value::fromText("x")}, false, std::nullopt);
    QCOMPARE(written.code, int(StoreCode::FileSystemError));
    QCOMPARE(written.detail, readOnly.errorString());
}

void TestCsv::writtenValuesReadBackWhole_data()
{
    QTest::addColumn<bool>("quoted");
    QTest::newRow("bare") << false;
    QTest::newRow("quoted") << true;
}

void TestCsv::writtenValuesReadBackWhole()
{
    QFETCH(bool, quoted);
    const QStringList texts = {"plain", "Smith, John", "say \"hi\"", "one\r\ntwo", "", "\"", ",", " lead"};
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    CsvWriter writer(device);
    QList<Csv::Value> values;
    for (const QString &t : texts)
        values << Csv::Value::fromText(t);
    QVERIFY(writer.writeRecord(values, quoted, std::nullopt));
    QVERIFY(writer.writeRecord({Csv::Value::fromNumber(Decimal(5, 1))}, quoted, std::nullopt));
    QCOMPARE(readAll(device.data()), (QList<QStringList>{texts, {"0.5"}}));
}

void TestCsv::writerGoesOverToUtf8_data()
{
    QTest::addColumn<CodePage::Set>("set");
    QTest::addColumn<QStringList>("lines"); // one text value each, after the header
    QTest::addColumn<int>("before");        // lines repeated before them
    QTest::addColumn<bool>("utf8");
    const QString polish = QStringLiteral("Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105");
    const QString emoji = QStringLiteral("smile \U0001F600");
    QTest::newRow("every line fits ANSI") << CodePage::Set::Ansi << QStringList{"Caf\u00e9", "\u20AC 5"} << 0 << false;
    QTest::newRow("the first line does not fit")
        << CodePage::Set::Ansi << QStringList{polish, "Caf\u00e9"} << 0 << true;
    QTest::newRow("a later line does not fit, OEM")
        << CodePage::Set::Oem << QStringList{"Caf\u00e9 \u2592", emoji, "cr\u00e8me"} << 0 << true;
    // More than a megabyte before it: written again piece by piece.
    QTest::newRow("after a few megabytes")
        << CodePage::Set::Ansi << QStringList{QStringLiteral("\u03A9\u03BC\u03AD\u03B3\u03B1"), "after"} << 60000
        << true;
}

// A line its code page cannot hold turns the whole file into UTF-8 behind a
// byte-order mark, the lines before it (header in ANSI, records in their
// set) included; lines that all fit stay in their code page.
void TestCsv::writerGoesOverToUtf8()
{
    QFETCH(CodePage::Set, set);
    QFETCH(QStringList, lines);
    QFETCH(int, before);
    QFETCH(bool, utf8);
    QStringList all;
    for (int i = 0; i < before; ++i)
        all << QStringLiteral("Record %1, caf\u00e9 \u00c5 and some words to make it longer").arg(i);
    all += lines;
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    CsvWriter writer(device);
    QVERIFY(writer.writeHeader({QStringLiteral("NAM\u00c9")}, false));
    for (const QString &line : std::as_const(all))
        QVERIFY(writer.writeRecord({Csv::Value::fromText(line)}, false, std::nullopt, set));
    QCOMPARE(writer.writesUtf8(), utf8);
    QByteArray expected = utf8 ? QByteArray("\xEF\xBB\xBF") + QStringLiteral("NAM\u00c9\r\n").toUtf8()
                               : CodePage::encode(u"NAM\u00c9\r\n", CodePage::Set::Ansi);
    for (const QString &line : std::as_const(all)) {
        const QString written = Csv::recordLine({Csv::Value::fromText(line)}, false, std::nullopt);
        expected += (utf8 ? written.toUtf8() : CodePage::encode(written, set)) + "\r\n";
    }
    QCOMPARE(device.data().size(), expected.size());
    QVERIFY(device.data() == expected);
    QList<QStringList> rows;
    for (const QString &line : std::as_const(all))
        rows << QStringList{line};
    Csv::ReadOptions options;
    options.maxColumnChars = 200;
    QCOMPARE(readAll(device.data(), options).mid(1), rows);

    // A device that cannot be read back cannot go over.
    QBuffer writeOnly;
    writeOnly.open(QIODevice::WriteOnly);
    CsvWriter refused(writeOnly);
    if (utf8)
        QCOMPARE(
            refused.writeRecord({Csv::Value::fromText(QStringLiteral("\U0001F600"))}, false, std::nullopt, set).code,
            int(StoreCode::FileSystemError));
}

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
