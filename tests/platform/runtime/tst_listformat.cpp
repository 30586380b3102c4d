/*
 * Tests ListFormat, which parses list format strings into columns and writes them back. Most cases
 * parse a string and check that toString() returns it unchanged. They also check the column fields
 * and flags the parser fills in, and how setWidth() edits only a column's width. Group brackets
 * that open and close around columns are covered, and so are malformed strings, which must fail
 * with a non-empty error message.
 */
#include "runtime/listformat.h"
#include "runtime/picture.h"

#include <QFile>
#include <QTest>

// Each slot with a matching _data slot runs once for every row that _data adds.
class TestListFormat : public QObject
{
    Q_OBJECT
private slots:
    void windowsFormatsRoundTrip_data();
    void windowsFormatsRoundTrip();
    void numbersKeptAsWritten_data();
    void numbersKeptAsWritten();
    void columns();
    void changedWidths();
    void groups();
    void errors_data();
    void errors();
};

void TestListFormat::windowsFormatsRoundTrip_data()
{
    QTest::addColumn<QString>("format");
    // VARN_FIXTURES is joined to the file name by string literal concatenation, so it must expand
    // to a literal.
    QFile f(QStringLiteral(VARN_FIXTURES "/list-formats-of-the-windows.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    int n = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The row name starts with a counter, so two identical lines in the fixture still get
        // distinct names.
        QTest::newRow(QByteArray::number(++n) + ' ' + line.left(40)) << QString::fromUtf8(line);
    }
    // Fails if the fixture yields too few rows, so a truncated or wrong file can't pass quietly.
    QVERIFY(n > 25);
}

void TestListFormat::windowsFormatsRoundTrip()
{
    QFETCH(QString, format);
    QString error;
    auto f = ListFormat::parse(format, &error);
    QVERIFY2(f, qPrintable(error));
    // The round trip must match character for character, including the zero padding in each
    // number.
    QCOMPARE(f->toString(), format);
    for (const ListColumn &c : f->columns()) {
        QVERIFY(c.width > 0);
        // Every column's picture is one the formatter knows.
        if (!c.picture.isEmpty())
            QVERIFY2(Picture::parse(c.picture), qPrintable(c.picture));
    }
}

void TestListFormat::numbersKeptAsWritten_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("width");       // the first column's width read
    // Only the width digits are rewritten. "010L" reads as 10 and becomes "12L", while padded
    // indents such as "(007)" and "(-05)" keep their text.
    QTest::addColumn<QString>("widened"); // the text after that width is set to 12
    QTest::newRow("leading zero width") << "010L" << 10 << "12L";
    QTest::newRow("indent") << "10L(007)" << 10 << "12L(007)";
    QTest::newRow("header indent") << "08R~Price~R(02)@n9.2@" << 8 << "12R~Price~R(02)@n9.2@";
    // A width inside an opening group bracket is still column 0's width.
    QTest::newRow("group header") << "[010L@s1@]~G~C(00)" << 10 << "[12L@s1@]~G~C(00)";
    QTest::newRow("negative indent") << "10L(-05)" << 10 << "12L(-05)";
}

void TestListFormat::numbersKeptAsWritten()
{
    QFETCH(QString, format);
    auto f = ListFormat::parse(format);
    QVERIFY(f);
    QCOMPARE(f->toString(), format);
    QTEST(f->columns().at(0).width, "width");
    QVERIFY(f->setWidth(0, 12));
    QTEST(f->toString(), "widened");
}

void TestListFormat::columns()
{
    auto f = ListFormat::parse(
        u"10L(2)I@s120@144L(2)|M~Description~@s35@44D(12)|M~Price~L(2)@n11.2B@256D(12)|M~Picture~L(2)@s64@");
    QVERIFY(f);
    QCOMPARE(f->count(), 4);
    QCOMPARE(f->headers(), QStringList({"", "Description", "Price", "Picture"}));
    const ListColumn &icon = f->columns()[0];
    QCOMPARE(icon.width, 10);
    QCOMPARE(icon.alignment, QChar(u'L'));
    QCOMPARE(icon.indent, std::optional<int>(2));
    QVERIFY(icon.icon());
    QVERIFY(!icon.rightBorder());
    QVERIFY(!icon.header);
    // The stored picture keeps its leading '@' but drops the closing one.
    QCOMPARE(icon.picture, QString("@s120"));
    const ListColumn &price = f->columns()[2];
    QCOMPARE(price.alignment, QChar(u'D'));
    QCOMPARE(price.indent, std::optional<int>(12));
    QVERIFY(price.rightBorder());
    QVERIFY(price.resizable());
    QVERIFY(!price.icon());
    QCOMPARE(price.header->alignment, QChar(u'L'));
    QCOMPARE(price.header->indent, std::optional<int>(2));
    QCOMPARE(price.picture, QString("@n11.2B"));

    // Two modifiers after '|' set two flags on the same column.
    auto fdl = ListFormat::parse(u"9D(4)|MI~D~L(2)@s1@");
    QVERIFY(fdl && fdl->columns()[0].icon() && fdl->columns()[0].resizable());
    auto sort = ListFormat::parse(u"122L|@S30@#1#");
    QVERIFY(sort);
    QCOMPARE(sort->columns()[0].fieldNumber(), 1);
    QVERIFY(sort->columns()[0].rightBorder());
    auto avail = ListFormat::parse(u"160L(1)@s30@?");
    QVERIFY(avail && avail->columns()[0].locator());
    auto archive = ListFormat::parse(u"141L(1)|FI@S30@20R(2)F@S5@");
    QVERIFY(archive && archive->columns()[0].fixed() && archive->columns()[1].fixed());
    QCOMPARE(archive->columns()[1].alignment, QChar(u'R'));
}

void TestListFormat::changedWidths()
{
    auto f = ListFormat::parse(u"80L(2)|M~Category~@s40@44L(2)|M~ISO 4217~@s3@80R(2)|M~Vendor Date~C(0)@d17@");
    QVERIFY(f);
    // Column 3 doesn't exist, because the string has three columns, and a negative width is
    // refused. Neither call changes the text.
    QVERIFY(f->setWidth(0, 120));
    QVERIFY(f->setWidth(2, 7));
    QVERIFY(!f->setWidth(3, 10));
    QVERIFY(!f->setWidth(0, -1));
    QCOMPARE(f->toString(), QString("120L(2)|M~Category~@s40@44L(2)|M~ISO 4217~@s3@7R(2)|M~Vendor Date~C(0)@d17@"));
    // Writing through columns() changes the header that toString() emits, and the change survives
    // a reparse.
    f->columns()[1].header->text = QStringLiteral("Code");
    QCOMPARE(ListFormat::parse(f->toString())->headers(), QStringList({"Category", "Code", "Vendor Date"}));
}

void TestListFormat::groups()
{
    // "S(50)" after ']' is stored on the group that closes at column b, not among b's own
    // modifiers.
    auto f = ListFormat::parse(u"[200C@S60@/157C*@S3@/]S(50)");
    QVERIFY(f);
    QCOMPARE(f->count(), 2);
    const ListColumn &a = f->columns()[0], &b = f->columns()[1];
    QCOMPARE(a.groupsOpened, 1);
    // The '/' after column a's picture marks a line break after it.
    QVERIFY(a.newLineAfter());
    QVERIFY(b.colours());
    QCOMPARE(b.groupsClosed.size(), 1);
    QCOMPARE(b.groupsClosed[0].modifiers, QStringList({"S(50)"}));
    QVERIFY(!b.has(u"S")); // the scroll bar is the group's
    auto nested = ListFormat::parse(u"[[10L@s1@]~Inner~C]~Outer~");
    QVERIFY(nested);
    // Both groups close at column 0. Index 1 is the outer group, the second bracket closed.
    QCOMPARE(nested->columns()[0].groupsClosed[1].header->text, QString("Outer"));
    QCOMPARE(nested->toString(), QString("[[10L@s1@]~Inner~C]~Outer~"));
}

void TestListFormat::errors_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("no width") << "L(2)~x~@s1@";
    QTest::newRow("no alignment") << "10X@s1@";
    QTest::newRow("header not closed") << "10L~Description@s1@";
    QTest::newRow("picture not closed") << "10L@s5";
    QTest::newRow("indent not closed") << "10L(2@s5@";
    QTest::newRow("group not closed") << "[10L@s1@";
    QTest::newRow("group not opened") << "10L@s1@]";
    QTest::newRow("field number not closed") << "10L#1@s1@";
    // Once a header has been written, a picture may not follow modifiers.
    QTest::newRow("picture after modifiers after header") << "10L~a~M@s1@";
}

void TestListFormat::errors()
{
    QFETCH(QString, format);
    QString error;
    QVERIFY(!ListFormat::parse(format, &error));
    QVERIFY(!error.isEmpty());
    // An empty string is not an error. It parses to a format with no columns.
    QVERIFY(ListFormat::parse(u"")->count() == 0);
}

QTEST_GUILESS_MAIN(TestListFormat)
#include "tst_listformat.moc"
