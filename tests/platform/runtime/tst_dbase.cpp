#include "runtime/daynumber.h"
#include "runtime/dbasecodepage.h"
#include "runtime/dbasereader.h"
#include "runtime/dbasewriter.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using DBase::Field;
using DBase::Value;

Q_DECLARE_METATYPE(DBase::Format)
Q_DECLARE_METATYPE(DBase::Error)
Q_DECLARE_METATYPE(DBase::Declaration::Kind)

namespace {

Field field(const char *name, char type, int length, int decimals = 0)
{
    Field f;
    f.name = name;
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    return f;
}

// One field of every type the writer knows.
QList<Field> everyType()
{
    return {field("Name", 'C', 12), field("Price", 'N', 12, 2), field("SizeFile", 'N', 12),
            field("Born", 'D', 8),  field("Ok", 'L', 1),        field("Memo", 'M', 10)};
}

struct Written
{
    QByteArray table;
    QByteArray memo;
};

Written writeTable(DBase::Format format, const QList<Field> &fields, const QList<QList<Value>> &records,
                   int page = CodePage::Windows1252)
{
    Written out;
    QBuffer table(&out.table), memo(&out.memo);
    table.open(QIODevice::ReadWrite);
    memo.open(QIODevice::ReadWrite);
    DBaseWriter writer(table, &memo, format, page);
    writer.setLastUpdate(QDate(2026, 3, 14));
    const DBase::Result<> created = writer.create(fields);
    if (!created.ok())
        qWarning() << created.message;
    for (const QList<Value> &r : records) {
        const DBase::Result<> added = writer.addRecord(r);
        if (!added.ok())
            qWarning() << added.message;
    }
    return out;
}

QByteArray readFixture(const QString &name)
{
    QFile f(QStringLiteral(VARN_FIXTURES "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDBase : public QObject
{
    Q_OBJECT

private slots:
    void roundTripEveryType_data();
    void roundTripEveryType();
    void readsFileMadeElsewhere();
    void readsDBase4MemoWithItsOwnBlockSize();
    void truncatedOrNonsensicalTable_data();
    void truncatedOrNonsensicalTable();
    void truncatedOrNonsensicalMemo_data();
    void truncatedOrNonsensicalMemo();
    void descriptorsEndAtHeaderLengthWithoutTerminator();
    void memoReadStopsAtLimit();
    void writerRefusesWhatDBaseCannotHold_data();
    void writerRefusesWhatDBaseCannotHold();
    void numberFillsItsWidth_data();
    void numberFillsItsWidth();
    void charactersTheCodePageCannotHold_data();
    void charactersTheCodePageCannotHold();
    void headerCountsEveryRecordAsWritten();
    void readsGdalFiles();
    void ogrinfoReadsOurExport_data();
    void ogrinfoReadsOurExport();
    void writeFailuresAreReported_data();
    void writeFailuresAreReported();
    void displayText_data();
    void displayText();
    void memoFilePath();
    void languageDriverDeclares_data();
    void languageDriverDeclares();
    void codePageFileDeclares_data();
    void codePageFileDeclares();
    void codePageFileGoesBeforeTheDriver();
    void filesBesideATableByOneRule_data();
    void filesBesideATableByOneRule();
    void resultCarriesTheFailure_data();
    void resultCarriesTheFailure();
};

void TestDBase::roundTripEveryType_data()
{
    QTest::addColumn<DBase::Format>("format");
    QTest::addColumn<int>("version");
    QTest::addColumn<CodePage::Set>("set");
    QTest::newRow("dBase III") << DBase::Format::DBase3 << 0x83 << CodePage::Set::Ansi;
    QTest::newRow("dBase IV") << DBase::Format::DBase4 << 0x8B << CodePage::Set::Ansi;
    QTest::newRow("dBase III in OEM") << DBase::Format::DBase3 << 0x83 << CodePage::Set::Oem;
    QTest::newRow("dBase IV in OEM") << DBase::Format::DBase4 << 0x8B << CodePage::Set::Oem;
}

void TestDBase::roundTripEveryType()
{
    QFETCH(DBase::Format, format);
    QFETCH(int, version);
    QFETCH(CodePage::Set, set);

    const int day = DayNumber::dateNumber(12, 25, 1999);
    const QString longMemo = QString(u'a').repeated(700) + QString(u'b').repeated(700) + QStringLiteral("Ende é");
    const QList<QList<Value>> records = {
        {QStringLiteral("Crème brûlée"), Decimal(1250, 2), Decimal::fromInt(4096), DBase::DateValue{day}, true,
         QStringLiteral("Short memo, with ß")},
        {}, // every field cleared
        {QStringLiteral("A name longer than twelve"), Decimal(-75, 2), Decimal(), DBase::DateValue{0}, false, longMemo},
    };
    const Written w = writeTable(format, everyType(), records, CodePage::codePage(set));

    QBuffer table;
    table.setData(w.table);
    table.open(QIODevice::ReadOnly);
    DBaseReader reader(table);
    QVERIFY2(reader.readStructure().ok(), qPrintable(reader.readStructure().message));
    QCOMPARE(reader.version(), quint8(version));
    QCOMPARE(reader.memoFormat(), format);
    QCOMPARE(reader.statedRecordCount(), 3u);
    QCOMPARE(reader.recordCount(), 3);
    QVERIFY(reader.hasMemoField());
    QCOMPARE(reader.headerLength(), 32 + 32 * 6 + 1);
    QCOMPARE(reader.recordLength(), 1 + 12 + 12 + 12 + 8 + 1 + 10);
    QCOMPARE(w.table.back(), '\x1a');

    const QList<Field> &fields = reader.fields();
    QCOMPARE(fields.size(), 6);
    const QList<QByteArray> names = {"NAME", "PRICE", "SIZEFILE", "BORN", "OK", "MEMO"};
    int offset = 0;
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(fields[i].number, i + 1);
        QCOMPARE(fields[i].name, names[i]);
        QCOMPARE(fields[i].type, everyType()[i].type);
        QCOMPARE(fields[i].length, everyType()[i].length);
        QCOMPARE(fields[i].decimals, everyType()[i].decimals);
        QCOMPARE(fields[i].offset, offset);
        offset += fields[i].length;
    }

    QBuffer memoDevice;
    memoDevice.setData(w.memo);
    memoDevice.open(QIODevice::ReadOnly);
    DBaseMemoReader memo(memoDevice, reader.memoFormat());
    QVERIFY(memo.readHeader().ok());
    QCOMPARE(memo.blockSize(), 512);

    // The language-driver byte names the set, and reading goes by it
    // whatever the other choice.
    QCOMPARE(reader.languageDriver(), quint8(set == CodePage::Set::Oem ? 0x02 : 0x03));
    const CodePage::Set other = set == CodePage::Set::Oem ? CodePage::Set::Ansi : CodePage::Set::Oem;
    const int page = DBase::readingPage(reader.declaration(), other).value_or(0);
    QCOMPARE(page, CodePage::codePage(set));
    const auto text
        = [&](const DBaseRecord &r, int i) { return DBase::displayText(fields[i], r.fieldBytes(fields[i]), page); };
    const auto memoOf = [&](const DBaseRecord &r) {
        QByteArray bytes;
        const qint64 block = DBase::memoBlockNumber(r.fieldBytes(fields[5]));
        if (block == 0)
            return QString();
        const DBase::Result<> read = memo.read(block, -1, &bytes);
        return read.ok() ? CodePage::decodeText(bytes, page) : QStringLiteral("error: ") + read.message;
    };

    DBaseRecord r;
    QVERIFY(reader.readRecord(1, &r).ok());
    QVERIFY(!r.isDeleted());
    QCOMPARE(text(r, 0), QStringLiteral("Crème brûlée"));
    QCOMPARE(r.fieldBytes(fields[1]), QByteArray("       12.50"));
    QCOMPARE(r.fieldBytes(fields[2]), QByteArray("        4096"));
    QCOMPARE(r.fieldBytes(fields[3]), QByteArray("19991225"));
    QCOMPARE(r.fieldBytes(fields[4]), QByteArray("T"));
    QCOMPARE(memoOf(r), QStringLiteral("Short memo, with ß"));

    QVERIFY(reader.readRecord(2, &r).ok());
    QCOMPARE(r.fieldBytes(fields[0]), QByteArray(12, ' '));
    QCOMPARE(r.fieldBytes(fields[1]), QByteArray("        0.00"));
    QCOMPARE(r.fieldBytes(fields[2]), QByteArray("           0"));
    QCOMPARE(r.fieldBytes(fields[3]), QByteArray(8, ' '));
    QCOMPARE(r.fieldBytes(fields[4]), QByteArray("?"));
    QCOMPARE(r.fieldBytes(fields[5]), QByteArray(10, ' '));

    QVERIFY(reader.readRecord(3, &r).ok());
    QCOMPARE(text(r, 0), QStringLiteral("A name longe"));
    QCOMPARE(r.fieldBytes(fields[1]), QByteArray("       -0.75"));
    QCOMPARE(r.fieldBytes(fields[3]), QByteArray(8, ' '));
    QCOMPARE(r.fieldBytes(fields[4]), QByteArray("F"));
    QCOMPARE(memoOf(r), longMemo);

    QCOMPARE(reader.readRecord(4, &r).kind, DBase::Error::EndOfTable);
}

void TestDBase::readsFileMadeElsewhere()
{
    // Three records, the second deleted, a header that claims five, no
    // end-of-file mark; memos in blocks 1 and 2-3.
    QBuffer table, memoDevice;
    table.setData(readFixture(QStringLiteral("dbase3-three-records-one-deleted-count-wrong.dbf")));
    memoDevice.setData(readFixture(QStringLiteral("dbase3-three-records-one-deleted-count-wrong.dbt")));
    QVERIFY(table.size() > 0 && memoDevice.size() > 0);
    table.open(QIODevice::ReadOnly);
    memoDevice.open(QIODevice::ReadOnly);

    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    QCOMPARE(reader.memoFormat(), DBase::Format::DBase3);
    QCOMPARE(reader.statedRecordCount(), 5u);
    QCOMPARE(reader.recordCount(), 3);
    // Unmarked: the user's choice.
    QCOMPARE(DBase::readingPage(reader.declaration(), CodePage::Set::Oem), 850);
    QCOMPARE(DBase::readingPage(reader.declaration(), CodePage::Set::Ansi), 1252);
    QCOMPARE(reader.fields().size(), 5);
    DBaseMemoReader memo(memoDevice, reader.memoFormat());
    QVERIFY(memo.readHeader().ok());

    const Field notes = reader.fields()[4];
    DBaseRecord r;
    QStringList names;
    QList<bool> deleted;
    QStringList memos;
    for (qint64 n = 1; reader.readRecord(n, &r).ok(); ++n) {
        names << CodePage::decode(r.fieldBytes(reader.fields()[0]), CodePage::Set::Oem).trimmed();
        deleted << r.isDeleted();
        QByteArray text;
        if (const qint64 block = DBase::memoBlockNumber(r.fieldBytes(notes)))
            QVERIFY(memo.read(block, -1, &text).ok());
        memos << QString::fromLatin1(text);
    }
    QCOMPARE(names, QStringList({"Anvil", "Bellows", "Crème"}));
    QCOMPARE(deleted, QList<bool>({false, true, false}));
    QCOMPARE(memos, QStringList({"First memo", "", QStringLiteral("0123456789").repeated(60)}));
    QCOMPARE(reader.readRecord(4, &r).kind, DBase::Error::EndOfTable);
}

void TestDBase::readsDBase4MemoWithItsOwnBlockSize()
{
    QBuffer table, memoDevice;
    table.setData(readFixture(QStringLiteral("dbase4-memo-blocks-of-1024.dbf")));
    memoDevice.setData(readFixture(QStringLiteral("dbase4-memo-blocks-of-1024.dbt")));
    table.open(QIODevice::ReadOnly);
    memoDevice.open(QIODevice::ReadOnly);
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    QCOMPARE(reader.memoFormat(), DBase::Format::DBase4);
    DBaseMemoReader memo(memoDevice, reader.memoFormat());
    QVERIFY(memo.readHeader().ok());
    QCOMPARE(memo.blockSize(), 1024);

    DBaseRecord r;
    QByteArray text;
    QVERIFY(reader.readRecord(1, &r).ok());
    QVERIFY(memo.read(DBase::memoBlockNumber(r.fieldBytes(reader.fields()[1])), -1, &text).ok());
    QCOMPARE(text, QByteArray(1100, 'x'));
    QVERIFY(reader.readRecord(2, &r).ok());
    QVERIFY(memo.read(DBase::memoBlockNumber(r.fieldBytes(reader.fields()[1])), -1, &text).ok());
    QCOMPARE(text, QByteArray("short memo"));
}

void TestDBase::truncatedOrNonsensicalTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DBase::Error>("structureError");
    QTest::addColumn<int>("recordNumber");
    QTest::addColumn<DBase::Error>("recordError");

    const QByteArray good
        = writeTable(DBase::Format::DBase3, {field("A", 'C', 5), field("B", 'N', 4)},
                     {{QStringLiteral("one"), Decimal::fromInt(1)}, {QStringLiteral("two"), Decimal::fromInt(2)}})
              .table;
    const int headerLength = 32 + 64 + 1;
    const int recordLength = 10;
    QCOMPARE(good.size(), headerLength + 2 * recordLength + 1);

    const auto none = DBase::Error::None;
    QTest::newRow("complete") << good << none << 2 << none;
    QTest::newRow("after the last record") << good << none << 3 << DBase::Error::EndOfTable;
    QTest::newRow("without the end-of-file mark") << good.chopped(1) << none << 2 << none;
    QTest::newRow("empty file") << QByteArray() << DBase::Error::Empty << 0 << none;
    QTest::newRow("inside the header") << good.left(20) << DBase::Error::Truncated << 0 << none;
    QTest::newRow("inside a descriptor") << good.left(50) << DBase::Error::Truncated << 0 << none;
    QTest::newRow("before the terminator") << good.left(headerLength - 1) << DBase::Error::Truncated << 0 << none;
    QTest::newRow("inside the second record")
        << good.left(headerLength + recordLength + 4) << none << 2 << DBase::Error::Truncated;
    QTest::newRow("record number 0") << good << none << 0 << DBase::Error::EndOfTable;
    QTest::newRow("huge record number") << good << none << std::numeric_limits<int>::max() << DBase::Error::EndOfTable;

    QByteArray zeroRecord = good;
    zeroRecord[10] = zeroRecord[11] = 0;
    QTest::newRow("record length 0") << zeroRecord << DBase::Error::Malformed << 0 << none;
    QByteArray shortHeader = good;
    shortHeader[8] = 20;
    shortHeader[9] = 0;
    QTest::newRow("header length below 33") << shortHeader << DBase::Error::Malformed << 0 << none;
    QByteArray hugeHeader = good;
    hugeHeader[8] = hugeHeader[9] = char(0xFF);
    QTest::newRow("header length past the end") << hugeHeader << DBase::Error::Truncated << 0 << none;
    QByteArray wideField = good;
    wideField[32 + 32 + 16] = char(200); // field B says 200 bytes in a 10-byte record
    QTest::newRow("field wider than the record") << wideField << DBase::Error::Malformed << 0 << none;
    // Fewer bytes than a descriptor end the field list, whatever the byte.
    QByteArray lineFeed = good;
    lineFeed[headerLength - 1] = '\n';
    QTest::newRow("descriptors ended by 0x0A") << lineFeed << none << 2 << none;
    // dBase 7's descriptors are of another size; versions not known are refused.
    QByteArray dBase7 = good;
    dBase7[0] = char(DBase::VersionDBase7Memo);
    QTest::newRow("dBase 7") << dBase7 << DBase::Error::Malformed << 0 << none;
    QByteArray unknown = good;
    unknown[0] = char(0x00);
    QTest::newRow("version 0x00") << unknown << DBase::Error::Malformed << 0 << none;
    QByteArray visualFoxPro = good;
    visualFoxPro[0] = char(DBase::VersionVisualFoxPro);
    QTest::newRow("Visual FoxPro") << visualFoxPro << none << 2 << none;

    // n one-byte character fields, header and record long enough for them.
    const auto manyFields = [](int n) {
        QByteArray t(32, '\0');
        t[0] = char(DBase::VersionNoMemo);
        const int headerLength = 32 + 32 * n + 1, recordLength = 1 + n;
        t[8] = char(headerLength & 0xFF);
        t[9] = char(headerLength >> 8);
        t[10] = char(recordLength & 0xFF);
        t[11] = char(recordLength >> 8);
        for (int i = 0; i < n; ++i) {
            QByteArray d(32, '\0');
            d.replace(0, 4, "F" + QByteArray::number(i).rightJustified(3, '0'));
            d[11] = 'C';
            d[16] = 1;
            t += d;
        }
        return t + char(DBase::DescriptorTerminator) + ' ' + QByteArray(n, 'x');
    };
    QTest::newRow("255 fields") << manyFields(255) << none << 1 << none;
    QTest::newRow("more than 255 fields") << manyFields(256) << DBase::Error::Malformed << 0 << none;
}

void TestDBase::truncatedOrNonsensicalTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DBase::Error, structureError);
    QFETCH(int, recordNumber);
    QFETCH(DBase::Error, recordError);

    QBuffer table(&bytes);
    table.open(QIODevice::ReadOnly);
    DBaseReader reader(table);
    const DBase::Result<> structure = reader.readStructure();
    QCOMPARE(structure.kind, structureError);
    QCOMPARE(structure.message.isEmpty(), structure.ok());
    if (!structure.ok()) {
        QVERIFY(reader.fields().isEmpty());
        DBaseRecord r;
        QVERIFY(!reader.readRecord(1, &r).ok());
        return;
    }
    DBaseRecord r;
    const DBase::Result<> read = reader.readRecord(recordNumber, &r);
    QCOMPARE(read.kind, recordError);
    QCOMPARE(r.bytes().size(), read.ok() ? reader.recordLength() : 0);
}

void TestDBase::truncatedOrNonsensicalMemo_data()
{
    QTest::addColumn<DBase::Format>("format");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<DBase::Error>("error");
    QTest::addColumn<QByteArray>("text");

    const QByteArray memo3
        = writeTable(DBase::Format::DBase3, {field("M", 'M', 10)}, {{QString(u'z').repeated(600)}}).memo;
    const QByteArray memo4
        = writeTable(DBase::Format::DBase4, {field("M", 'M', 10)}, {{QString(u'z').repeated(600)}}).memo;
    QCOMPARE(memo3.size(), 3 * 512);

    QTest::newRow("III whole") << DBase::Format::DBase3 << memo3 << qint64(1) << DBase::Error::None
                               << QByteArray(600, 'z');
    QTest::newRow("III cut in its second block") << DBase::Format::DBase3 << memo3.left(512 + 550) << qint64(1)
                                                 << DBase::Error::Truncated << QByteArray(550, 'z');
    QTest::newRow("III block past the end")
        << DBase::Format::DBase3 << memo3 << qint64(9) << DBase::Error::Truncated << QByteArray();
    QTest::newRow("III block 0 is the header")
        << DBase::Format::DBase3 << memo3 << qint64(0) << DBase::Error::Malformed << QByteArray();
    QTest::newRow("III huge block number") << DBase::Format::DBase3 << memo3 << std::numeric_limits<qint64>::max()
                                           << DBase::Error::Malformed << QByteArray();
    QTest::newRow("IV whole") << DBase::Format::DBase4 << memo4 << qint64(1) << DBase::Error::None
                              << QByteArray(600, 'z');
    QTest::newRow("IV cut inside the block header")
        << DBase::Format::DBase4 << memo4.left(512 + 5) << qint64(1) << DBase::Error::Truncated << QByteArray();
    QTest::newRow("IV cut inside the text") << DBase::Format::DBase4 << memo4.left(512 + 8 + 100) << qint64(1)
                                            << DBase::Error::Truncated << QByteArray(100, 'z');
    QByteArray tooShort = memo4;
    tooShort[512 + 4] = 3;
    tooShort[512 + 5] = 0;
    QTest::newRow("IV length below its header")
        << DBase::Format::DBase4 << tooShort << qint64(1) << DBase::Error::Malformed << QByteArray();
    QByteArray tooLong = memo4;
    tooLong[512 + 7] = 0x7F; // about two gigabytes
    QTest::newRow("IV length past the end") << DBase::Format::DBase4 << tooLong << qint64(1) << DBase::Error::Truncated
                                            << QByteArray(600, 'z') + QByteArray(1024 - 8 - 600, '\0');
}

void TestDBase::truncatedOrNonsensicalMemo()
{
    QFETCH(DBase::Format, format);
    QFETCH(QByteArray, memo);
    QFETCH(qint64, block);
    QFETCH(DBase::Error, error);
    QFETCH(QByteArray, text);

    QBuffer device(&memo);
    device.open(QIODevice::ReadOnly);
    DBaseMemoReader reader(device, format);
    QVERIFY(reader.readHeader().ok());
    QByteArray read;
    const DBase::Result<> r = reader.read(block, -1, &read);
    QCOMPARE(r.kind, error);
    QCOMPARE(read, text);
}

void TestDBase::descriptorsEndAtHeaderLengthWithoutTerminator()
{
    // Two descriptors and a header length of 32 * 3: no terminator byte.
    QByteArray bytes = writeTable(DBase::Format::DBase3, {field("A", 'C', 3), field("B", 'C', 3)},
                                  {{QStringLiteral("abc"), QStringLiteral("def")}})
                           .table;
    bytes.remove(96, 1);
    bytes[8] = char(96);
    QBuffer table(&bytes);
    table.open(QIODevice::ReadOnly);
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    QCOMPARE(reader.fields().size(), 2);
    DBaseRecord r;
    QVERIFY(reader.readRecord(1, &r).ok());
    QCOMPARE(r.fieldBytes(reader.fields()[1]), QByteArray("def"));

    // A blank name ends the descriptors as well.
    QByteArray blank = bytes;
    blank.replace(64, 11, QByteArray(11, ' '));
    QBuffer second(&blank);
    second.open(QIODevice::ReadOnly);
    DBaseReader blankReader(second);
    QVERIFY(blankReader.readStructure().ok());
    QCOMPARE(blankReader.fields().size(), 1);
}

void TestDBase::memoReadStopsAtLimit()
{
    for (DBase::Format format : {DBase::Format::DBase3, DBase::Format::DBase4}) {
        QByteArray memo = writeTable(format, {field("M", 'M', 10)}, {{QString(u'q').repeated(3000)}}).memo;
        QBuffer device(&memo);
        device.open(QIODevice::ReadOnly);
        DBaseMemoReader reader(device, format);
        QVERIFY(reader.readHeader().ok());
        QByteArray text;
        QVERIFY(reader.read(1, 2000, &text).ok());
        QCOMPARE(text, QByteArray(2000, 'q'));
    }
}

void TestDBase::writerRefusesWhatDBaseCannotHold_data()
{
    QTest::addColumn<QList<Field>>("fields");
    QTest::addColumn<QList<Value>>("values");
    QTest::addColumn<DBase::Error>("createError");

    const QList<Value> none;
    QTest::newRow("name too long") << QList<Field>{field("ELEVENCHARS", 'C', 5)} << none << DBase::Error::BadField;
    QTest::newRow("name starts with a digit") << QList<Field>{field("1A", 'C', 5)} << none << DBase::Error::BadField;
    QTest::newRow("name twice") << QList<Field>{field("A", 'C', 5), field("a", 'N', 3)} << none
                                << DBase::Error::BadField;
    QTest::newRow("character too wide") << QList<Field>{field("A", 'C', 255)} << none << DBase::Error::BadField;
    QTest::newRow("date not 8") << QList<Field>{field("A", 'D', 6)} << none << DBase::Error::BadField;
    QTest::newRow("decimals do not fit") << QList<Field>{field("A", 'N', 3, 2)} << none << DBase::Error::BadField;
    QTest::newRow("unknown type") << QList<Field>{field("A", 'F', 8)} << none << DBase::Error::BadField;
    QTest::newRow("no fields") << QList<Field>{} << none << DBase::Error::BadField;
    QTest::newRow("record over 4000 bytes") << QList<Field>(20, field("X", 'C', 254)) << none << DBase::Error::BadField;
    QTest::newRow("number too wide for its field")
        << QList<Field>{field("A", 'N', 5, 2)} << QList<Value>{Decimal(123456, 2)} << DBase::Error::None;
    QTest::newRow("text for a number") << QList<Field>{field("A", 'N', 5)} << QList<Value>{QStringLiteral("12")}
                                       << DBase::Error::None;
    QTest::newRow("too many values") << QList<Field>{field("A", 'C', 5)} << QList<Value>{QString(), QString()}
                                     << DBase::Error::None;
}

void TestDBase::writerRefusesWhatDBaseCannotHold()
{
    QFETCH(QList<Field>, fields);
    QFETCH(QList<Value>, values);
    QFETCH(DBase::Error, createError);

    QBuffer table, memo;
    table.open(QIODevice::ReadWrite);
    memo.open(QIODevice::ReadWrite);
    DBaseWriter writer(table, &memo, DBase::Format::DBase3);
    const DBase::Result<> created = writer.create(fields);
    QCOMPARE(created.kind, createError);
    if (!created.ok()) {
        QVERIFY(!created.message.isEmpty());
        QCOMPARE(table.size(), 0);
        return;
    }
    const qint64 before = table.size();
    const DBase::Result<> added = writer.addRecord(values);
    QCOMPARE(added.kind, DBase::Error::BadField);
    QVERIFY(!added.message.isEmpty());
    QCOMPARE(table.size(), before);
    QCOMPARE(writer.recordCount(), 0);
}

void TestDBase::charactersTheCodePageCannotHold_data()
{
    QTest::addColumn<QString>("name"); // into a C field 5 wide
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("memoBytes");
    QTest::addColumn<int>("lossy");
    const QString polish = QStringLiteral("Za\u017C\u00F3\u0142\u0107 \u2013 \u201Cq\u201D");
    QTest::newRow("held by ANSI") << QStringLiteral("Caf\u00e9") << QStringLiteral("\u20AC \u2019q\u2019") << 1252
                                  << QByteArray("Caf\xE9 ") << QByteArray("\x80 \x92q\x92") << 0;
    QTest::newRow("Greek and an emoji, Polish memo")
        << QStringLiteral("\u03A9\u03BC\U0001F600ab") << polish << 1252 << QByteArray("???ab")
        << QByteArray("Za?\xF3?? \x96 \x93q\x94") << 2;
    QTest::newRow("emoji at the width") << QStringLiteral("abcd\U0001F600x") << QString() << 1252 << QByteArray("abcd?")
                                        << QByteArray() << 1;
    QTest::newRow("emoji past the width")
        << QStringLiteral("abcde\U0001F600") << QString() << 1252 << QByteArray("abcde") << QByteArray() << 0;
    QTest::newRow("euro in OEM") << QStringLiteral("5 \u20AC") << QStringLiteral("\u00e9") << 850 << QByteArray("5 ?  ")
                                 << QByteArray("\x82") << 1;
    // A C1 control stands for 0x9F, a byte Windows-1253 and 1255 leave
    // undefined: the page does not hold it.
    QTest::newRow("a C1 control in Windows-1253") << QStringLiteral("a\u009Fb") << QStringLiteral("\u009F") << 1253
                                                  << QByteArray("a?b  ") << QByteArray("?") << 2;
    QTest::newRow("a C1 control in Windows-1255")
        << QStringLiteral("\u05E9\u009F") << QString() << 1255 << QByteArray("\xF9?   ") << QByteArray() << 1;
    QTest::newRow("a C1 control Windows-1252 leaves undefined")
        << QStringLiteral("x\u0081") << QString() << 1252 << QByteArray("x?   ") << QByteArray() << 1;
}

// A character the code page cannot hold is one "?" (an emoji too, never
// half of one), and the writer tells how many values of the record held one.
void TestDBase::charactersTheCodePageCannotHold()
{
    QFETCH(QString, name);
    QFETCH(QString, memo);
    QFETCH(int, page);
    QBuffer table, memoFile;
    table.open(QIODevice::ReadWrite);
    memoFile.open(QIODevice::ReadWrite);
    DBaseWriter writer(table, &memoFile, DBase::Format::DBase4, page);
    QVERIFY(writer.create({field("Name", 'C', 5), field("Memo", 'M', 10)}).ok());
    QVERIFY(writer.addRecord({name, memo}).ok());
    QTEST(writer.lossyValues(), "lossy");
    QVERIFY(writer.addRecord({QStringLiteral("plain"), QStringLiteral("text")}).ok());
    QCOMPARE(writer.lossyValues(), 0);

    table.seek(0);
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    DBaseRecord r;
    QVERIFY(reader.readRecord(1, &r).ok());
    QTEST(r.fieldBytes(reader.fields().at(0)), "field");
    QFETCH(QByteArray, memoBytes);
    QByteArray text;
    if (!memoBytes.isEmpty()) {
        memoFile.seek(0);
        DBaseMemoReader memos(memoFile, DBase::Format::DBase4);
        QVERIFY(memos.readHeader().ok());
        QVERIFY(memos.read(DBase::memoBlockNumber(r.fieldBytes(reader.fields().at(1))), -1, &text).ok());
    }
    QCOMPARE(text, memoBytes);
}

void TestDBase::numberFillsItsWidth_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("places");
    QTest::addColumn<QByteArray>("bytes"); // empty: refused
    const qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("exactly the width") << 5 << 2 << qint64(9999) << 2 << QByteArray("99.99");
    QTest::newRow("negative, exactly the width") << 5 << 1 << qint64(-123) << 1 << QByteArray("-12.3");
    QTest::newRow("one position more") << 5 << 2 << qint64(100000) << 3 << QByteArray();
    QTest::newRow("rounded half away from zero") << 6 << 2 << qint64(-12345) << 3 << QByteArray("-12.35");
    QTest::newRow("below one") << 6 << 2 << qint64(5) << 2 << QByteArray("  0.05");
    QTest::newRow("places added") << 8 << 3 << qint64(7) << 0 << QByteArray("   7.000");
    QTest::newRow("largest units") << 20 << 0 << largest << 0 << QByteArray(" 9223372036854775807");
    QTest::newRow("smallest units") << 20 << 0 << -largest - 1 << 0 << QByteArray("-9223372036854775808");
}

// A number stands right-aligned in its field, refused when it does not fit.
void TestDBase::numberFillsItsWidth()
{
    QFETCH(int, length);
    QFETCH(int, decimals);
    QFETCH(qint64, units);
    QFETCH(int, places);
    QFETCH(QByteArray, bytes);
    QBuffer table;
    table.open(QIODevice::ReadWrite);
    DBaseWriter writer(table, nullptr, DBase::Format::DBase3);
    QVERIFY(writer.create({field("N", 'N', length, decimals), field("C", 'C', 2)}).ok());
    const DBase::Result<> added = writer.addRecord({Decimal(units, places), QStringLiteral("ab")});
    QCOMPARE(added.ok(), !bytes.isEmpty());
    if (added.ok())
        QCOMPARE(table.data().sliced(32 + 2 * 32 + 1, 1 + length + 3), '\x20' + bytes + "ab\x1a");
}

void TestDBase::headerCountsEveryRecordAsWritten()
{
    QBuffer table, memo;
    table.open(QIODevice::ReadWrite);
    memo.open(QIODevice::ReadWrite);
    DBaseWriter writer(table, &memo, DBase::Format::DBase4);
    QVERIFY(writer.create({field("A", 'C', 4), field("Memo", 'M', 10)}).ok());
    for (int n = 1; n <= 3; ++n) {
        QVERIFY(writer.addRecord({QString::number(n), QStringLiteral("memo %1").arg(n)}).ok());
        // Stopping here leaves a table any reader takes whole.
        QBuffer copy;
        copy.setData(table.data());
        copy.open(QIODevice::ReadOnly);
        DBaseReader reader(copy);
        QVERIFY(reader.readStructure().ok());
        QCOMPARE(reader.statedRecordCount(), quint32(n));
        QCOMPARE(reader.recordCount(), n);
        QCOMPARE(table.data().back(), '\x1a');
        QCOMPARE(qFromLittleEndian<quint32>(memo.data().constData()), quint32(n + 1));
    }
    // A blank memo is not written and leaves the field blank.
    QVERIFY(writer.addRecord({QStringLiteral("4"), QStringLiteral("   ")}).ok());
    QCOMPARE(memo.size(), 4 * 512);
    QCOMPARE(table.data().right(11), QByteArray(10, ' ') + '\x1a');
}

namespace {

// A buffer whose disk fills up: it takes `room` bytes, then refuses the
// rest, part of a write included.
class FullDisk : public QBuffer
{
public:
    explicit FullDisk(qint64 room)
        : m_room(room)
    { }
    qint64 written() const { return m_written; }

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 n = qMin(len, m_room);
        if (n <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= n;
        m_written += n;
        return QBuffer::writeData(data, n);
    }

private:
    qint64 m_room;
    qint64 m_written = 0;
};

} // namespace

void TestDBase::writeFailuresAreReported_data()
{
    QTest::addColumn<DBase::Format>("format");
    QTest::addColumn<bool>("memoFills");
    QTest::newRow("dBase III, table") << DBase::Format::DBase3 << false;
    QTest::newRow("dBase III, memo") << DBase::Format::DBase3 << true;
    QTest::newRow("dBase IV, table") << DBase::Format::DBase4 << false;
    QTest::newRow("dBase IV, memo") << DBase::Format::DBase4 << true;
}

// The disk fills after every possible number of bytes, in the table or the
// memo file: each write that is refused, whole or in part (header, record,
// record count, memo header, memo blocks, next free block), is reported
// with the device's reason; nothing refused is reported as written; and the
// records reported written read back whole.
void TestDBase::writeFailuresAreReported()
{
    QFETCH(DBase::Format, format);
    QFETCH(bool, memoFills);
    const QList<QList<Value>> records = {
        {QStringLiteral("one"), Decimal(1250, 2), Decimal::fromInt(1), DBase::DateValue{0}, true,
         QString(u'm').repeated(600)},
        {QStringLiteral("two"), Decimal(-75, 2)},
        {QStringLiteral("three"), Decimal(), Decimal(), DBase::DateValue{0}, false, QStringLiteral("memo")},
    };
    const Written whole = writeTable(format, everyType(), records);
    qint64 total = -1; // bytes written to the device that fills, rewrites included
    for (qint64 room = 0; total < 0 || room <= total; ++room) {
        FullDisk full(total < 0 ? std::numeric_limits<qint64>::max() : room);
        QBuffer other;
        QBuffer &table = memoFills ? other : full;
        QBuffer &memo = memoFills ? full : other;
        table.open(QIODevice::ReadWrite);
        memo.open(QIODevice::ReadWrite);
        DBaseWriter writer(table, &memo, format);
        writer.setLastUpdate(QDate(2026, 3, 14));
        DBase::Result<> r = writer.create(everyType());
        bool created = r.ok();
        for (qsizetype i = 0; r.ok() && i < records.size(); ++i)
            r = writer.addRecord(records[i]);
        const QString where = QStringLiteral("room %1").arg(room);
        if (total < 0) {
            QVERIFY(r.ok());
            total = full.written();
            room = -1;
            continue;
        }
        if (r.ok()) {
            // Everything fitted: the files are exactly those of a full disk.
            QVERIFY2(room == total, qPrintable(where));
            QCOMPARE(table.data(), whole.table);
            QCOMPARE(memo.data(), whole.memo);
            continue;
        }
        QVERIFY2(room < total, qPrintable(where));
        QCOMPARE(r.kind, DBase::Error::WriteFailed);
        QVERIFY2(r.message.contains(memoFills ? u"memo file" : u"table")
                     && r.message.endsWith(u"No space left on device"),
                 qPrintable(where + QStringLiteral(": ") + r.message));
        if (!created)
            continue;
        QBuffer copy;
        copy.setData(table.data());
        copy.open(QIODevice::ReadOnly);
        DBaseReader reader(copy);
        QVERIFY2(reader.readStructure().ok(), qPrintable(where));
        QVERIFY2(reader.recordCount() >= writer.recordCount(), qPrintable(where));
        for (qint64 n = 1; n <= writer.recordCount(); ++n) {
            DBaseRecord rec;
            QVERIFY(reader.readRecord(n, &rec).ok());
            QCOMPARE(rec.bytes(),
                     whole.table.mid(reader.headerLength() + (n - 1) * reader.recordLength(), reader.recordLength()));
        }
    }
}

// Files made by GDAL's ogr2ogr: decimal fields as N 24.15 with values of
// 1,000 and more, ANSI text marked 0x57; UTF-8 text, unmarked.
void TestDBase::readsGdalFiles()
{
    QBuffer table;
    table.setData(readFixture(QStringLiteral("gdal-n24-15.dbf")));
    table.open(QIODevice::ReadOnly);
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    QCOMPARE(reader.recordCount(), 4);
    const Field amount = reader.fields()[1];
    QCOMPARE(amount.length, 24);
    QCOMPARE(amount.decimals, 15);
    const int page = DBase::readingPage(reader.declaration(), CodePage::Set::Oem).value_or(0);
    QCOMPARE(page, 1252); // marked 0x57: the user's ANSI page
    QStringList names, amounts, held;
    DBaseRecord r;
    for (qint64 n = 1; reader.readRecord(n, &r).ok(); ++n) {
        names << DBase::displayText(reader.fields()[0], r.fieldBytes(reader.fields()[0]), page).trimmed();
        const DBase::Result<Decimal> rounded = DBase::numberValue(amount, r.fieldBytes(amount), n, 2);
        QVERIFY(rounded.ok());
        amounts << rounded->toString();
        const DBase::Result<Decimal> whole = DBase::numberValue(amount, r.fieldBytes(amount), n, Decimal::MaxDigits);
        QVERIFY(whole.ok());
        held << whole->toString();
    }
    QCOMPARE(names, QStringList({"Café Müller", "Big", "Small", "Negative"}));
    QCOMPARE(amounts, QStringList({"1234.56", "98765432.10", "0.25", "-1000.50"}));
    QCOMPARE(held, QStringList(
                       {"1234.559999999999945", "98765432.0999999940", "0.250000000000000", "-1000.500000000000000"}));

    // What cannot be read is reported with its record and field, not taken as 0.
    const DBase::Result<Decimal> bad = DBase::numberValue(amount, "  12 kg", 3, 2);
    QCOMPARE(bad.error().kind, DBase::Error::BadField);
    QCOMPARE(bad.error().message,
             QStringLiteral("Record 3, field Amount: \"12 kg\" is not a number that can be read."));
    QVERIFY(!DBase::numberValue(amount, "99999999999999999999.5", 4, 2).ok());

    QBuffer utf8;
    utf8.setData(readFixture(QStringLiteral("gdal-utf8.dbf")));
    utf8.open(QIODevice::ReadOnly);
    DBaseReader utf8Reader(utf8);
    QVERIFY(utf8Reader.readStructure().ok());
    QCOMPARE(utf8Reader.languageDriver(), quint8(0));
    // Its code-page file declares UTF-8, which goes before the unmarked byte.
    const int utf8Page
        = DBase::readingPage(DBase::codePageFileDeclaration(readFixture(QStringLiteral("gdal-utf8.cpg"))),
                             CodePage::Set::Oem)
              .value_or(0);
    QCOMPARE(utf8Page, CodePage::Utf8);
    QStringList cities;
    for (qint64 n = 1; utf8Reader.readRecord(n, &r).ok(); ++n)
        cities << DBase::displayText(utf8Reader.fields()[1], r.fieldBytes(utf8Reader.fields()[1]), utf8Page).trimmed();
    QCOMPARE(cities, QStringList({"Zürich", "Oslo", "Kraków"}));
}

void TestDBase::ogrinfoReadsOurExport_data()
{
    QTest::addColumn<DBase::Format>("format");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("codePageFile"); // written beside the table; empty: none
    QTest::newRow("dBase IV, ANSI") << DBase::Format::DBase4 << 1252 << QStringLiteral("Café Müller") << QByteArray();
    QTest::newRow("dBase IV, OEM") << DBase::Format::DBase4 << 850 << QStringLiteral("Café Müller") << QByteArray();
    QTest::newRow("dBase III, ANSI") << DBase::Format::DBase3 << 1252 << QStringLiteral("Café Müller") << QByteArray();
    // Windows-1252's letters at 0x80 to 0x9F, which ISO-8859-1 does not have.
    QTest::newRow("dBase IV, ANSI letters of 0x80-0x9F")
        << DBase::Format::DBase4 << 1252 << QStringLiteral("€ sign and œ") << QByteArray();
    QTest::newRow("dBase III, ANSI letters of 0x80-0x9F")
        << DBase::Format::DBase3 << 1252 << QStringLiteral("Šé™ “–” ž") << QByteArray();
    // The ANSI and OEM pages of other languages, each marked by its driver
    // (names within the field's 12 characters).
    const QString polish = QStringLiteral("Zażółć jaźń");
    QTest::newRow("Windows-1250") << DBase::Format::DBase4 << 1250 << polish << QByteArray();
    QTest::newRow("code page 852") << DBase::Format::DBase4 << 852 << polish << QByteArray();
    QTest::newRow("Windows-1251") << DBase::Format::DBase3 << 1251 << QStringLiteral("Съешь ещё") << QByteArray();
    QTest::newRow("code page 866") << DBase::Format::DBase3 << 866 << QStringLiteral("Съешь ещё") << QByteArray();
    QTest::newRow("Windows-1253") << DBase::Format::DBase4 << 1253 << QStringLiteral("Ελληνικά") << QByteArray();
    QTest::newRow("code page 737") << DBase::Format::DBase4 << 737 << QStringLiteral("Ελληνικά") << QByteArray();
    QTest::newRow("Windows-1254") << DBase::Format::DBase4 << 1254 << QStringLiteral("Ağrı dağı") << QByteArray();
    QTest::newRow("code page 857") << DBase::Format::DBase4 << 857 << QStringLiteral("Ağrı dağı") << QByteArray();
    QTest::newRow("Windows-1257") << DBase::Format::DBase4 << 1257 << QStringLiteral("Ąžuolų šilas") << QByteArray();
    QTest::newRow("Windows-874") << DBase::Format::DBase4 << 874 << QStringLiteral("สวัสดี") << QByteArray();
    // Pages without a driver, or with one GDAL does not know: the page is
    // named in a code-page file beside the table.
    QTest::newRow("Windows-1255") << DBase::Format::DBase4 << 1255 << QStringLiteral("שלום עולם") << QByteArray("1255");
    QTest::newRow("Windows-1256") << DBase::Format::DBase3 << 1256 << QStringLiteral("مرحبا بكم") << QByteArray("1256");
    QTest::newRow("Windows-1258") << DBase::Format::DBase4 << 1258 << QStringLiteral("Viê\u0323t Nam")
                                  << QByteArray("1258");
    QTest::newRow("code page 775") << DBase::Format::DBase4 << 775 << QStringLiteral("Ąžuolų šilas")
                                   << QByteArray("775");
}

// GDAL's ogrinfo (Debian's gdal-bin), given no encoding, shows the text of
// our export as it was written: it goes by the code-page file where the
// table needs one, else by the language-driver byte. Our own reader takes
// the page the same way.
void TestDBase::ogrinfoReadsOurExport()
{
    QFETCH(DBase::Format, format);
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(QByteArray, codePageFile);
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    QVERIFY2(!ogrinfo.isEmpty(), "ogrinfo not found: install gdal-bin (scripts/setup.sh does)");
    QTemporaryDir dir;
    const Written w = writeTable(
        format, everyType(),
        {{name, Decimal(123456, 2), Decimal::fromInt(1000), DBase::DateValue{0}, true, QStringLiteral("Crème brûlée")}},
        page);
    QCOMPARE(DBase::needsCodePageFile(page), !codePageFile.isEmpty());
    QList<std::pair<const char *, QByteArray>> files{{"EXPORT.DBF", w.table}, {"EXPORT.DBT", w.memo}};
    if (DBase::needsCodePageFile(page))
        files.append({"EXPORT.CPG", DBase::codePageFileText(page)});
    for (const auto &[name, bytes] : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    QCOMPARE(DBase::codePageFileText(page), codePageFile.isEmpty() ? QByteArray::number(page) : codePageFile);
    QProcess run;
    run.start(ogrinfo,
              {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"), dir.filePath("EXPORT.DBF")});
    QVERIFY(run.waitForFinished(60000));
    // Vietnamese comes back with its marks composed (ệ for ê and the dot
    // below): the same text. GDAL 3.6 reads 1255 and 1258 through iconv,
    // whose decoders of these pages hold a letter back until they see
    // whether a mark follows, and never asks for the last one: a value
    // ending in such a letter (a Hebrew letter for 1255, any letter for 1258)
    // comes back without it, the rest right; so do the field names of 1258.
    const QString out = QString::fromUtf8(run.readAllStandardOutput()).normalized(QString::NormalizationForm_C);
    QVERIFY2(run.exitCode() == 0, qPrintable(QString::fromUtf8(run.readAllStandardError())));
    const QString shown = name.normalized(QString::NormalizationForm_C).chopped(page == 1255 || page == 1258);
    QVERIFY2(out.contains(QStringLiteral(" (String) = ") + shown + u'\n'), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral(" (Real) = 1234.56")), qPrintable(out));

    const DBase::Declaration declared
        = DBase::tableDeclaration(dir.filePath("EXPORT.DBF"), quint8(w.table.at(DBase::LanguageDriverOffset)));
    QCOMPARE(DBase::readingPage(declared, CodePage::Set::Ansi), std::optional<int>(page));
}

void TestDBase::displayText_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("page"); // the page the table is read in

    QTest::newRow("character") << 'C' << 6 << 0 << QByteArray(" ab   ") << " ab   " << CodePage::Windows1252;
    QTest::newRow("memo block") << 'M' << 10 << 0 << QByteArray("        12") << "        12" << CodePage::Windows1252;
    QTest::newRow("number 2 places") << 'N' << 8 << 2 << QByteArray("    12.5") << "   12.50" << CodePage::Windows1252;
    QTest::newRow("number 0 places") << 'N' << 8 << 0 << QByteArray("      42") << "        42"
                                     << CodePage::Windows1252;
    QTest::newRow("number 1 place") << 'N' << 8 << 1 << QByteArray("     3.2") << "      3.2" << CodePage::Windows1252;
    QTest::newRow("number 6 places") << 'N' << 10 << 6 << QByteArray("  1.123456") << "1.1235" << CodePage::Windows1252;
    QTest::newRow("not a number shows as stored")
        << 'N' << 4 << 0 << QByteArray("abc ") << "abc " << CodePage::Windows1252;
    QTest::newRow("more digits than a value holds")
        << 'N' << 24 << 15 << QByteArray("   12345.678900000000795") << "12345.6789" << CodePage::Windows1252;
    QTest::newRow("UTF-8 text") << 'C' << 8 << 0 << QByteArray("Caf\xC3\xA9   ") << "Café   " << CodePage::Utf8;
    QTest::newRow("UTF-8 cut inside a character")
        << 'C' << 4 << 0 << QByteArray("Mu\xC3\xBC\xC3") << "Muü" << CodePage::Utf8;
    // Windows-1250 "PÓŁKI" makes "PӣKI" of UTF-8: read in its page.
    QTest::newRow("Windows-1250 text that makes UTF-8")
        << 'C' << 5 << 0 << QByteArray("P\xD3\xA3KI") << "PÓŁKI" << 1250;
    QTest::newRow("ANSI text") << 'C' << 4 << 0 << QByteArray("Caf\xE9") << "Café" << CodePage::Windows1252;
    QTest::newRow("date") << 'D' << 8 << 0 << QByteArray("20010105") << "05 Jan 2001" << CodePage::Windows1252;
    QTest::newRow("no date") << 'D' << 8 << 0 << QByteArray("        ") << "" << CodePage::Windows1252;
    QTest::newRow("logical") << 'L' << 1 << 0 << QByteArray("T") << "T" << CodePage::Windows1252;
    QTest::newRow("other type") << 'V' << 4 << 0 << QByteArray("1.5 ") << "1.5 " << CodePage::Windows1252;
    QTest::newRow("float in exponent form")
        << 'F' << 20 << 10 << QByteArray("   1.2345678900E+000") << "1.2346" << CodePage::Windows1252;
    QTest::newRow("number in exponent form")
        << 'N' << 13 << 6 << QByteArray(" 1.111049E-01") << "0.1111" << CodePage::Windows1252;
    // Visual FoxPro's binary fields, little-endian.
    QTest::newRow("integer") << 'I' << 4 << 0 << QByteArray("\x02\x01\0\0", 4) << "       258" << CodePage::Windows1252;
    QTest::newRow("negative integer") << 'I' << 4 << 0 << QByteArray("\xFF\xFF\xFF\xFF", 4) << "        -1"
                                      << CodePage::Windows1252;
    QTest::newRow("currency") << 'Y' << 8 << 4 << QByteArray("\x39\x30\0\0\0\0\0\0", 8) << "1.2345"
                              << CodePage::Windows1252;
    QTest::newRow("double") << 'B' << 8 << 2 << QByteArray("\0\0\0\0\0\0\xE0\x3F", 8) << "    0.50"
                            << CodePage::Windows1252;
    // Julian day 2451915 is 5 January 2001; the time of day is dropped.
    QTest::newRow("date and time") << 'T' << 8 << 0 << QByteArray("\xCB\x69\x25\0\x80\xEE\x36\0", 8) << "05 Jan 2001"
                                   << CodePage::Windows1252;
    QTest::newRow("no date and time") << 'T' << 8 << 0 << QByteArray(8, '\0') << "" << CodePage::Windows1252;
    // Filled with blanks, as writers that pad every empty field leave them
    // (not 538976288 of the bytes 0x20): no value, as zeros are no date.
    QTest::newRow("blank integer") << 'I' << 4 << 0 << QByteArray(4, ' ') << "" << CodePage::Windows1252;
    QTest::newRow("blank currency") << 'Y' << 8 << 4 << QByteArray(8, ' ') << "" << CodePage::Windows1252;
    QTest::newRow("blank double") << 'B' << 8 << 2 << QByteArray(8, ' ') << "" << CodePage::Windows1252;
    QTest::newRow("blank date and time") << 'T' << 8 << 0 << QByteArray(8, ' ') << "" << CodePage::Windows1252;
    QTest::newRow("blank binary memo block") << 'M' << 4 << 0 << QByteArray(4, ' ') << "    " << CodePage::Windows1252;
    QTest::newRow("integer of blanks and a digit")
        << 'I' << 4 << 0 << QByteArray("  1 ", 4) << " 540090400" << CodePage::Windows1252;
    QTest::newRow("binary memo block") << 'M' << 4 << 0 << QByteArray("\x0C\0\0\0", 4) << "12" << CodePage::Windows1252;
    // Visual FoxPro's fields whose binary data holds no value read here: no text.
    QTest::newRow("general") << 'G' << 4 << 0 << QByteArray("\x05\0\0\0", 4) << "" << CodePage::Windows1252;
    QTest::newRow("null flags") << '0' << 1 << 0 << QByteArray("\x81", 1) << "" << CodePage::Windows1252;
}

void TestDBase::displayText()
{
    QFETCH(char, type);
    QFETCH(int, length);
    QFETCH(int, decimals);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(int, page);
    QCOMPARE(DBase::displayText(field("F", type, length, decimals), bytes, page), shown);
}

void TestDBase::memoFilePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/DATA.OLD/");
    QVERIFY(QDir().mkpath(folder));
    // The memo file sits beside the table, whatever dots its folders hold.
    QCOMPARE(DBase::memoFilePath(folder + "STOCK.DBF"), folder + "STOCK.DBT");
    QCOMPARE(DBase::memoFilePath(folder + "stock.dbf"), folder + "stock.dbt");
    QCOMPARE(DBase::memoFilePath(folder + "STOCK"), folder + "STOCK.DBT");
    QCOMPARE(DBase::memoFilePath(folder + "my.stock.dbf"), folder + "my.stock.dbt");
    QFile twin(folder + "parts.DBT");
    QVERIFY(twin.open(QIODevice::WriteOnly));
    QCOMPARE(DBase::memoFilePath(folder + "parts.dbf"), folder + "parts.DBT");
}

void TestDBase::languageDriverDeclares_data()
{
    using Kind = DBase::Declaration::Kind;
    QTest::addColumn<int>("driver");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("what");
    QTest::newRow("unmarked") << 0x00 << Kind::None << 0 << QString();
    QTest::newRow("Windows-1252") << 0x03 << Kind::Page << 1252 << "code page 1252 (language driver 0x03)";
    QTest::newRow("code page 850") << 0x02 << Kind::Page << 850 << "code page 850 (language driver 0x02)";
    QTest::newRow("the writer's ANSI") << 0x57 << Kind::Ansi << 0 << "ANSI (language driver 0x57)";
    QTest::newRow("US MS-DOS") << 0x01 << Kind::Page << 437 << "code page 437 (language driver 0x01)";
    QTest::newRow("Windows-1250") << 0xC8 << Kind::Page << 1250 << "code page 1250 (language driver 0xC8)";
    QTest::newRow("Windows-1251") << 0xC9 << Kind::Page << 1251 << "code page 1251 (language driver 0xC9)";
    QTest::newRow("Windows-1253") << 0xCB << Kind::Page << 1253 << "code page 1253 (language driver 0xCB)";
    QTest::newRow("Polish OEM") << 0x23 << Kind::Page << 852 << "code page 852 (language driver 0x23)";
    QTest::newRow("Eastern European MS-DOS") << 0x64 << Kind::Page << 852 << "code page 852 (language driver 0x64)";
    QTest::newRow("Russian MS-DOS") << 0x65 << Kind::Page << 866 << "code page 866 (language driver 0x65)";
    QTest::newRow("Greek MS-DOS") << 0x6A << Kind::Page << 737 << "code page 737 (language driver 0x6A)";
    QTest::newRow("Shift-JIS") << 0x13 << Kind::Unknown << 932 << "code page 932 (language driver 0x13)";
    QTest::newRow("Mazovia") << 0x69 << Kind::Unknown << 620 << "code page 620 (language driver 0x69)";
    // A byte that names no driver declares nothing, as 0x00 does.
    QTest::newRow("no driver") << 0x05 << Kind::None << 0 << QString();
    QTest::newRow("0xF0 before UTF-8 text") << 0xF0 << Kind::None << 0 << QString();
}

// The language-driver byte names a code page from the published table of
// drivers; one that CodePage cannot read is unknown; a byte that names no
// driver declares nothing.
void TestDBase::languageDriverDeclares()
{
    QFETCH(int, driver);
    const DBase::Declaration d = DBase::languageDriverDeclaration(quint8(driver));
    QTEST(d.kind, "kind");
    QTEST(d.page, "page");
    QTEST(d.what, "what");
    // The writer marks each page it writes with a driver that names it.
    if (d.kind == DBase::Declaration::Kind::Page)
        QCOMPARE(DBase::languageDriverDeclaration(DBase::languageDriverFor(d.page)).page, d.page);
}

void TestDBase::codePageFileDeclares_data()
{
    using Kind = DBase::Declaration::Kind;
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("page");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << Kind::Page << CodePage::Utf8;
    QTest::newRow("utf8 with a mark and a line end")
        << QByteArray("\xEF\xBB\xBFutf8\r\n") << Kind::Page << CodePage::Utf8;
    QTest::newRow("CP1250 (GDAL)") << QByteArray("CP1250") << Kind::Page << 1250;
    QTest::newRow("a number") << QByteArray("1250\n") << Kind::Page << 1250;
    QTest::newRow("ANSI 1251 (ArcGIS)") << QByteArray("ANSI 1251") << Kind::Page << 1251;
    QTest::newRow("windows-1253") << QByteArray("windows-1253") << Kind::Page << 1253;
    QTest::newRow("OEM 866") << QByteArray("OEM 866") << Kind::Page << 866;
    QTest::newRow("IBM852") << QByteArray("  IBM852  ") << Kind::Page << 852;
    QTest::newRow("8859-2") << QByteArray("8859-2") << Kind::Page << CodePage::Iso8859 + 2;
    QTest::newRow("88591") << QByteArray("88591") << Kind::Page << CodePage::Iso8859 + 1;
    QTest::newRow("ISO-8859-15") << QByteArray("ISO-8859-15") << Kind::Page << CodePage::Iso8859 + 15;
    QTest::newRow("iso8859_7") << QByteArray("iso8859_7") << Kind::Page << CodePage::Iso8859 + 7;
    QTest::newRow("ANSI alone") << QByteArray("ANSI") << Kind::Ansi << 0;
    QTest::newRow("OEM alone") << QByteArray("oem\r\n") << Kind::Oem << 0;
    QTest::newRow("the first line counts") << QByteArray("1251\nUTF-8") << Kind::Page << 1251;
    QTest::newRow("empty") << QByteArray() << Kind::None << 0;
    QTest::newRow("blank line") << QByteArray(" \r\n") << Kind::None << 0;
    QTest::newRow("Big5") << QByteArray("Big5") << Kind::Unknown << 0;
    QTest::newRow("CP932") << QByteArray("CP932") << Kind::Unknown << 932;
    QTest::newRow("ISO-8859-6") << QByteArray("ISO-8859-6") << Kind::Unknown << CodePage::Iso8859 + 6;
    QTest::newRow("8859 beyond 16") << QByteArray("8859-99") << Kind::Unknown << 0;
    QTest::newRow("a number and more") << QByteArray("1250 Polish") << Kind::Unknown << 0;
}

// What GIS programs write into a code-page file, read as they mean it.
void TestDBase::codePageFileDeclares()
{
    QFETCH(QByteArray, contents);
    const DBase::Declaration d = DBase::codePageFileDeclaration(contents);
    QTEST(d.kind, "kind");
    QTEST(d.page, "page");
}

// A table's code-page file says what its text is, whatever its language-
// driver byte says; an empty one says nothing.
void TestDBase::codePageFileGoesBeforeTheDriver()
{
    using Kind = DBase::Declaration::Kind;
    QTemporaryDir dir;
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QString table = dir.filePath(QStringLiteral("pl.dbf"));
    QCOMPARE(DBase::codePageFilePath(table), QString());
    QCOMPARE(DBase::tableDeclaration(table, 0x03).page, 1252);

    QVERIFY(write(QStringLiteral("pl.cpg"), "CP1250"));
    QCOMPARE(DBase::codePageFilePath(table), dir.filePath(QStringLiteral("pl.cpg")));
    DBase::Declaration d = DBase::tableDeclaration(table, 0x03);
    QCOMPARE(d.kind, Kind::Page);
    QCOMPARE(d.page, 1250);
    QCOMPARE(d.what, QStringLiteral("\"CP1250\" (in pl.cpg)"));
    QCOMPARE(DBase::readingPage(d, CodePage::Set::Oem), 1250);

    QVERIFY(write(QStringLiteral("pl.cpg"), ""));
    QCOMPARE(DBase::tableDeclaration(table, 0x03).page, 1252);
    QCOMPARE(DBase::tableDeclaration(table, 0x00).kind, Kind::None);

    // Beside an upper-case table name, a lower-case file is found too.
    QVERIFY(write(QStringLiteral("BIG.cpg"), "Big5\r\n"));
    d = DBase::tableDeclaration(dir.filePath(QStringLiteral("BIG.DBF")), 0x00);
    QCOMPARE(d.kind, Kind::Unknown);
    QCOMPARE(d.what, QStringLiteral("\"Big5\" (in BIG.cpg)"));
    QCOMPARE(DBase::readingPage(d, CodePage::Set::Ansi), std::nullopt);
}

void TestDBase::filesBesideATableByOneRule_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("memo"); // the writer's name, which the reader takes first
    QTest::addColumn<QString>("cpg");
    QTest::newRow("upper case") << "X.DBF"
                                << "X.DBT"
                                << "X.CPG";
    QTest::newRow("lower case") << "x.dbf"
                                << "x.dbt"
                                << "x.cpg";
    QTest::newRow("mixed case") << "x.Dbf"
                                << "x.DBT"
                                << "x.CPG";
    QTest::newRow("digits") << "x.123"
                            << "x.DBT"
                            << "x.CPG";
    QTest::newRow("no extension") << "X"
                                  << "X.DBT"
                                  << "X.CPG";
}

// The writer names a table's memo and code-page files by the same rule the
// reader looks for them by first: a stale file of the other case beside
// them is not read in their place.
void TestDBase::filesBesideATableByOneRule()
{
    QFETCH(QString, table);
    QFETCH(QString, memo);
    QFETCH(QString, cpg);
    QTemporaryDir dir;
    const QString path = dir.filePath(table);
    QCOMPARE(DBase::besideTablePath(path, QStringLiteral("dbt")), dir.filePath(memo));
    QCOMPARE(DBase::besideTablePath(path, QStringLiteral("cpg")), dir.filePath(cpg));
    QCOMPARE(DBase::memoFilePath(path), dir.filePath(memo));
    const auto put = [&dir](const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly);
    };
    const auto twin = [](const QString &name) {
        const QString ext = name.right(3);
        return name.chopped(3) + (ext == ext.toUpper() ? ext.toLower() : ext.toUpper());
    };
    QVERIFY(put(twin(memo)) && put(twin(cpg)));
    QCOMPARE(DBase::memoFilePath(path), dir.filePath(twin(memo))); // only the other is there
    QVERIFY(put(memo) && put(cpg));
    QCOMPARE(DBase::memoFilePath(path), dir.filePath(memo));
    QCOMPARE(DBase::codePageFilePath(path), dir.filePath(cpg));
}

void TestDBase::resultCarriesTheFailure_data()
{
    QTest::addColumn<DBase::Error>("kind"); // None: the value 42 instead
    QTest::addColumn<QString>("message");
    QTest::newRow("value") << DBase::Error::None << QString();
    QTest::newRow("failure") << DBase::Error::Truncated << QStringLiteral("The dBase table ends inside record 2.");
    QTest::newRow("failure without a message") << DBase::Error::WriteFailed << QString();
}

// The dBase results hold their own error, not the store's: its kind and
// message reach the caller unchanged, with or without a value.
void TestDBase::resultCarriesTheFailure()
{
    QFETCH(DBase::Error, kind);
    QFETCH(QString, message);
    const bool fails = kind != DBase::Error::None;
    const DBase::Result<qint64> counted
        = fails ? DBase::Result<qint64>(DBase::Failure{kind, message}) : DBase::Result<qint64>(42);
    QCOMPARE(counted.ok(), !fails);
    QCOMPARE(bool(counted), !fails);
    QCOMPARE(counted.error().kind, kind);
    QCOMPARE(counted.error().message, message);
    QCOMPARE(counted.valueOr(-1), qint64(fails ? -1 : 42));
    if (!fails)
        QCOMPARE(*counted, qint64(42));

    const DBase::Result<> done = counted.error();
    QCOMPARE(done.ok(), !fails);
    QCOMPARE(bool(done), !fails);
    QCOMPARE(done.kind, kind);
    QCOMPARE(done.message, message);
    QCOMPARE(done.error().kind, kind);
}

QTEST_GUILESS_MAIN(TestDBase)
#include "tst_dbase.moc"
