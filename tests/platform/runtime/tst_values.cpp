#include "decimal.h"
#include "inifile.h"
#include "record.h"

#include <QTemporaryDir>
#include <QTest>

class TestValues : public QObject
{
    Q_OBJECT
private slots:
    void decimalParse_data();
    void decimalParse();
    void decimalArithmetic();
    void recordRanges_data();
    void recordRanges();
    void recordStringsClipAndCut();
    void iniKeepsOtherEntries();
    void iniRefusesLayoutBreakingText_data();
    void iniRefusesLayoutBreakingText();
    void iniKeepsForeignFiles();
};

void TestValues::decimalParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << "19.99" << true << "19.99";
    QTest::newRow("grouped negative") << " -1,234.50 " << true << "-1234.50";
    QTest::newRow("leading point") << ".5" << true << "0.5";
    QTest::newRow("empty is zero") << "" << true << "0";
    QTest::newRow("letters") << "12a" << false << "";
    QTest::newRow("two points") << "1.2.3" << false << "";
    QTest::newRow("19 digits") << "1234567890123456789" << false << "";
}

void TestValues::decimalParse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, plain);
    auto d = Decimal::parse(text);
    QCOMPARE(d.has_value(), ok);
    if (ok)
        QCOMPARE(d->toString(), plain);
}

void TestValues::decimalArithmetic()
{
    const Decimal a = *Decimal::parse(u"19.99");
    QCOMPARE(a, Decimal(19990, 3)); // equal whatever the places
    QCOMPARE(a.rescaled(1)->toString(), QString("20.0"));
    QCOMPARE(Decimal(-25, 1).rescaled(0)->toString(), QString("-3")); // half away from zero
    QCOMPARE(a.plus(Decimal(1, 3))->toString(), QString("19.991"));
    QCOMPARE(Decimal(10, 0).dividedBy(Decimal(3, 0), 2)->toString(), QString("3.33"));
    QVERIFY(!Decimal(1, 0).dividedBy(Decimal(), 2));
    QVERIFY(!Decimal(std::numeric_limits<qint64>::max(), 0).plus(Decimal(1, 0)));
    QVERIFY(Decimal(9999999999LL, 2).fits(10, 2));
    QVERIFY(!Decimal(10000000000LL, 2).fits(10, 2));
}

void TestValues::recordRanges_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    // fields: 0 price DECIMAL(10,2), 1 shipping DECIMAL(6,2), 2 size DECIMAL(8,0), 3 BYTE
    QTest::newRow("price max") << 0 << "99999999.99" << true;
    QTest::newRow("price over") << 0 << "100000000.00" << false;
    QTest::newRow("price negative max") << 0 << "-99999999.99" << true;
    QTest::newRow("shipping max") << 1 << "9999.99" << true;
    QTest::newRow("shipping over") << 1 << "10000" << false;
    QTest::newRow("shipping rounds over") << 1 << "9999.995" << false;
    QTest::newRow("size whole") << 2 << "99999999" << true;
    QTest::newRow("size over") << 2 << "100000000" << false;
    QTest::newRow("byte 255") << 3 << "255" << true;
    QTest::newRow("byte 256") << 3 << "256" << false;
    QTest::newRow("byte negative") << 3 << "-1" << false;
}

void TestValues::recordRanges()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, ok);
    TableDef def;
    def.label = "T";
    def.prefix = "T";
    def.fields = {{"Price", FieldType::Decimal, 10, 2},
                  {"Shipping", FieldType::Decimal, 6, 2},
                  {"Size", FieldType::Decimal, 8, 0},
                  {"Flag", FieldType::Byte, 1, 0}};
    Record r(&def);
    QVERIFY(r.setText(field, QStringLiteral("1")));
    QCOMPARE(r.setText(field, value), ok);
    if (!ok)
        QCOMPARE(r.decimal(field), Decimal(1, 0)); // refused values leave the field alone
}

void TestValues::recordStringsClipAndCut()
{
    TableDef def;
    def.label = "T";
    def.prefix = "PRO";
    def.fields = {{"Description", FieldType::String, 5, 0}};
    def.memoName = "Memo";
    def.memoSize = 3;
    Record r(&def);
    QVERIFY(r.setText(0, u"ab   "));
    QCOMPARE(r.text(0), QString("ab"));
    QVERIFY(!r.setText(0, u"abcdefg"));
    QCOMPARE(r.text(0), QString("abcde"));
    QVERIFY(!r.setMemo("abcd"));
    QCOMPARE(r.memo(), QString("abc"));
    QCOMPARE(def.fieldIndex(u"pro:DESCRIPTION"), 0);
    QCOMPARE(def.fieldIndex(u"VEN:Description"), -1);
    QVERIFY(def.isMemoName(u"PRO:memo"));
}

void TestValues::iniKeepsOtherEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; comment\r\n[Path Settings]\r\nData Path=C:\\Data\\\r\n\r\n[Other]\r\nA = 1 \r\n");
    }
    IniFile ini(path);
    QCOMPARE(ini.value(u"path settings", u"DATA PATH"), QString("C:\\Data\\"));
    QCOMPARE(ini.number(u"Other", u"a"), 1LL);
    QVERIFY(ini.setValue(u"OTHER", u"b", "x y"));
    QVERIFY(ini.setValue(u"New", u"k", "v"));
    QVERIFY(ini.setValue(u"path settings", u"data path", "/d/"));
    QCOMPARE(ini.keys(u"Other"), QStringList({"A", "b"}));
    QCOMPARE(ini.sections(), QStringList({"Path Settings", "Other", "New"}));
    QCOMPARE(ini.value(u"Path Settings", u"Data Path"), QString("/d/"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("; comment\r\n"));
    QVERIFY(ini.removeSection(u"other"));
    QVERIFY(!ini.contains(u"Other", u"A"));
    QCOMPARE(IniFile(dir.filePath("missing.ini")).value(u"a", u"b", "fb"), QString("fb"));
}

void TestValues::iniRefusesLayoutBreakingText_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line break in value") << "Other" << "A" << "x\r\n[Path Settings]\r\nData Path=/evil/";
    QTest::newRow("line feed in value") << "Other" << "A" << "x\nB=2";
    QTest::newRow("equals in key") << "Other" << "A=B" << "1";
    QTest::newRow("bracket in section") << "Other]x" << "A" << "1";
    QTest::newRow("empty key") << "Other" << " " << "1";
}

void TestValues::iniRefusesLayoutBreakingText()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    IniFile ini(path);
    QVERIFY(ini.setValue(u"Path Settings", u"Data Path", "/d/"));
    QVERIFY(ini.setValue(u"Other", u"A", "1"));
    QVERIFY(!ini.setValue(section, key, value));
    QCOMPARE(ini.value(u"Path Settings", u"Data Path"), QString("/d/"));
    QCOMPARE(ini.value(u"Other", u"A"), QString("1"));
    QCOMPARE(ini.keys(u"Other"), QStringList({"A"}));
}

void TestValues::iniKeepsForeignFiles()
{
    // A file from elsewhere: Unix line ends, a byte-order mark, ANSI text.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF[Main]\nName=Caf\xE9\n");
    }
    IniFile ini(path);
    QCOMPARE(ini.value(u"main", u"name"), QString::fromUtf8("Caf\u00e9"));
    QVERIFY(ini.setValue(u"Main", u"Width", "300"));
    QCOMPARE(ini.value(u"Main", u"Name"), QString::fromUtf8("Caf\u00e9"));
    QCOMPARE(ini.sections(), QStringList({"Main"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[Main]\nName=Caf\xC3\xA9\nWidth=300\n"));
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
