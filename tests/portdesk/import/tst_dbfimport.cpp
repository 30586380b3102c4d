#include "dialogscript.h"
#include "exportthrough.h"
#include "portdesk/core/workfile.h"
#include "portdesk/export/exportpass.h"
#include "portdesk/import/dbfsource.h"
#include "portdesk/import/importrun.h"
#include "runtime/daynumber.h"
#include "runtime/dbasewriter.h"
#include "runtime/storetable.h"
#include "support_importrecords.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The import run over dBase sources, without its windows: the program's own
// dBase exports read back, small tables made byte by byte, and a table that
// GDAL's ogr2ogr wrote.
class TestDBaseImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_errors.answerUnscripted(MessageAnswer::Ok); }
    void init();
    void cleanup();
    void ownExportsComeBackEqual_data();
    void ownExportsComeBackEqual();
    void handMadeTables_data();
    void handMadeTables();
    void blankFieldsClearAndDatesReadYearFirst();
    void duplicatesFileSaysDBase();
    void ogr2ogrTableImportsTheSameValues();
    void pairThatCannotBeMadeWholeIsNotRead();
    void vendorsNoListWouldShowAreSkipped();
    void valuesNotStoredAreTold();
    void textNotInTheDeclaredPageIsTold_data();
    void textNotInTheDeclaredPageIsTold();
    void tablesOfOtherTools_data();
    void tablesOfOtherTools();

private:
    QString file(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // Points the data path at `folder` (created) and creates the three files there.
    void useDataPath(const QString &folder)
    {
        QVERIFY(QDir().mkpath(file(folder)));
        setDataPath(file(folder) + u'/');
        SetDataFileNames();
        for (ImportTarget t : {ImportTarget::Products, ImportTarget::Vendors, ImportTarget::Customers}) {
            const ImportDestination &d = importDestination(t);
            QVERIFY(StoreTable(d.def).create(d.storedName(), d.def->label).ok());
        }
    }
    ImportJob job(ImportTarget t, const QString &dbf, const QList<QPair<int, int>> &links)
    {
        ImportJob j;
        j.dest = &importDestination(t);
        j.source = ImportSourceKind::DBase;
        j.sourcePath = file(dbf);
        j.destinationName = j.dest->storedName();
        j.duplicatesPath = file(QStringLiteral("DUPES.TXT"));
        j.options.checkDupes = false;
        j.rows = BuildDestFields(*j.dest);
        for (const auto &[field, row] : links)
            j.rows[row - 1].linkedSeq = field;
        j.primed = Record(j.dest->def);
        return j;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    DialogScript m_errors; // the stock messages shown, answered OK
};

Q_DECLARE_METATYPE(ImportTarget)
Q_DECLARE_METATYPE(ExportFormat)

namespace {

struct DbfField
{
    const char *name;
    char type;
    int length;
    int decimals = 0;
    quint8 flags = 0; // Visual FoxPro's field flags (descriptor byte 18)
};

// A table laid out byte by byte from the published format, independently of
// the program's writer: records are (deleted, values), values padded as
// dBase pads them (N and M right-aligned).
QByteArray dbf(quint8 version, const QList<DbfField> &fields, const QList<QPair<bool, QList<QByteArray>>> &records,
               bool eof = true, int statedCount = -1)
{
    int recordLength = 1;
    for (const DbfField &f : fields)
        recordLength += f.length;
    QByteArray out(32, '\0');
    out[0] = char(version);
    out[1] = 99;
    out[2] = 12;
    out[3] = 31;
    qToLittleEndian<quint32>(statedCount < 0 ? records.size() : statedCount, out.data() + 4);
    qToLittleEndian<quint16>(32 + 32 * fields.size() + 1, out.data() + 8);
    qToLittleEndian<quint16>(recordLength, out.data() + 10);
    for (const DbfField &f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, qstrlen(f.name), f.name);
        d[11] = f.type;
        d[16] = char(f.length);
        d[17] = char(f.decimals);
        d[18] = char(f.flags);
        out += d;
    }
    out += '\r';
    for (const auto &[deleted, values] : records) {
        QByteArray rec(1, deleted ? '*' : ' ');
        for (int i = 0; i < fields.size(); ++i) {
            const QByteArray v = values.value(i).left(fields[i].length);
            const QByteArray pad(fields[i].length - v.size(), ' ');
            rec += (fields[i].type == 'N' || fields[i].type == 'M') ? pad + v : v + pad;
        }
        out += rec;
    }
    if (eof)
        out += '\x1a';
    return out;
}

// A dBase III memo file: each text from its own block on, ended by 0x1A 0x1A.
QByteArray memo3(const QList<QByteArray> &texts)
{
    QByteArray out(512, '\0');
    for (const QByteArray &t : texts) {
        QByteArray m = t + "\x1a\x1a";
        m.append(QByteArray((512 - m.size() % 512) % 512, '\0'));
        out += m;
    }
    qToLittleEndian<quint32>(out.size() / 512, out.data());
    return out;
}

// A dBase IV memo file of `block`-byte blocks; `stated` overrides a memo's
// stated length when not -1.
QByteArray memo4(const QList<QByteArray> &texts, int block, int stated = -1)
{
    QByteArray out(block, '\0');
    qToLittleEndian<quint16>(block, out.data() + 20);
    for (const QByteArray &t : texts) {
        QByteArray m(8, '\0');
        qToLittleEndian<quint32>(0x0008FFFF, m.data());
        qToLittleEndian<quint32>(stated < 0 ? 8 + t.size() : stated, m.data() + 4);
        m += t;
        m.append(QByteArray((block - m.size() % block) % block, '\0'));
        out += m;
    }
    qToLittleEndian<quint32>(out.size() / block, out.data());
    return out;
}

QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(VARN_FIXTURES "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A value for every field of `def`, different per record `n`: text with an
// accented letter, numbers with their places and a sign, dates.
Record filled(const TableDef *def, int n)
{
    Record r(def);
    for (int f = 0; f < def->fields.size(); ++f) {
        const FieldDef &fd = def->fields.at(f);
        switch (fd.type) {
        case FieldType::String:
            r.setText(f, fd.size == 1 ? QStringLiteral("Y")
                                      : QStringLiteral("Caf\u00e9 %1 %2 ").arg(n).arg(fd.name).repeated(4));
            break;
        case FieldType::Decimal: r.setDecimal(f, Decimal((n % 2 ? -1 : 1) * (1234 + 7 * f + n), fd.places)); break;
        default: r.setNumber(f, DayNumber::dateNumber(1 + f % 12, 1 + n + f % 20, 1990 + f)); break;
        }
    }
    QString memo;
    while (memo.size() < 1400 + 600 * (n % 2))
        memo += QStringLiteral("Cr\u00e8me line %1 of record %2\r\n").arg(memo.size()).arg(n);
    r.setMemo(memo.left(1400 + 600 * (n % 2))); // 1400 characters, or the whole 2000
    return r;
}

} // namespace

void TestDBaseImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setStartupFolder(m_dir->path());
    DictionaryInit();
    WorkFileInit();
    useDataPath(QStringLiteral("data"));
}

void TestDBaseImport::cleanup()
{
    WorkFileKill();
    DictionaryKill();
}

void TestDBaseImport::ownExportsComeBackEqual_data()
{
    QTest::addColumn<ImportTarget>("target");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("oem");
    QTest::newRow("products, dBase III") << ImportTarget::Products << ExportFormat::DBase3 << false;
    QTest::newRow("products, dBase IV") << ImportTarget::Products << ExportFormat::DBase4 << false;
    QTest::newRow("products, dBase IV in OEM") << ImportTarget::Products << ExportFormat::DBase4 << true;
    QTest::newRow("vendors, dBase III") << ImportTarget::Vendors << ExportFormat::DBase3 << false;
    QTest::newRow("customers, dBase IV") << ImportTarget::Customers << ExportFormat::DBase4 << false;
}

// Records with every field and a memo of several blocks, exported by the
// program to dBase and imported into another data path with every field
// linked to its own: the same values and memos come back.
void TestDBaseImport::ownExportsComeBackEqual()
{
    QFETCH(ImportTarget, target);
    QFETCH(ExportFormat, format);
    QFETCH(bool, oem);
    const ImportDestination &dest = importDestination(target);
    QList<Record> written;
    {
        StoreTable table(dest.def);
        QVERIFY(table.open(dest.storedName(), dest.def->label).ok());
        for (int n = 1; n <= 3; ++n) {
            Record r = n == 2 ? Record(dest.def) : filled(dest.def, n); // the second all blank
            QVERIFY(table.insert(r).ok());
            written << r;
        }
    }
    ExportJob e;
    e.file = ExportFile(int(target));
    e.format = format;
    e.target = file(QStringLiteral("OUT.DBF"));
    e.source = dest.storedName();
    e.tags = QList<bool>(dest.fields.size(), true);
    e.ansiToOem = oem;
    ExportPass pass(e);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));

    useDataPath(QStringLiteral("other"));
    QList<QPair<int, int>> links;
    for (int n = 1; n <= dest.fields.size(); ++n)
        links << qMakePair(n, n);
    ImportJob j = job(target, QStringLiteral("OUT.DBF"), links);
    j.options.oemToAnsi = oem;
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.errorText, QString());
    // The blank record comes back only where a browse lists it (customers
    // by their company, blank or not).
    const bool blankListed = target == ImportTarget::Customers;
    if (!blankListed)
        written.removeAt(1);
    QCOMPARE(out.unlisted, blankListed ? 0 : 1);
    QCOMPARE(out.inserted, written.size());
    QCOMPARE(out.missed.size(), 0); // every value fits where it came from
    const QList<Record> back = storedRecords(target);
    QCOMPARE(back.size(), written.size());
    for (int i = 0; i < written.size(); ++i) {
        for (int f = 0; f < dest.def->fields.size(); ++f)
            QCOMPARE(back[i].text(f), written[i].text(f));
        QCOMPARE(back[i].memo(), written[i].memo());
    }
}

void TestDBaseImport::handMadeTables_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("memo"); // empty: no memo file
    QTest::addColumn<bool>("oem");
    QTest::addColumn<int>("memoField");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("memos");

    const QList<DbfField> withMemo = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
    const QByteArray digits = QByteArray("0123456789").repeated(130); // 1300 bytes: three blocks
    const QByteArray longMemo = QByteArray("abcdefghij").repeated(300);
    QTest::newRow("dBase III memo over several blocks")
        << dbf(0x83, withMemo, {{false, {"one", "1"}}, {false, {"two", "4"}}, {false, {"three", ""}}})
        << memo3({digits, longMemo}) << false << 2 << QStringList{"one", "two", "three"}
        << QStringList{QString::fromLatin1(digits), QString::fromLatin1(longMemo.left(2000)), QString()};

    QTest::newRow("dBase IV memo in 1024-byte blocks")
        << fixture("dbase4-memo-blocks-of-1024.dbf") << fixture("dbase4-memo-blocks-of-1024.dbt") << false << 2
        << QStringList{"one", "two"} << QStringList{QString(1100, u'x'), "short memo"};

    // A header that claims five records where three are stored, the second
    // deleted, no end-of-file mark, OEM text.
    QTest::newRow("deleted record, wrong count, no end-of-file mark")
        << fixture("dbase3-three-records-one-deleted-count-wrong.dbf")
        << fixture("dbase3-three-records-one-deleted-count-wrong.dbt") << true << 5 << QStringList{"Anvil", "Crème"}
        << QStringList{"First memo", QStringLiteral("0123456789").repeated(60)};

    QTest::newRow("last record without end-of-file mark")
        << dbf(0x03, {{"NAME", 'C', 10}}, {{false, {"first"}}, {false, {"last one"}}}, false) << QByteArray() << false
        << 2 << QStringList{"first", "last one"} << QStringList{"", ""};

    QTest::newRow("table ends inside its last record")
        << dbf(0x03, {{"NAME", 'C', 10}}, {{false, {"whole"}}, {false, {"cut"}}}, false).chopped(4) << QByteArray()
        << false << 2 << QStringList{"whole"} << QStringList{""};

    QTest::newRow("missing memo file: no memos") << dbf(0x83, withMemo, {{false, {"alone", "1"}}}) << QByteArray()
                                                 << false << 2 << QStringList{"alone"} << QStringList{""};

    QTest::newRow("memo block past the end, memo shorter than its header")
        << dbf(0x8B, withMemo, {{false, {"past", "9"}}, {false, {"short", "1"}}}) << memo4({"never read"}, 512, 3)
        << false << 2 << QStringList{"past", "short"} << QStringList{"", ""};

    // A field that holds no memo block number, linked to the memo: its text
    // is the memo (padding aside), whatever the memo file holds.
    const QList<DbfField> everyType = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}, {"QTY", 'N', 8, 2},
                                       {"BORN", 'D', 8},  {"OK", 'L', 1},     {"CODE", 'C', 6}};
    const QByteArray mixed = dbf(
        0x83, everyType,
        {{false, {"one", "1", "12.50", "20010105", "T", " 2"}}, {false, {"two", "", "3.00", "19991231", "F", "note"}}});
    const QByteArray mixedMemo = memo3({"block one"});
    QTest::newRow("character field linked to the memo")
        << mixed << mixedMemo << false << 6 << QStringList{"one", "two"} << QStringList{" 2", "note"};
    QTest::newRow("number field linked to the memo")
        << mixed << mixedMemo << false << 3 << QStringList{"one", "two"} << QStringList{"12.50", "3.00"};
    QTest::newRow("date field linked to the memo")
        << mixed << mixedMemo << false << 4 << QStringList{"one", "two"} << QStringList{"20010105", "19991231"};
    QTest::newRow("logical field linked to the memo")
        << mixed << mixedMemo << false << 5 << QStringList{"one", "two"} << QStringList{"T", "F"};
    QTest::newRow("memo field beside them")
        << mixed << mixedMemo << false << 2 << QStringList{"one", "two"} << QStringList{"block one", ""};
    QTest::newRow("character field linked to the memo, no memo file")
        << mixed << QByteArray() << false << 6 << QStringList{"one", "two"} << QStringList{" 2", "note"};

    QByteArray zero = dbf(0x03, {{"NAME", 'C', 10}}, {{false, {"x"}}});
    zero[10] = zero[11] = 0;
    QTest::newRow("record length 0") << zero << QByteArray() << false << 2 << QStringList{} << QStringList{};

    QByteArray narrow = dbf(0x03, {{"NAME", 'C', 10}, {"MORE", 'C', 10}}, {{false, {"x", "y"}}});
    narrow[10] = 12; // the fields need 21 bytes
    QTest::newRow("fields longer than the record")
        << narrow << QByteArray() << false << 2 << QStringList{} << QStringList{};
}

// Field 1 into the description, field `memoField` into the memo (a memo
// field's block is read from the memo file).
void TestDBaseImport::handMadeTables()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, memo);
    QFETCH(bool, oem);
    QFETCH(int, memoField);
    QFETCH(QStringList, names);
    QFETCH(QStringList, memos);
    write(QStringLiteral("Source.dbf"), table);
    if (!memo.isEmpty())
        write(QStringLiteral("Source.DBT"), memo); // found whatever the extension's case
    ImportJob j = job(ImportTarget::Products, QStringLiteral("Source.dbf"), {{1, 1}, {memoField, 48}});
    j.options.oemToAnsi = oem;
    const ImportOutcome out = runToEnd(j);
    // A header no table has is refused with its reason, before any record.
    QCOMPARE(out.errorText.isEmpty(), !names.isEmpty());
    QStringList gotNames, gotMemos;
    for (const Record &r : storedRecords(ImportTarget::Products)) {
        gotNames << r.text(PRO::Description);
        gotMemos << r.memo();
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotMemos, memos);
    QCOMPARE(out.processed, names.size());
}

// A blank dBase field clears what it is linked to (the "." primes of a new
// vendor included); dates and a date override are read as yyyymmdd.
void TestDBaseImport::blankFieldsClearAndDatesReadYearFirst()
{
    write(QStringLiteral("v.dbf"), dbf(0x03, {{"NAME", 'C', 10}, {"LAST", 'C', 10}, {"SINCE", 'D', 8}},
                                       {{false, {"Acme", "", "19991225"}}, {false, {"Beta", "Smith", ""}}}));
    ImportJob j = job(ImportTarget::Vendors, QStringLiteral("v.dbf"), {{1, 1}, {2, 3}, {3, 13}, {1, 11}});
    j.primed = VendorsAccess->newRecord();
    j.rows[1].override = QStringLiteral("20010105"); // PRIMARYID, a text: taken as it is
    QCOMPARE(runToEnd(j).inserted, 2);
    const auto recs = storedRecords(ImportTarget::Vendors);
    QCOMPARE(recs[0].text(VEN::LastName), QString());
    QCOMPARE(recs[0].text(VEN::FirstName), QStringLiteral("."));
    QCOMPARE(recs[0].number(VEN::VendDate), DayNumber::dateNumber(12, 25, 1999));
    QCOMPARE(recs[0].text(VEN::PrimaryID), QStringLiteral("20010105"));
    QCOMPARE(recs[1].number(VEN::VendDate), 0);
    QCOMPARE(recs[1].text(VEN::LastName), QStringLiteral("Smith"));

    write(QStringLiteral("c.dbf"), dbf(0x03, {{"CO", 'C', 10}, {"N", 'N', 6, 2}}, {{false, {"Oslo", ""}}}));
    ImportJob c = job(ImportTarget::Customers, QStringLiteral("c.dbf"), {{1, 1}});
    c.rows[12].override = QStringLiteral("19991225"); // CUSTDATE
    QCOMPARE(runToEnd(c).inserted, 1);
    QCOMPARE(storedRecords(ImportTarget::Customers).value(0).number(CUS::CustDate),
             DayNumber::dateNumber(12, 25, 1999));

    // A blank number clears a primed price.
    ImportJob p = job(ImportTarget::Products, QStringLiteral("c.dbf"), {{1, 1}, {2, 2}});
    p.primed.setText(PRO::Price, u"5");
    QCOMPARE(runToEnd(p).inserted, 1);
    QCOMPARE(storedRecords(ImportTarget::Products).value(0).text(PRO::Price), QStringLiteral("0.00"));
}

void TestDBaseImport::duplicatesFileSaysDBase()
{
    {
        StoreTable t(&productsDef());
        QVERIFY(t.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
        Record r(&productsDef());
        r.setText(PRO::Description, u"Widget");
        QVERIFY(t.insert(r).ok());
    }
    write(QStringLiteral("p.dbf"), dbf(0x03, {{"D", 'C', 10}}, {{false, {"WIDGET"}}, {false, {"Other"}}}));
    ImportJob j = job(ImportTarget::Products, QStringLiteral("p.dbf"), {{1, 1}});
    j.options.checkDupes = true;
    j.options.dupeAction = 2;
    j.options.dupeFile = true;
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.duplicates, 1);
    QCOMPARE(out.inserted, 1);
    QFile dupes(j.duplicatesPath);
    QVERIFY(dupes.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(dupes.readAll()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(1), QStringLiteral("Importing from ") + file(QStringLiteral("p.dbf")).toUpper()
                                 + QStringLiteral(" into PRODUCTS"));
    QCOMPARE(lines.value(2), QStringLiteral("dBase Type Import"));
    QCOMPARE(lines.value(4), QStringLiteral("WIDGET"));
}

// GDAL writes decimals as N 24.15, dates as D, its text in ANSI marked by
// the language-driver byte and laundered field names: the import takes the
// same values the comma-separated file held.
void TestDBaseImport::ogr2ogrTableImportsTheSameValues()
{
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    QVERIFY2(!ogr2ogr.isEmpty(), "ogr2ogr not found: install gdal-bin (scripts/setup.sh does)");
    write(QStringLiteral("in.csv"), "DESCRIPTION,PRICE,SRPDATE,EXTENDDESC\n"
                                    "Widget,12.5,2001-01-05,Caf\xc3\xa9 M\xc3\xbcller\n"
                                    "Gadget,1234.567,1999-12-25,\n"
                                    "Negative,-0.005,,plain\n");
    QProcess p;
    p.start(ogr2ogr,
            {QStringLiteral("-f"), QStringLiteral("ESRI Shapefile"), QStringLiteral("-oo"),
             QStringLiteral("AUTODETECT_TYPE=YES"), file(QStringLiteral("GDAL.dbf")), file(QStringLiteral("in.csv"))});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    DBaseSource source;
    QVERIFY(source.open(file(QStringLiteral("GDAL.dbf"))).ok());
    QCOMPARE(source.fieldNames(), (QStringList{"DESCRIPTIO", "PRICE", "SRPDATE", "EXTENDDESC"}));
    source.close();

    const ImportOutcome out
        = runToEnd(job(ImportTarget::Products, QStringLiteral("GDAL.dbf"), {{1, 1}, {2, 2}, {3, 25}, {4, 19}}));
    QCOMPARE(out.errorText, QString());
    QCOMPARE(out.missed.size(), 0); // a date GDAL leaves empty is no date, not one unread
    const auto recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 3);
    QCOMPARE(recs[0].text(PRO::Description), QStringLiteral("Widget"));
    QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("12.50"));
    QCOMPARE(recs[0].number(PRO::SRPDate), DayNumber::dateNumber(1, 5, 2001));
    QCOMPARE(recs[0].text(PRO::ExtendDesc), QStringLiteral("Café Müller"));
    QCOMPARE(recs[1].text(PRO::Price), QStringLiteral("1234.57"));
    QCOMPARE(recs[1].number(PRO::SRPDate), DayNumber::dateNumber(12, 25, 1999));
    QCOMPARE(recs[1].text(PRO::ExtendDesc), QString());
    QCOMPARE(recs[2].text(PRO::Price), QStringLiteral("-0.01"));
    QCOMPARE(recs[2].number(PRO::SRPDate), 0);
}

// A table whose replacement was cut off and whose journal cannot be read may
// stand beside a memo file of another run: it is refused, not imported.
void TestDBaseImport::pairThatCannotBeMadeWholeIsNotRead()
{
    {
        QFile table(file(QStringLiteral("CUT.DBF")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        DBaseWriter writer(table, nullptr, DBase::Format::DBase3);
        DBase::Field name;
        name.name = "NAME";
        name.type = DBase::Character;
        name.length = 10;
        QVERIFY(writer.create({name}).ok());
        QVERIFY(writer.addRecord({QStringLiteral("Widget")}).ok());
    }
    DBaseSource source;
    QVERIFY(source.open(file(QStringLiteral("CUT.DBF"))).ok());
    source.close();
    write(QStringLiteral("CUT.DBF-replacing"), "not a journal\n");
    const DBase::Result<> opened = source.open(file(QStringLiteral("CUT.DBF")));
    QCOMPARE(opened.kind, DBase::Error::NotOpen);
    QVERIFY2(opened.message.contains(QStringLiteral("cannot be read")), qPrintable(opened.message));
}

// A blank dBase field clears its destination: a vendor whose name, primary
// ID and contact name all arrive blank would be listed by none of the
// vendor browses, and is not stored; one with any of them is.
void TestDBaseImport::vendorsNoListWouldShowAreSkipped()
{
    write("v.dbf",
          dbf(0x03, {{"NAME", 'C', 10}, {"PID", 'C', 10}, {"LAST", 'C', 10}, {"FIRST", 'C', 10}, {"MI", 'C', 1}},
              {{false, {"Acme", "", "", "", ""}},
               {false, {"", "", "", "", ""}},
               {false, {"", "", "", "", "Q"}},
               {false, {"", "P7", "", "", ""}}}));
    ImportJob j = job(ImportTarget::Vendors, "v.dbf", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    j.primed = VendorsAccess->newRecord(); // "." in the primary ID and the contact's name
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.errorText, QString());
    QCOMPARE(out.processed, 4);
    QCOMPARE(out.unlisted, 1);
    const QList<Record> back = storedRecords(ImportTarget::Vendors);
    QCOMPARE(back.size(), 3);
    QCOMPARE(back[0].text(VEN::VendorName), QStringLiteral("Acme"));
    QCOMPARE(back[1].text(VEN::MI), QStringLiteral("Q"));
    QCOMPARE(back[2].text(VEN::PrimaryID), QStringLiteral("P7"));
}

// Values a record could not take as the table holds them are counted by
// field, the first with its record number (a deleted record counts in the
// numbering, as dBase numbers records); an override text that cannot be read
// is counted in every record. Blank fields, and a date of zeros as some
// programs write no date, clear their destination and are no loss.
void TestDBaseImport::valuesNotStoredAreTold()
{
    write(QStringLiteral("m.dbf"), dbf(0x83,
                                       {{"NAME", 'C', 10},
                                        {"PRICE", 'C', 8},
                                        {"WHEN", 'D', 8},
                                        {"CODE", 'C', 6},
                                        {"NOTES", 'M', 10},
                                        {"QTY", 'N', 8, 2}},
                                       {{true, {"gone", "abc", "20250229", "EUROPE", "", "x"}},
                                        {false, {"one", "12,50", "20250229", "EURO", "1", " 1.50"}},
                                        {false, {"two", "3.00", "20260315", "USD", "", ""}},
                                        {false, {"three", "", "00000000", "", "", "1.2.3"}}}));
    write(QStringLiteral("m.dbt"), memo3({QByteArray(2500, 'M')}));
    ImportJob j
        = job(ImportTarget::Products, QStringLiteral("m.dbf"), {{1, 1}, {2, 2}, {3, 27}, {4, 3}, {5, 48}, {6, 14}});
    j.rows[4].override = QStringLiteral("9,99"); // COST
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.errorText, QString());
    QCOMPARE(out.inserted, 3);
    QCOMPARE(missedValuesMessage(out.missed, importDestination(ImportTarget::Products), ImportSourceKind::DBase),
             QStringLiteral("8 values were not imported as given: numbers and dates that could not be "
                            "read or do not fit their field were left empty, texts too long for their field were "
                            "cut.|PRICE: 1 value, on record 2: \"12,50\"|ISO3CODE1: 1 value, on record 2: \"EURO\"|"
                            "COST: the override text \"9,99\", in 3 records|SIZEFILE: 1 value, on record 4: \"1.2.3\"|"
                            "DATE1: 1 value, on record 2: \"20250229\"|MEMO: 1 value, on record 2: "
                            "\"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM...\""));
    const QList<Record> recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("0.00"));
    QCOMPARE(recs[0].text(PRO::Iso3code1), QStringLiteral("EUR"));
    QCOMPARE(recs[0].text(PRO::SizeFile), QStringLiteral("2")); // rounded to its places: no loss
    QCOMPARE(recs[0].memo(), QString(2000, u'M'));
    QCOMPARE(recs[1].number(PRO::Date1), DayNumber::dateNumber(3, 15, 2026));
}

void TestDBaseImport::textNotInTheDeclaredPageIsTold_data()
{
    QTest::addColumn<QByteArray>("cpg");     // the code-page file's text; empty: it says nothing
    QTest::addColumn<int>("driver");         // the language-driver byte
    QTest::addColumn<QByteArray>("name");    // the first record's NAME (10 bytes)
    QTest::addColumn<QByteArray>("memo");    // its memo
    QTest::addColumn<QStringList>("stored"); // description, memo
    QTest::addColumn<QString>("told");       // "Values Not Imported"
    QTest::addColumn<QString>("notice");     // what First is told of the table's code page
    const auto told = [](int count, const QString &page, const QString &lines) {
        return QStringLiteral("%1 values were not imported as given: numbers and dates that could not be read or do "
                              "not fit their field were left empty, texts too long for their field were cut, texts "
                              "not in %2, hold \"\uFFFD\" for each character that could not be read.|%3")
            .arg(count)
            .arg(page, lines)
            .replace(QStringLiteral("1 values were"), QStringLiteral("1 value was"));
    };
    const QByteArray shalom1255 = "\xF9\xEC\xE5\xED", shalomUtf8 = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const QString shalom = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    QTest::newRow(".cpg says UTF-8, the table is in Windows-1255")
        << QByteArray("UTF-8") << 0 << shalom1255 << QByteArray("\xE8\xE5\xE1 \xEE\xE0\xE5\xE3")
        << QStringList{QString(4, QChar::ReplacementCharacter), QStringLiteral("\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD")}
        << told(2, QStringLiteral("the code page the table declares, \"UTF-8\" (in HEB.cpg)"),
                QStringLiteral("DESCRIPTION: 1 value not in that code page, on record 1: \"\uFFFD\uFFFD\uFFFD\uFFFD\"|"
                               "MEMO: 1 value not in that code page, on record 1: "
                               "\"\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\""))
        << QString();
    QTest::newRow(".cpg says 1255, as the table is")
        << QByteArray("1255") << 0 << shalom1255 << QByteArray("\xE8\xE5\xE1 \xEE\xE0\xE5\xE3")
        << QStringList{shalom, QStringLiteral("\u05D8\u05D5\u05D1 \u05DE\u05D0\u05D5\u05D3")} << QString() << QString();
    QTest::newRow(".cpg says UTF-8, as the table is")
        << QByteArray("UTF-8") << 0 << shalomUtf8 << QByteArray("\xD7\x98\xD7\x95\xD7\x91")
        << QStringList{shalom, "\u05D8\u05D5\u05D1"} << QString() << QString();
    // A character cut at the field's width by the program that wrote it is
    // no value misread: it is left out.
    QTest::newRow("UTF-8 cut at the field's width")
        << QByteArray("UTF-8") << 0 << QByteArray("abcdefg\xD7\xA9\xD7") << QByteArray("ok")
        << QStringList{"abcdefg\u05E9", "ok"} << QString() << QString();
    // Windows-1250 "PÓŁKI" and "RÓŻOWY KOC", Windows-1251 "НІ" are valid
    // UTF-8 ("PӣKI", "RӯOWY KOC", "Ͳ"): a table that names its page is
    // read in it, every value.
    const QByteArray shelves1250 = "P\xD3\xA3KI", pink1250 = "R\xD3\xAFOWY KOC", no1251 = "\xCD\xB2",
                     hello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const QStringList polish{QStringLiteral("PÓŁKI"), QStringLiteral("RÓŻOWY KOC")};
    const QStringList russian{QStringLiteral("НІ"), QStringLiteral("Привет")};
    QTest::newRow("Windows-1250 by the language driver, values that make UTF-8")
        << QByteArray() << 0xC8 << shelves1250 << pink1250 << polish << QString() << QString();
    QTest::newRow("Windows-1250 by a .cpg, values that make UTF-8")
        << QByteArray("1250") << 0 << shelves1250 << pink1250 << polish << QString() << QString();
    QTest::newRow("Windows-1251 by the language driver, a value that makes UTF-8")
        << QByteArray() << 0xC9 << no1251 << hello1251 << russian << QString() << QString();
    QTest::newRow("Windows-1251 by a .cpg, a value that makes UTF-8")
        << QByteArray("1251") << 0 << no1251 << hello1251 << russian << QString() << QString();
    // A table that names no page is judged as a whole: text in a page is
    // read in the user's (Windows-1252 here), UTF-8 text but for a byte as
    // UTF-8, that value told.
    QTest::newRow("Windows-1250, no page named")
        << QByteArray() << 0x57 << shelves1250 << QByteArray("KRZES\xA3O")
        << QStringList{QStringLiteral("PÓ£KI"), QStringLiteral("KRZES£O")} << QString() << QString();
    QTest::newRow("Windows-1251, no page named")
        << QByteArray() << 0 << no1251 << hello1251 << QStringList{QStringLiteral("Í²"), QStringLiteral("Ïðèâåò")}
        << QString() << QString();
    QTest::newRow("UTF-8 but for a byte, no page named")
        << QByteArray() << 0 << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82")
        << QByteArray("\xE9 \xC5\x81\xC3\xB3"
                      "d\xC5\xBA")
        << QStringList{QStringLiteral("Zażół"), QStringLiteral("\uFFFD Łódź")}
        << told(1, QStringLiteral("UTF-8, in which the table is read"),
                QStringLiteral("MEMO: 1 value not in that code page, on record 1: \"\uFFFD Łódź\""))
        << QString();
    // Windows-1257 "Ņņ" read in Windows-1253, which has no character for
    // 0xD2, and Windows-1251 "ђ" read in Windows-1252, none for 0x90.
    QTest::newRow("bytes the declared page leaves undefined")
        << QByteArray("1253") << 0 << QByteArray("\xCB\xEF \xD2\xF2") << QByteArray("\x90")
        << QStringList{QStringLiteral("Λο \uFFFDς"), QStringLiteral("\uFFFD")}
        << told(2, QStringLiteral("the code page the table declares, \"1253\" (in HEB.cpg)"),
                QStringLiteral("DESCRIPTION: 1 value not in that code page, on record 1: \"Λο \uFFFDς\"|MEMO: 1 value "
                               "not in that code page, on record 1: \"\uFFFD\""))
        << QString();
    // A stale code-page file goes first, as in GDAL, and First says so.
    QTest::newRow(".cpg says 1251, the language driver Windows-1250")
        << QByteArray("1251") << 0xC8 << QByteArray("Za\xBF\xF3\xB3\xE6") << QByteArray("ok")
        << QStringList{QStringLiteral("Zaїуіж"), QStringLiteral("ok")} << QString()
        << QStringLiteral("HEB.DBF declares the code page of its text as \"1251\" (in HEB.cpg), and its header as code "
                          "page 1250 (language driver 0xC8). It is read in Windows-1251, as its code-page file says. "
                          "The first value that reads otherwise, of record 1, reads \"Zaїуіж\" in Windows-1251 and "
                          "\"Zażółć\" in Windows-1250.|To read it in Windows-1250, correct or remove HEB.cpg and press "
                          "First again.");
}

// Each value whose bytes are not in the page the table is read in (UTF-8
// that is not; a byte the page leaves undefined) is stored with U+FFFD for
// what could not be read and told among the values not imported as given,
// naming the page and where the table declares it; a table in the page it
// declares is read whole, whatever UTF-8 its bytes happen to make.
void TestDBaseImport::textNotInTheDeclaredPageIsTold()
{
    QFETCH(QByteArray, cpg);
    QFETCH(int, driver);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, memo);
    QFETCH(QStringList, stored);
    QFETCH(QString, told);
    QFETCH(QString, notice);
    QByteArray table
        = dbf(0x83, {{"NAME", 'C', 10}, {"NOTES", 'M', 10}}, {{false, {name, "1"}}, {false, {"plain", ""}}});
    table[29] = char(driver);
    write(QStringLiteral("HEB.DBF"), table);
    write(QStringLiteral("HEB.DBT"), memo3({memo}));
    write(QStringLiteral("HEB.cpg"), cpg);
    DBaseSource source;
    QVERIFY(source.open(file(QStringLiteral("HEB.DBF"))).ok());
    QCOMPARE(source.codePageNotice(), notice);
    const ImportOutcome out = runToEnd(job(ImportTarget::Products, QStringLiteral("HEB.DBF"), {{1, 1}, {2, 48}}));
    QCOMPARE(out.errorText, QString());
    const QList<Record> recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 2);
    QCOMPARE((QStringList{recs[0].text(PRO::Description), recs[0].memo()}), stored);
    QCOMPARE(recs[1].text(PRO::Description), QStringLiteral("plain"));
    QCOMPARE(missedValuesMessage(out.missed, importDestination(ImportTarget::Products), ImportSourceKind::DBase,
                                 out.declaredPage),
             told);
}

void TestDBaseImport::tablesOfOtherTools_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("memo"); // empty: none
    QTest::addColumn<QString>("memoName");
    QTest::addColumn<QList<int>>("rows");           // the destination row of each source field
    QTest::addColumn<QString>("error");             // how the run's refusal begins; empty: none
    QTest::addColumn<QList<QStringList>>("stored"); // description, price, cost, SRP, Date1, memo

    // The descriptors ended by 0x0A, as an old GIS program wrote the sample
    // tables of a shapefile library: the header length leaves that byte.
    QByteArray lineFeed = dbf(0x03, {{"NAME", 'C', 5}, {"Z", 'N', 2}}, {{false, {"a", " 7"}}, {false, {"b", "12"}}});
    lineFeed[32 + 64] = '\n';
    QTest::newRow("field list ended by 0x0A")
        << lineFeed << QByteArray() << QString() << QList<int>{1, 2} << QString()
        << QList<QStringList>{{"a", "7.00", "0.00", "0.00", "0", ""}, {"b", "12.00", "0.00", "0.00", "0", ""}};

    // Numbers in exponent form, as statistics packages write them.
    QTest::newRow("numbers in exponent form")
        << dbf(0x03, {{"NAME", 'C', 5}, {"VAL", 'N', 13, 6}, {"FVAL", 'F', 20, 10}},
               {{false, {"c", " 1.111049E-01", "1.2345678900E+003"}}})
        << QByteArray() << QString() << QList<int>{1, 2, 5} << QString()
        << QList<QStringList>{{"c", "0.11", "1234.57", "0.00", "0", ""}};

    // Visual FoxPro's binary fields, and its memo file (.FPT): blocks of 64
    // bytes here, a memo of type 1 and 5 bytes from block 8.
    const auto le = [](auto v) {
        QByteArray b(sizeof v, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray fpt(512, '\0');
    qToBigEndian<quint32>(9, fpt.data());
    qToBigEndian<quint16>(64, fpt.data() + 6);
    QByteArray block(64, '\0');
    qToBigEndian<quint32>(1, block.data());
    qToBigEndian<quint32>(5, block.data() + 4);
    block.replace(8, 5, "hello");
    fpt += block;
    const qint32 day = qint32(QDate(2001, 1, 5).toJulianDay());
    QTest::newRow("Visual FoxPro binary fields") << dbf(
        0x30,
        {{"NAME", 'C', 5}, {"QTY", 'I', 4}, {"AMT", 'Y', 8}, {"DBL", 'B', 8, 2}, {"WHEN", 'T', 8}, {"NOTES", 'M', 4}},
        {{false, {"d", le(qint32(1)), le(qint64(123456)), le(0.5), le(day) + le(qint32(3600000)), le(qint32(8))}},
         {false, {"e", le(qint32(258)), le(qint64(-5)), le(1e-9), le(qint64(0)), le(qint32(0))}}})
                                                 << fpt << QStringLiteral("Source.FPT")
                                                 << QList<int>{1, 2, 5, 24, 27, 48} << QString()
                                                 << QList<QStringList>{
                                                        {"d", "1.00", "12.35", "0.50",
                                                         QString::number(DayNumber::dateNumber(1, 5, 2001)), "hello"},
                                                        {"e", "258.00", "0.00", "0.00", "0", ""}};

    // Its fields whose binary data holds no value read here (a General
    // field's OLE object, the hidden _NullFlags): nothing of their bytes is
    // stored, linked as they are here (the wizard links none of them).
    QTest::newRow("Visual FoxPro fields that cannot be read")
        << dbf(0x30, {{"NAME", 'C', 5}, {"PIC", 'G', 4}, {"_NullFlags", '0', 1}},
               {{false, {"g", le(qint32(5)), QByteArray("\x04", 1)}}})
        << QByteArray() << QString() << QList<int>{1, 48, 2} << QString()
        << QList<QStringList>{{"g", "0.00", "0.00", "0.00", "0", ""}};

    // Visual FoxPro's Varchar: a value shorter than its field is padded, its
    // length in the field's last byte, where the Varchar's bit of _NullFlags
    // is set. The bits go to the fields in order, a nullable field's after
    // its Varchar bit: CODE's null bit 0, NAME's length bit 1, its null bit
    // 2. A full value, whose length bit is not set, stands as it is; an
    // empty one is 0 long; CODE null beside NAME shorter than its field.
    // NAME goes into the memo, which keeps what it is given.
    const QByteArray pad15(15, ' ');
    QTest::newRow("Visual FoxPro Varchar shorter than its field, full, empty")
        << dbf(0x32, {{"CODE", 'C', 3, 0, 0x02}, {"NAME", 'V', 20, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}},
               {{false, {"a", "Bolt" + pad15 + "\x04", "\x02"}},
                {false, {"b", "ABCDEFGHIJKLMNOPQRST", QByteArray(1, '\0')}},
                {false, {"c", QByteArray(19, ' ') + QByteArray(1, '\0'), "\x02"}},
                {false, {"d", "Nut" + pad15 + " \x03", "\x03"}}})
        << QByteArray() << QString() << QList<int>{1, 48, 2} << QString()
        << QList<QStringList>{{"a", "0.00", "0.00", "0.00", "0", "Bolt"},
                              {"b", "0.00", "0.00", "0.00", "0", "ABCDEFGHIJKLMNOPQRST"},
                              {"c", "0.00", "0.00", "0.00", "0", ""},
                              {"d", "0.00", "0.00", "0.00", "0", "Nut"}};

    // Its binary fields filled with blanks, as writers that pad every empty
    // field leave them: no value, as zeros are no date (and no number of
    // the bytes 0x20 in a text either).
    QTest::newRow("Visual FoxPro binary fields of blanks") << dbf(
        0x30,
        {{"NAME", 'C', 5}, {"QTY", 'I', 4}, {"AMT", 'Y', 8}, {"DBL", 'B', 8, 2}, {"WHEN", 'T', 8}, {"NUM", 'I', 4}},
        {{false, {"h"}}}) << QByteArray() << QString() << QList<int>{1, 2, 5, 24, 27, 48}
                                                           << QString()
                                                           << QList<QStringList>{
                                                                  {"h", "0.00", "0.00", "0.00", "0", ""}};

    // A table that declares no page, in UTF-8; one whose language-driver
    // byte names no page (0xF0), in UTF-8 with Cyrillic field names.
    QTest::newRow("UTF-8, no page declared")
        << dbf(0x03, {{"NAME", 'C', 12}}, {{false, {"Unicode! \xCE\xA3"}}}) << QByteArray() << QString()
        << QList<int>{1} << QString() << QList<QStringList>{{"Unicode! Σ", "0.00", "0.00", "0.00", "0", ""}};
    QByteArray noDriver
        = dbf(0x03, {{"\xD0\xA8\xD0\x90\xD0\xA0", 'C', 10}}, {{false, {"\xD0\x9D\xD0\xBE\xD0\xBC\xD0\xB5\xD1\x80"}}});
    noDriver[29] = char(0xF0);
    QTest::newRow("language driver 0xF0, UTF-8") << noDriver << QByteArray() << QString() << QList<int>{1} << QString()
                                                 << QList<QStringList>{{"Номер", "0.00", "0.00", "0.00", "0", ""}};

    // dBase 7: descriptors of another size; refused, the version named.
    QTest::newRow("dBase 7") << dbf(0x8C, {{"NAME", 'C', 5}}, {{false, {"f"}}}) << QByteArray() << QString()
                             << QList<int>{1}
                             << QStringLiteral("The dBase table is of version 0x8C (dBase 7), whose "
                                               "field descriptors this program cannot read.")
                             << QList<QStringList>{};
}

// Tables as other tools write them: read, their values imported, or
// refused with the reason.
void TestDBaseImport::tablesOfOtherTools()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, memo);
    QFETCH(QString, memoName);
    QFETCH(QList<int>, rows);
    QFETCH(QString, error);
    QFETCH(QList<QStringList>, stored);
    write(QStringLiteral("Source.dbf"), table);
    if (!memo.isEmpty())
        write(memoName, memo);
    QList<QPair<int, int>> links;
    for (int f = 1; f <= rows.size(); ++f)
        links << qMakePair(f, rows[f - 1]);
    const ImportOutcome out = runToEnd(job(ImportTarget::Products, QStringLiteral("Source.dbf"), links));
    QVERIFY2(out.errorText.contains(error), qPrintable(out.errorText));
    QCOMPARE(out.errorText.isEmpty(), error.isEmpty());
    QCOMPARE(out.missed.size(), 0);
    QList<QStringList> got;
    for (const Record &r : storedRecords(ImportTarget::Products))
        got << QStringList{r.text(PRO::Description), r.text(PRO::Price), r.text(PRO::Cost),
                           r.text(PRO::SRP),         r.text(PRO::Date1), r.memo()};
    QCOMPARE(got, stored);
}

QTEST_GUILESS_MAIN(TestDBaseImport)
#include "tst_dbfimport.moc"
