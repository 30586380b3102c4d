/*
 * Drives the export pass under Qt Test: initTestCase fills a temporary data folder with products,
 * vendors and customers, and each slot builds an ExportJob through job() and runs it, either
 * through exportThrough or through the create, run, commit and discard steps called one by one.
 * The output is then read back by outside tools started as child processes (ogrinfo for dBase
 * files, python3's csv module for comma-delimited ones) or by the dBase reader classes for field
 * bytes and memos. Slots that need their own source table build it once in the shared data path
 * behind a file-exists check, since every data row reruns the whole slot. One slot runs the export
 * in a child process that is killed at a chosen rename or held to a file size limit.
 */
#include "childrun.h"
#include "dictionary/dictionary.h"
#include "exportthrough.h"
#include "filebytes.h"
#include "portdesk/core/workfile.h"
#include "portdesk/export/exportpass.h"
#include "querykit/querykit.h"
#include "runtime/daynumber.h"
#include "runtime/dbasereader.h"
#include "runtime/filereplace.h"
#include "runtime/sqlitedb.h"
#include "runtime/storetable.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Registers the two enums with Qt's meta-type system so QTest data columns can hold them.
Q_DECLARE_METATYPE(ExportFile)
Q_DECLARE_METATYPE(ExportFormat)

namespace {

// ogrinfo's summary of a dBase file: "NAME: Type (width.places)" per field
// and the record count.
struct OgrSummary
{
    // Each entry is a trimmed line from the field block, for example "DESCRIPTION: String (40.0)",
    // in the order ogrinfo prints them.
    QStringList fields;
    // Stays -1 when no "Feature Count: " line was printed, as happens when ogrinfo could not be
    // started or could not read the file.
    qint64 count = -1;
};

OgrSummary ogrSummary(const QString &path)
{
    // If ogrinfo is missing, nothing is read from standard output and the summary stays empty with
    // a count of -1, so a later comparison fails rather than the slot hanging.
    QProcess p;
    p.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-so"), path});
    // Waits up to 60 000 ms; the output is read even after a timeout.
    p.waitForFinished(60000);
    OgrSummary s;
    // Splits on '\n' only, so any carriage return stays on the line; the field lines are trimmed
    // before they are kept.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    bool inFields = false;
    for (const QString &line : lines) {
        // "Feature Count: " is 15 characters, so for "Feature Count: 3" mid(15) gives "3" and the
        // count 3.
        if (line.startsWith(u"Feature Count: "))
            s.count = line.mid(15).toLongLong();
        else if (line.startsWith(u"Layer SRS") || line.startsWith(u"Geometry") || line.startsWith(u"Extent"))
            inFields = true;
        else if (inFields && line.contains(u": ") && !line.startsWith(u' ') && !line.startsWith(u"Feature"))
            s.fields << line.trimmed();
    }
    // Returned by value; the caller compares fields in order against ogrLine's output.
    return s;
}

// The expected ogrinfo line of one dBase field.
QString ogrLine(const DBase::Field &f)
{
    // dBase field names are stored as Latin-1 bytes, so they are read back the same way.
    const QString name = QString::fromLatin1(f.name);
    switch (f.type) {
    // Character fields show their width with no places, e.g. a 40-wide field gives "String
    // (40.0)".
    case DBase::Character: return QStringLiteral("%1: String (%2.0)").arg(name).arg(f.length);
    case DBase::Numeric:
        // A numeric field with places maps to Real and one without to Integer64: a field 12 wide
        // with 2 places gives "Real (12.2)", one 12 wide with none gives "Integer64 (12.0)".
        return f.decimals ? QStringLiteral("%1: Real (%2.%3)").arg(name).arg(f.length).arg(f.decimals)
                          : QStringLiteral("%1: Integer64 (%2.0)").arg(name).arg(f.length);
    // The date width is fixed at 10 here rather than taken from the field length.
    case DBase::Date: return QStringLiteral("%1: Date (10.0)").arg(name);
    // Any other field type is expected to be shown as a string of its own width.
    default: return QStringLiteral("%1: String (%2.0)").arg(name).arg(f.length);
    }
}

// Rows of a comma-delimited file as Python's csv module reads them.
QList<QStringList> pythonCsv(const QString &path, const QString &encoding)
{
    // Runs a short python3 script that reads the file with csv.reader and prints the rows as one
    // JSON array, so quoting and embedded commas are decided by Python rather than by this code.
    QProcess p;
    // The file path and encoding are handed over as argv[1] and argv[2]; newline='' is what the
    // csv module needs to see quoted line breaks as part of a value.
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))\n"),
             path, encoding});
    // Waits up to 60 000 ms; a failed or missing python3 leaves standard output empty.
    p.waitForFinished(60000);
    QList<QStringList> rows;
    // Empty or non-JSON output gives a null document whose array() is empty, so the result is then
    // an empty list.
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        // Every cell is taken as a string; csv.reader only produces strings, so nothing is lost
        // here.
        for (const QJsonValue &c : row.toArray())
            cells << c.toString();
        rows << cells;
    }
    // One QStringList per CSV row, the header row included when the file has one.
    return rows;
}

} // namespace

// The export pass: dBase III, dBase IV and comma-delimited output read by
// outside tools, and the target replaced only by a completed run.
class TestExportPass : public QObject
{
    Q_OBJECT
private slots:
    // Points the startup folder and data path at the temporary folder, sets up the dictionary and
    // work files, and writes the shared products, vendors and customers tables that most slots
    // export.
    void initTestCase();
    // Tears down the work files before the dictionary, the reverse of the order in which
    // initTestCase set them up.
    void cleanupTestCase();
    void queryDefinition_data();
    void queryDefinition();
    void dbaseLayout_data();
    void dbaseLayout();
    void dbaseValues_data();
    void dbaseValues();
    void commaValues_data();
    void commaValues();
    void targetKeptUnlessCompleted_data();
    void targetKeptUnlessCompleted();
    void cutOffExportLeavesAWholePair_data();
    void cutOffExportLeavesAWholePair();
    void creationFailure();
    void commaKeepsEveryCharacter_data();
    void commaKeepsEveryCharacter();
    void dbaseCountsLostCharacters_data();
    void dbaseCountsLostCharacters();
    void twoDigitYearsCounted_data();
    void twoDigitYearsCounted();
    void datesOutsideTheCalendarCounted_data();
    void datesOutsideTheCalendarCounted();
    void oldCodePageFileNamesTheNewPage_data();
    void oldCodePageFileNamesTheNewPage();
    void unreadableRecordsPassedOver_data();
    void unreadableRecordsPassedOver();

private:
    // A products file `name` in the data folder holding one product per
    // row: description, extended description, memo.
    QString productsFile(const QString &name, const QList<QStringList> &rows);
    // Builds a job for `file` that exports every field to `name` in the output folder, with the
    // file's stored table as source and a US four-digit-year date format; slots change single
    // fields afterwards.
    ExportJob job(ExportFile file, ExportFormat format, const QString &name) const;
    // One true flag per catalogue entry, so every field and the memo are tagged.
    QList<bool> allTags(ExportFile file) const { return QList<bool>(exportMember(file).catalogue().size(), true); }

    // Holds the startup folder, data path and output folder for the whole run; it is removed when
    // the object is destroyed.
    QTemporaryDir m_dir;
    // The "out" subfolder of m_dir that job() writes targets into, unless a slot sets its own
    // target.
    QString m_out;
};

void TestExportPass::initTestCase()
{
    // Everything below writes into this folder, so nothing else can run if it could not be made.
    QVERIFY(m_dir.isValid());
    // The folders are set before DictionaryInit, WorkFileInit and SetDataFileNames are called, and
    // the store tables are created only after them, at the names held by Glo_productsfile and its
    // siblings.
    setStartupFolder(m_dir.path());
    setDataPath(m_dir.path() + u'/');
    DictionaryInit();
    WorkFileInit();
    SetDataFileNames();
    // mkpath also succeeds when the folder already exists.
    m_out = m_dir.filePath(QStringLiteral("out"));
    QDir().mkpath(m_out);

    // The products table is created, then opened, and only then is anything inserted; each step is
    // checked.
    StoreTable products(&productsDef());
    QVERIFY(products.create(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    QVERIFY(products.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
    Record p(&productsDef());
    // The three products cover the cases the slots check: a comma and quotation marks in text plus
    // a two-line memo, zero numbers with accented text and an empty memo, and a large price with a
    // one-character memo.
    const QList<QStringList> rows = {
        {"Widget, large", "12.50", "1234", "Says \"hi\"", "first memo\r\nline two"},
        {"Gadget", "0", "0", "Caf\u00e9 cr\u00e8me", ""},
        {"Sprocket", "99999999.99", "7", "", "m"},
    };
    // Month, day, year: the first product's DateFile is read back as "20240307" and its Date1, one
    // day later, as "20240308".
    int day = DayNumber::dateNumber(3, 7, 2024);
    for (const QStringList &r : rows) {
        // The record buffer is cleared and its row id zeroed for each row, so nothing carries over
        // from the previous product.
        p.clear();
        p.setRowId(0);
        p.setText(PRO::Description, r[0]);
        p.setText(PRO::Price, r[1]);
        p.setText(PRO::SizeFile, r[2]);
        p.setText(PRO::ExtendDesc, r[3]);
        p.setMemo(r[4]);
        p.setNumber(PRO::DateFile, day);
        p.setNumber(PRO::Date1, day + 1);
        // Every product gets "Y" in CU3, which commaValues expects in each row.
        p.setText(PRO::CU3, u"Y");
        QVERIFY(products.insert(p).ok());
        // Each product is dated 40 days after the one before: 7 March plus 40 days is 16 April,
        // the date commaValues expects on the second row.
        day += 40;
    }
    StoreTable vendors(&vendorsDef());
    QVERIFY(vendors.create(Glo_vendorsfile.get(), QStringLiteral("Vendors")).ok());
    QVERIFY(vendors.open(Glo_vendorsfile.get(), QStringLiteral("Vendors")).ok());
    Record v(&vendorsDef());
    // Two vendors, one with an ampersand in its name; dbaseLayout expects two records.
    for (const char *name : {"Acme", "Bolt & Nut"}) {
        v.clear();
        v.setRowId(0);
        v.setText(VEN::VendorName, QString::fromLatin1(name));
        v.setText(VEN::Country, u"Norway");
        QVERIFY(vendors.insert(v).ok());
    }
    StoreTable customers(&customersDef());
    QVERIFY(customers.create(Glo_customersfile.get(), QStringLiteral("Customers")).ok());
    QVERIFY(customers.open(Glo_customersfile.get(), QStringLiteral("Customers")).ok());
    Record c(&customersDef());
    // A single customer dated 31 December 1999, so the customers export holds one record.
    c.setText(CUS::Company, u"Oslo Supplies");
    c.setNumber(CUS::CustDate, DayNumber::dateNumber(12, 31, 1999));
    QVERIFY(customers.insert(c).ok());
}

void TestExportPass::cleanupTestCase()
{
    WorkFileKill();
    DictionaryKill();
}

ExportJob TestExportPass::job(ExportFile file, ExportFormat format, const QString &name) const
{
    ExportJob j;
    j.file = file;
    j.format = format;
    // Targets go to the output folder unless a slot sets its own path later.
    j.target = QDir(m_out).filePath(name);
    // The source is the stored name of the data file registered for this export kind, which
    // initTestCase filled.
    j.source = exportMember(file).storedName();
    j.tags = allTags(file);
    // Date format for comma output; dBase output writes dates as yyyymmdd whatever this is.
    j.dayType = QStringLiteral("mm/dd/yyyy");
    return j;
}

void TestExportPass::queryDefinition_data()
{
    QTest::addColumn<ExportFile>("file");
    QTest::addColumn<int>("rows");
    // Products has 48 rows: the fields plus the memo, which is the last row, at index 47 in tag
    // lists.
    QTest::newRow("products") << ExportFile::Products << 48;
    QTest::newRow("vendors") << ExportFile::Vendors << 31;
    QTest::newRow("customers") << ExportFile::Customers << 29;
}

// The definition the query wizard takes: one row per field and the memo,
// read without error, with each field's name, description and picture.
void TestExportPass::queryDefinition()
{
    QFETCH(ExportFile, file);
    // queryFieldDefinition builds a text definition that KV_ADDFIELDSQUEUEDATA parses into a
    // queue, reporting any problem through `error`.
    const QString def = ExportLayout::queryFieldDefinition(file);
    KVQW_FIELDSQUEUE q;
    qint32 error = 0;
    KV_ADDFIELDSQUEUEDATA(q, error, def);
    QCOMPARE(error, 0);
    QTEST(int(q.size()), "rows");
    const ExportMember &m = exportMember(file);
    // Queue rows follow the catalogue's order, so each description is compared against the
    // catalogue entry at the same index.
    for (int i = 0; i < q.size(); ++i)
        QCOMPARE(q[i].QWFLDDESC, m.catalogue()[i].description);
    // The last row is the memo, given a 255-character string picture and a length of 2000.
    QCOMPARE(q.last().QWFLDPICTURE, QStringLiteral("@s255"));
    QCOMPARE(q.last().QWFLDLENGTH, 2000);
}

void TestExportPass::dbaseLayout_data()
{
    QTest::addColumn<ExportFile>("file");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<int>("records");
    QTest::addColumn<quint8>("version");
    // Each row pairs a data file and a dBase format with the record count and the first header
    // byte expected for that format.
    QTest::newRow("products III") << ExportFile::Products << ExportFormat::DBase3 << 3 << quint8(0x83);
    QTest::newRow("products IV") << ExportFile::Products << ExportFormat::DBase4 << 3 << quint8(0x8B);
    QTest::newRow("vendors III") << ExportFile::Vendors << ExportFormat::DBase3 << 2 << quint8(0x83);
    QTest::newRow("vendors IV") << ExportFile::Vendors << ExportFormat::DBase4 << 2 << quint8(0x8B);
    QTest::newRow("customers III") << ExportFile::Customers << ExportFormat::DBase3 << 1 << quint8(0x83);
    QTest::newRow("customers IV") << ExportFile::Customers << ExportFormat::DBase4 << 1 << quint8(0x8B);
}

// GDAL reads every dBase export with the layout's names, types and widths
// and one record per record of the data file; the memo file sits beside it.
void TestExportPass::dbaseLayout()
{
    QFETCH(ExportFile, file);
    QFETCH(ExportFormat, format);
    // The target name is built from the numbers of the file and the format, so every data row
    // writes its own file rather than replacing another row's.
    ExportPass pass(job(file, format, QStringLiteral("%1%2.DBF").arg(int(file)).arg(int(format))));
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    const QString target = pass.job().target;
    // Every dBase export writes a memo file at memoTarget(target), even for files whose records
    // have no memo text.
    QVERIFY(QFile::exists(ExportPass::memoTarget(target)));

    // The expected ogrinfo lines come from the same layout the export writes with, so names, types
    // and widths are checked in order.
    const QList<DBase::Field> fields = ExportLayout::dbaseFields(file);
    QStringList expected;
    for (const DBase::Field &f : fields)
        expected << ogrLine(f);
    const OgrSummary s = ogrSummary(target);
    QTEST(int(s.count), "records");
    QCOMPARE(s.fields, expected);
    QFETCH(quint8, version);
    // The first byte of a dBase file is its version byte, which differs between III and IV.
    QCOMPARE(quint8(bytesOf(target).at(0)), version);
    // Products' first field name is the fixed ten-character "PRODUCTDES"; for the other files it
    // is the catalogue's first name in upper case.
    QCOMPARE(QString::fromLatin1(fields.first().name), file == ExportFile::Products
                                                           ? QStringLiteral("PRODUCTDES")
                                                           : exportMember(file).catalogue()[0].name.toUpper());
}

void TestExportPass::dbaseValues_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("oem");
    QTest::newRow("III ansi") << ExportFormat::DBase3 << false;
    QTest::newRow("IV oem") << ExportFormat::DBase4 << true;
}

// Values, untagged fields left blank, the memo in the memo file, and the
// OEM option, read back through the dBase reader.
void TestExportPass::dbaseValues()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, oem);
    ExportJob j = job(ExportFile::Products, format, QStringLiteral("values.dbf"));
    // In the OEM row the extended description is untagged, so its field should be written blank;
    // in the ANSI row it stays tagged.
    j.tags[PRO::ExtendDesc] = !oem; // untagged in the OEM case
    j.ansiToOem = oem;
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));

    QFile table(j.target);
    QVERIFY(table.open(QIODevice::ReadOnly));
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    // Records are numbered from 1, and all three products are written.
    QCOMPARE(reader.recordCount(), 3);
    // The language driver byte records the option: the OEM row is expected to carry the 850
    // driver, the ANSI row the Windows one.
    QCOMPARE(reader.languageDriver(), oem ? DBase::LanguageDriverOem850 : DBase::LanguageDriverWindows);
    const QList<DBase::Field> &f = reader.fields();
    DBaseRecord r;
    QVERIFY(reader.readRecord(1, &r).ok());
    QCOMPARE(r.fieldBytes(f[PRO::Description]).trimmed(), QByteArray("Widget, large"));
    // Numbers are right-aligned in a 12-byte field with two places, so 12.50 is written with seven
    // leading blanks.
    QCOMPARE(r.fieldBytes(f[PRO::Price]), QByteArray("       12.50"));
    QCOMPARE(r.fieldBytes(f[PRO::SizeFile]), QByteArray("        1234"));
    // Dates are written as yyyymmdd, eight bytes, from the day numbers set in initTestCase.
    QCOMPARE(r.fieldBytes(f[PRO::DateFile]), QByteArray("20240307"));
    QCOMPARE(r.fieldBytes(f[PRO::Date1]), QByteArray("20240308"));
    // SRPDate was never set, so it is written as eight blanks rather than a date.
    QCOMPARE(r.fieldBytes(f[PRO::SRPDate]), QByteArray("        "));
    QCOMPARE(r.fieldBytes(f[PRO::ExtendDesc]).trimmed(), oem ? QByteArray() : QByteArray("Says \"hi\""));
    QFile memo(ExportPass::memoTarget(j.target));
    QVERIFY(memo.open(QIODevice::ReadOnly));
    DBaseMemoReader memos(memo, reader.memoFormat());
    QVERIFY(memos.readHeader().ok());
    QByteArray text;
    // The memo field, the last one in the record, holds a block number into the memo file; -1
    // reads the whole memo, whose line break must come back unchanged.
    QVERIFY(memos.read(DBase::memoBlockNumber(r.fieldBytes(f.last())), -1, &text).ok());
    QCOMPARE(text, QByteArray("first memo\r\nline two"));
    QVERIFY(reader.readRecord(2, &r).ok());
    // A zero price still gets two places: "0" becomes "0.00" right-aligned in 12 bytes.
    QCOMPARE(r.fieldBytes(f[PRO::Price]), QByteArray("        0.00"));
    if (!oem)
        QCOMPARE(r.fieldBytes(f[PRO::ExtendDesc]).trimmed(), QByteArray("Caf\xe9 cr\xe8me"));
    // An empty memo is written as block 0, meaning no memo text.
    QCOMPARE(DBase::memoBlockNumber(r.fieldBytes(f.last())), 0);
}

void TestExportPass::commaValues_data()
{
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("dayType");
    QTest::addColumn<QString>("date");
    // Each row gives the quoting, header and date-format options with the first product's expected
    // date; an unknown date format is expected to write no date.
    QTest::newRow("quoted, header, us") << true << true << "mm/dd/yyyy"
                                        << "03/07/2024";
    QTest::newRow("bare, no header, dotted") << false << false << "dd.mm.yy"
                                             << "07.03.24";
    QTest::newRow("unknown date format") << true << true << "yyyy-mm-dd"
                                         << "";
}

// Python's csv module reads every line with the values whole, whatever the
// quoting option: a comma or quotation mark inside a value never shifts the
// columns.
void TestExportPass::commaValues()
{
    QFETCH(bool, quoted);
    QFETCH(bool, header);
    QFETCH(QString, dayType);
    QFETCH(QString, date);
    ExportJob j = job(ExportFile::Products, ExportFormat::Comma, QStringLiteral("values.BAS"));
    // Starts from nothing tagged, then tags six fields, so the export has exactly six columns in
    // this order.
    j.tags = QList<bool>(48, false);
    for (int f : {int(PRO::Description), int(PRO::Price), int(PRO::SizeFile), int(PRO::DateFile), int(PRO::ExtendDesc),
                  int(PRO::CU3)})
        j.tags[f] = true;
    j.tags[47] = true; // the memo is never a column
    j.quoted = quoted;
    j.header = header;
    j.dayType = dayType;
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));

    QList<QStringList> expected;
    if (header)
        expected << QStringList{"DESCRIPTION", "PRICE", "SIZEFILE", "DATEFILE", "EXTENDDESC", "CU3"};
    // The description's comma and quotation marks must come back whole from Python's reader,
    // whether or not the values were quoted.
    expected << QStringList{"Widget, large", "12.50", "1234", date, "Says \"hi\"", "Y"};
    // The second product is "Gadget" with zero price and size; its date is 40 days after the first
    // product's.
    expected << QStringList{"Gadget",
                            "0.00",
                            "0",
                            date.isEmpty() ? QString()
                                           : QString(date).replace(dayType == u"dd.mm.yy" ? "07.03" : "03/07",
                                                                   dayType == u"dd.mm.yy" ? "16.04" : "04/16"),
                            "Caf\u00e9 cr\u00e8me",
                            "Y"};
    // Read as cp1252, since a file that fits that code page is written in it.
    const QList<QStringList> rows = pythonCsv(j.target, QStringLiteral("cp1252"));
    // Only the header and the first two products are compared in full; the third product is
    // checked by the count below.
    QCOMPARE(rows.mid(0, expected.size()), expected);
    // One more row than expected: the third product, "Sprocket".
    QCOMPARE(rows.size(), expected.size() + 1);
}

void TestExportPass::targetKeptUnlessCompleted_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<ExportPass::Outcome>("outcome");
    // A cancel asked for from the progress callback, and a query that matches nothing, must both
    // leave the previous files; the last row matches one product and must replace them.
    QTest::newRow("dbase cancelled") << ExportFormat::DBase4 << "" << true << ExportPass::Outcome::Cancelled;
    QTest::newRow("dbase no records") << ExportFormat::DBase3 << "PRO:Description = 'none'" << false
                                      << ExportPass::Outcome::NoRecords;
    QTest::newRow("comma cancelled") << ExportFormat::Comma << "" << true << ExportPass::Outcome::Cancelled;
    QTest::newRow("comma no records") << ExportFormat::Comma << "PRO:Description = 'none'" << false
                                      << ExportPass::Outcome::NoRecords;
    QTest::newRow("dbase query") << ExportFormat::DBase3 << "PRO:Description = 'Gadget'" << false
                                 << ExportPass::Outcome::Completed;
}

// A cancelled run and one without records leave the previous target and its
// memo file byte for byte and no temporary file behind.
void TestExportPass::targetKeptUnlessCompleted()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, query);
    QFETCH(bool, cancel);
    QFETCH(ExportPass::Outcome, outcome);
    QTemporaryDir dir;
    // The name given here is replaced at once by a path in this slot's own temporary folder, where
    // only the previous files will sit.
    ExportJob j = job(ExportFile::Products, format, QStringLiteral("x"));
    j.target = dir.filePath(QStringLiteral("previous.dbf"));
    j.query = query;
    const QByteArray old("previous export\x1a"), oldMemo("previous memo");
    // The previous table and memo are written first, so their bytes can be compared after the pass
    // has given up.
    for (const auto &[path, bytes] : {std::pair{j.target, old}, std::pair{ExportPass::memoTarget(j.target), oldMemo}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    {
        ExportPass pass(j);
        QVERIFY(pass.create());
        // create() opens a temporary table that must be in the target's own folder, so the final
        // rename stays within one folder.
        QVERIFY(QFile::exists(pass.tableTempName()));
        QCOMPARE(QFileInfo(pass.tableTempName()).dir(), QFileInfo(j.target).dir());
        // The callback runs during the pass's progress; in the cancelled rows it asks the pass to
        // stop as soon as progress is reported.
        const auto result = pass.run([&](qint64, qint64) {
            if (cancel)
                pass.cancel();
        });
        // A cancel or an empty result is an outcome, not an error, so the result is still expected
        // to hold a value.
        QVERIFY2(result, qPrintable(result.error().text));
        QCOMPARE(*result, outcome);
        if (outcome == ExportPass::Outcome::Completed) {
            // Only a completed run is committed; the query selects "Gadget" alone, so the new
            // table has one record.
            QVERIFY(pass.commit());
            QCOMPARE(ogrSummary(j.target).count, 1);
            return;
        }
        // A run that did not complete is discarded, which must remove the temporary files.
        pass.discard();
    }
    // These checks run after the block has ended, so the pass is gone when the files are read.
    QCOMPARE(bytesOf(j.target), old);
    QCOMPARE(bytesOf(ExportPass::memoTarget(j.target)), oldMemo);
    // Exactly the previous table and memo remain: no temporary file was left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestExportPass::cutOffExportLeavesAWholePair_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<int>("killAt"); // the rename the export dies at; 0: its writes fail instead
    for (ExportFormat f : {ExportFormat::DBase3, ExportFormat::Comma}) {
        const char *name = f == ExportFormat::Comma ? "comma" : "dbase";
        // Killing at rename n stops the child just before or during that rename; row 0 makes the
        // writes fail through the file size limit instead.
        QTest::addRow("%s, writes fail part-way", name) << f << 0;
        // dBase: the journal, the table, the memo file; comma: the file.
        for (int n = 1; n <= (f == ExportFormat::Comma ? 1 : 3); ++n)
            QTest::addRow("%s, killed at rename %d", name, n) << f << n;
    }
}

// An export run in a child process that dies at one of its renames, or
// whose files may not grow as large as the export: once the next export
// has opened the same target, the old file and memo file stand as they
// were, or the new ones do, never one of each.
void TestExportPass::cutOffExportLeavesAWholePair()
{
    QFETCH(ExportFormat, format);
    QFETCH(int, killAt);
    QTemporaryDir dir, reference;
    ExportJob j = job(ExportFile::Products, format, QStringLiteral("x"));
    // Runs one whole export to `target` and maps each way it can end to an exit code: 0 committed,
    // 2 create failed, 3 a write failed while running, 4 any other error or a run that did not
    // complete, 5 commit failed.
    auto exportTo = [&](const QString &target) {
        ExportJob k = j;
        k.target = target;
        ExportPass pass(k);
        if (!pass.create())
            return 2;
        const Result<ExportPass::Outcome, ExportError> outcome = pass.run();
        if (!outcome)
            return outcome.error().kind == ExportError::Kind::WriteFailed ? 3 : 4;
        if (*outcome != ExportPass::Outcome::Completed)
            return 4;
        return pass.commit() ? 0 : 5;
    };
    // A clean export to another folder gives the bytes a completed replacement must leave; the
    // file name is the same as the real target's.
    const QString fresh = reference.filePath(QStringLiteral("EXPORT.DBF"));
    QCOMPARE(exportTo(fresh), 0);
    const bool dbase = format != ExportFormat::Comma;
    // For dBase the pair is the table and its memo; for comma output it is the single file.
    QByteArrayList news{bytesOf(fresh)};
    if (dbase)
        news << bytesOf(ExportPass::memoTarget(fresh));

    j.target = dir.filePath(QStringLiteral("EXPORT.DBF"));
    QStringList targets{j.target};
    if (dbase)
        targets << ExportPass::memoTarget(j.target);
    QByteArrayList olds;
    // Previous contents made up to differ from any export, so either outcome can be told apart.
    if (dbase)
        olds << QByteArray("old table\x1a") << QByteArray("old memo");
    else
        olds << QByteArray("old,text\r\n");
    for (int i = 0; i < targets.size(); ++i) {
        QFile f(targets.at(i));
        // The previous files must be written whole before the child starts, or the comparison
        // below means nothing.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(olds.at(i)) == olds.at(i).size());
    }
    const int result = runInChild(
        [&] {
            // The hook is installed inside the child only; it receives the number of each rename
            // and kills the process at the chosen one.
            FileReplacement::setRenameHook([killAt](int n) {
                if (n == killAt)
                    std::raise(SIGKILL);
            });
            return exportTo(j.target);
        },
        killAt == 0 ? rlim_t(news.first().size() - 1) : RLIM_INFINITY);
    // A failed write is found while writing (3) or when the buffered rest is
    // written out before the replacement (5).
    if (killAt == 0)
        QVERIFY2(result == 3 || result == 5, qPrintable(QString::number(result)));
    else
        QCOMPARE(result, -SIGKILL);

    // The pair must be whole once the next export has opened the same target, so a new pass is
    // created and discarded before the files are read.
    ExportPass next(j);
    QVERIFY(next.create());
    next.discard();
    QByteArrayList now;
    for (const QString &t : targets)
        now << bytesOf(t);
    // The files must all be the previous ones or all the new ones; on failure the message shows up
    // to 300 bytes of what was found.
    QVERIFY2(now == olds || now == news, qPrintable(QString::fromLatin1(now.join(" | ").left(300))));
    if (killAt == 0)
        QCOMPARE(now, olds);
}

// An output that cannot be made (its folder is missing) is reported with the
// format's title and the file the user asked for named, not the temporary
// file it is written through; nothing is written.
void TestExportPass::creationFailure()
{
    // The "missing" subfolder is never created, so create() cannot make the output.
    ExportJob j = job(ExportFile::Vendors, ExportFormat::DBase4, QStringLiteral("missing/x.dbf"));
    // The message must name the path the user asked for, in parentheses, not the temporary file.
    const QString named = QStringLiteral("(%1)").arg(j.target);
    ExportPass pass(j);
    const Result<void, ExportError> dbase = pass.create();
    QVERIFY(!dbase);
    QCOMPARE(dbase.title, QStringLiteral("Error Creating dBase IV file!"));
    QVERIFY2(dbase.text.contains(named), qPrintable(dbase.text));
    QVERIFY(dbase.text.endsWith(u"Please check the drive/path/filename for your destination file is correct."));
    // The same missing folder is tried again as comma output, which is reported with its own
    // title.
    j.format = ExportFormat::Comma;
    ExportPass comma(j);
    const Result<void, ExportError> ascii = comma.create();
    QVERIFY(!ascii);
    QCOMPARE(ascii.title, QStringLiteral("Error Creating ASCII file!"));
    QVERIFY2(ascii.text.contains(named), qPrintable(ascii.text));
}

QString TestExportPass::productsFile(const QString &name, const QList<QStringList> &rows)
{
    // Builds a products table at `name` in the data path, one product per row; it returns the
    // stored path, or an empty string if creating, opening or any insert failed, which callers
    // check.
    const QString stored = dataPath() + name;
    StoreTable products(&productsDef());
    if (!products.create(stored, QStringLiteral("Products")).ok()
        || !products.open(stored, QStringLiteral("Products")).ok())
        return QString();
    Record p(&productsDef());
    for (const QStringList &r : rows) {
        p.clear();
        p.setRowId(0);
        // value() gives an empty string for a missing column, so a row can list only a
        // description.
        p.setText(PRO::Description, r.value(0));
        p.setText(PRO::ExtendDesc, r.value(1));
        p.setMemo(r.value(2));
        if (!products.insert(p).ok())
            return QString();
    }
    return stored;
}

namespace {

// Text in several scripts, with curly quotes, a euro sign and an emoji outside the Basic
// Multilingual Plane; the slots below expect the single-byte code pages not to hold all of it.
const QString greek = QStringLiteral("\u03A9\u03BC\u03AD\u03B3\u03B1 \u0142\u015B \u20AC \u2019q\u2019 \U0001F600");
// Polish text with a dash and curly quotation marks, used both as a value and as a memo.
const QString polish = QStringLiteral("Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144 \u2013 "
                                      "\u201Ccudzys\u0142\u00F3w\u201D");

} // namespace

void TestExportPass::commaKeepsEveryCharacter_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("oem");
    // A non-empty value is the exact file expected in its code page; an empty one means the file
    // must be written as UTF-8.
    QTest::addColumn<QByteArray>("bytes"); // the file as written in its code page; empty: UTF-8
    QTest::newRow("Windows-1252 text, as ever")
        << QList<QStringList>{{"Caf\u00e9 cr\u00e8me", "\u201Cquoted\u201D \u2013 \u20AC5"}} << false
        << QByteArray("\"DESCRIPTION\",\"EXTENDDESC\"\r\n\"Caf\xE9 cr\xE8me\",\"\x93quoted\x94 \x96 \x80"
                      "5\"\r\n");
    QTest::newRow("OEM text, as ever") << QList<QStringList>{{"Caf\u00e9", "\u2592"}} << true
                                       << QByteArray("\"DESCRIPTION\",\"EXTENDDESC\"\r\n\"Caf\x82\",\"\xB1\"\r\n");
    // Text that no single-byte page holds must switch the file to UTF-8.
    QTest::newRow("Greek, Polish and an emoji") << QList<QStringList>{{greek, polish}} << false << QByteArray();
    QTest::newRow("OEM, the second record does not fit")
        << QList<QStringList>{{"Caf\u00e9", "plain"}, {greek, "\u20AC"}, {"last", "\u00e8"}} << true << QByteArray();
}

// A comma-delimited export keeps every character: in its code page, byte
// for byte as ever, while every value fits it; else as UTF-8 behind a
// byte-order mark, which Python's csv module reads back as stored.
void TestExportPass::commaKeepsEveryCharacter()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, oem);
    QFETCH(QByteArray, bytes);
    ExportJob j = job(ExportFile::Products, ExportFormat::Comma, QStringLiteral("characters.BAS"));
    j.source
        = productsFile(QStringLiteral("Characters%1").arg(QTest::currentDataTag()).remove(u' ').remove(u','), rows);
    QVERIFY(!j.source.isEmpty());
    j.tags = QList<bool>(48, false);
    // Only the two text fields are tagged, so each line has two columns; the memo is never a
    // column.
    j.tags[PRO::Description] = j.tags[PRO::ExtendDesc] = true;
    j.ansiToOem = oem;
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    // writesUtf8() must agree with the data row: true exactly when no code-page bytes are
    // expected.
    QCOMPARE(pass.writesUtf8(), bytes.isEmpty());
    if (!bytes.isEmpty()) {
        QCOMPARE(bytesOf(j.target), bytes);
        return;
    }
    // A UTF-8 file starts with the byte-order mark, followed directly by the quoted header.
    QVERIFY(bytesOf(j.target).startsWith("\xEF\xBB\xBF\"DESCRIPTION\""));
    QList<QStringList> expected{{"DESCRIPTION", "EXTENDDESC"}};
    for (const QStringList &r : rows)
        expected << r.mid(0, 2);
    // "utf-8-sig" makes Python drop the byte-order mark, so the values must come back exactly as
    // stored.
    QCOMPARE(pythonCsv(j.target, QStringLiteral("utf-8-sig")), expected);
}

void TestExportPass::dbaseCountsLostCharacters_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("oem");
    // Each row gives the bytes expected in the second record's description and memo for that
    // format and page.
    QTest::addColumn<QByteArray>("description"); // of the second record, trailing blanks dropped
    QTest::addColumn<QByteArray>("memo");
    QTest::newRow("dBase IV, ANSI") << ExportFormat::DBase4 << false << QByteArray("????? ?? \x80 \x92q\x92 ?")
                                    << QByteArray("Za?\xF3?? g??l? ja?? \x96 \x93"
                                                  "cudzys?\xF3w\x94");
    QTest::newRow("dBase III, OEM") << ExportFormat::DBase3 << true << QByteArray("????? ?? ? ?q? ?")
                                    << QByteArray("Za?\xA2?? g??l? ja?? ? ?cudzys?\xA2w?");
}

// A dBase file cannot hold such characters: each is written as one "?" (an
// emoji too), and the pass counts the values and records that lost some
// and names the first such record.
void TestExportPass::dbaseCountsLostCharacters()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, oem);
    ExportJob j = job(ExportFile::Products, format, QStringLiteral("characters.DBF"));
    j.source = productsFile(QStringLiteral("Lost%1").arg(int(format)),
                            {{"Plain", "text", "memo"}, {greek, polish, polish}, {"Smile \U0001F600", "", ""}});
    QVERIFY(!j.source.isEmpty());
    j.ansiToOem = oem;
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    // Three values in record 2 and one in record 3 lose characters, so 4 values in 2 records, the
    // first being record 2 named by its description.
    QCOMPARE(pass.losses().values, 4);
    QCOMPARE(pass.losses().records, 2);
    QCOMPARE(pass.losses().firstRecord, 2);
    QCOMPARE(pass.losses().firstName, greek);

    QFile table(j.target);
    QVERIFY(table.open(QIODevice::ReadOnly));
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    const QList<DBase::Field> &f = reader.fields();
    DBaseRecord r;
    QVERIFY(reader.readRecord(2, &r).ok());
    QTEST(r.fieldBytes(f[PRO::Description]).trimmed(), "description");
    QFile memo(ExportPass::memoTarget(j.target));
    QVERIFY(memo.open(QIODevice::ReadOnly));
    DBaseMemoReader memos(memo, reader.memoFormat());
    QVERIFY(memos.readHeader().ok());
    QByteArray text;
    QVERIFY(memos.read(DBase::memoBlockNumber(r.fieldBytes(f.last())), -1, &text).ok());
    QTEST(text, "memo");
    QVERIFY(reader.readRecord(3, &r).ok());
    // The emoji, a single character of two UTF-16 units, is written as one "?".
    QCOMPARE(r.fieldBytes(f[PRO::Description]).trimmed(), QByteArray("Smile ?"));
}

void TestExportPass::twoDigitYearsCounted_data()
{
    QTest::addColumn<QString>("dayType");
    // Dates expected to read back in another century under the two-digit format.
    QTest::addColumn<int>("dates");              // that read back in another century
    QTest::addColumn<QByteArrayList>("written"); // among the old lamp's columns
    // The old lamp's 1850 and 2150 dates are both written with "50" as the year, as the table
    // below expects.
    QTest::newRow("mm/dd/yy") << "mm/dd/yy" << 3 << QByteArrayList{"\"03/15/50\",", "\"12/31/50\","};
    QTest::newRow("dd.mm.yy") << "dd.mm.yy" << 3 << QByteArrayList{"\"15.03.50\",", "\"31.12.50\","};
    QTest::newRow("mm/dd/yyyy") << "mm/dd/yyyy" << 0 << QByteArrayList{"\"03/15/1850\",", "\"12/31/2150\","};
}

// A two-digit-year date format writes a date of 1850 or 2150 as one that
// the picture reader takes for 1950: the pass counts such dates and records
// and keeps the first; a four-digit year loses nothing.
void TestExportPass::twoDigitYearsCounted()
{
    QFETCH(QString, dayType);
    QFETCH(int, dates);
    // The table is built once and reused by the later data rows, which rerun this slot with the
    // same data path.
    const QString stored = dataPath() + QStringLiteral("Centuries");
    if (!QFileInfo::exists(stored + QStringLiteral(".tps"))) {
        StoreTable products(&productsDef());
        QVERIFY(products.create(stored, QStringLiteral("Products")).ok());
        QVERIFY(products.open(stored, QStringLiteral("Products")).ok());
        Record p(&productsDef());
        // Desk loses nothing; the old lamp's two dates and the clock's 1850 second date make three
        // lost dates in records 2 and 3, while the clock's 1999 date reads back in its own
        // century.
        for (const auto &[name, first, second] : {std::tuple{"Desk", QDate(2024, 3, 7), QDate()},
                                                  {"Old lamp", QDate(1850, 3, 15), QDate(2150, 12, 31)},
                                                  {"Clock", QDate(1999, 12, 31), QDate(1850, 1, 1)}}) {
            p.clear();
            p.setRowId(0);
            p.setText(PRO::Description, QString::fromLatin1(name));
            p.setNumber(PRO::Date1, DayNumber::fromQDate(first));
            // An invalid QDate is stored as day 0, meaning no date.
            p.setNumber(PRO::Date2, second.isValid() ? DayNumber::fromQDate(second) : 0);
            QVERIFY(products.insert(p).ok());
        }
    }
    ExportJob j = job(ExportFile::Products, ExportFormat::Comma, QStringLiteral("centuries.BAS"));
    j.source = stored;
    j.dayType = dayType;
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    const ValueLoss &loss = pass.dateLosses();
    QCOMPARE(loss.values, dates);
    // With losses, records 2 and 3 are counted and record 2, the old lamp, is the first; a
    // four-digit year leaves every count at zero.
    QCOMPARE(loss.records, dates ? 2 : 0);
    QCOMPARE(loss.firstRecord, dates ? 2 : 0);
    QCOMPARE(loss.firstName, dates ? QStringLiteral("Old lamp") : QString());
    QCOMPARE(loss.firstDay, dates ? DayNumber::fromQDate(QDate(1850, 3, 15)) : 0);
    QFETCH(QByteArrayList, written);
    const QByteArray lamp = bytesOf(j.target).split('\n').value(2);
    for (const QByteArray &date : written)
        QVERIFY2(lamp.contains(date), lamp.constData());
}

void TestExportPass::datesOutsideTheCalendarCounted_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("dayType");
    // The bytes the first record's date is expected as, in each format.
    QTest::addColumn<QByteArray>("firstDay"); // 1 January 1801 as written
    // dBase formats write yyyymmdd whatever the date format, so it is left empty there.
    QTest::newRow("dBase III") << ExportFormat::DBase3 << "" << QByteArray("18010101");
    QTest::newRow("dBase IV") << ExportFormat::DBase4 << "" << QByteArray("18010101");
    QTest::newRow("mm/dd/yyyy") << ExportFormat::Comma << "mm/dd/yyyy" << QByteArray("\"01/01/1801\"");
    QTest::newRow("dd.mm.yy") << ExportFormat::Comma << "dd.mm.yy" << QByteArray("\"01.01.01\"");
}

// Day numbers 1 to 3 (29 to 31 December 1800, which the sqlite3 shell can
// store) and those beyond 31 December 9999 are no date the program writes:
// each is written as no date, and the pass counts them and names the first,
// as it does for other values it cannot write. 1 January 1801 is written.
void TestExportPass::datesOutsideTheCalendarCounted()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, dayType);
    QFETCH(QByteArray, firstDay);
    // Built once in the shared data path and reused by the later data rows.
    const QString stored = dataPath() + QStringLiteral("Earliest");
    if (!QFileInfo::exists(stored + QStringLiteral(".tps"))) {
        StoreTable products(&productsDef());
        QVERIFY(products.create(stored, QStringLiteral("Products")).ok());
        QVERIFY(products.open(stored, QStringLiteral("Products")).ok());
        Record p(&productsDef());
        // "First day" holds the first day the program writes; "Before" holds days 1 and 3; "Plain"
        // holds no dates; "Beyond" holds one day past the last and day 2. Day 0 is no date and is
        // not counted.
        for (const auto &[name, date1, date3] : {std::tuple{"First day", DayNumber::First, 0},
                                                 {"Before", 1, 3},
                                                 {"Plain", 0, 0},
                                                 {"Beyond", DayNumber::Last + 1, 2}}) {
            p.clear();
            p.setRowId(0);
            p.setText(PRO::Description, QString::fromLatin1(name));
            p.setNumber(PRO::Date1, date1);
            p.setNumber(PRO::Date3, date3);
            QVERIFY(products.insert(p).ok());
        }
    }
    ExportJob j = job(ExportFile::Products, format, QStringLiteral("earliest.%1").arg(int(format)));
    j.source = stored;
    j.dayType = dayType;
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    const ValueLoss &dates = pass.unwrittenDates();
    // "Before" and "Beyond" each hold two unwritable days: 4 values in 2 records, the first being
    // record 2 with day 1.
    QCOMPARE(dates.values, 4);
    QCOMPARE(dates.records, 2);
    QCOMPARE(dates.firstRecord, 2);
    QCOMPARE(dates.firstName, QStringLiteral("Before"));
    QCOMPARE(dates.firstDay, 1);
    // Records with unwritable dates are still written; only those dates are left blank, so all
    // four records appear.
    QCOMPARE(pass.written(), 4);
    if (format == ExportFormat::Comma) {
        const QList<QByteArray> lines = bytesOf(j.target).split('\n');
        QVERIFY2(lines.value(1).contains(firstDay), lines.value(1).constData());
        // The "Before" record must hold no 1800 date at all.
        QVERIFY2(!lines.value(2).contains("1800"), lines.value(2).constData());
        return;
    }
    QFile table(j.target);
    QVERIFY(table.open(QIODevice::ReadOnly));
    DBaseReader reader(table);
    QVERIFY(reader.readStructure().ok());
    const QList<DBase::Field> &f = reader.fields();
    DBaseRecord r;
    QVERIFY(reader.readRecord(1, &r).ok());
    QCOMPARE(r.fieldBytes(f[PRO::Date1]), firstDay);
    QVERIFY(reader.readRecord(2, &r).ok());
    // In dBase a date that cannot be written is eight blanks, the same as no date.
    QCOMPARE(r.fieldBytes(f[PRO::Date1]), QByteArray(8, ' '));
    QCOMPARE(r.fieldBytes(f[PRO::Date3]), QByteArray(8, ' '));
}

void TestExportPass::oldCodePageFileNamesTheNewPage_data()
{
    // A file name here is created beforehand with a page number that differs from both exports'.
    QTest::addColumn<QString>("oldName"); // the code-page file there before; empty: none
    QTest::addColumn<bool>("oem");
    QTest::addColumn<QByteArray>("written"); // what it holds after the export; empty: none
    QTest::newRow("none there: none written") << QString() << false << QByteArray();
    QTest::newRow("an earlier export's, ANSI") << "EXPORT.CPG" << false << QByteArray("1252");
    QTest::newRow("another program's in lower case, OEM") << "EXPORT.cpg" << true << QByteArray("850");
}

// A table whose language driver every reader knows needs no code-page file,
// and the export writes it byte for byte as ever; but one left beside it by
// an earlier export in another page (or by another program) would make
// readers take the new table for that page: it is written again, with the
// table, naming the new table's page.
void TestExportPass::oldCodePageFileNamesTheNewPage()
{
    QFETCH(QString, oldName);
    QFETCH(bool, oem);
    QFETCH(QByteArray, written);
    QTemporaryDir dir, plain;
    ExportJob j = job(ExportFile::Products, ExportFormat::DBase4, QStringLiteral("x"));
    j.ansiToOem = oem;
    j.target = plain.filePath(QStringLiteral("EXPORT.DBF"));
    // A first export into an empty folder gives the reference table bytes and shows that no
    // code-page file is written when none was there.
    ExportPass first(j);
    QVERIFY(exportThrough(first));
    const QByteArray table = bytesOf(j.target);
    // Only the table and the memo file: no code-page file.
    QCOMPARE(QDir(plain.path()).entryList(QDir::Files).size(), 2);

    j.target = dir.filePath(QStringLiteral("EXPORT.DBF"));
    if (!oldName.isEmpty()) {
        QFile old(dir.filePath(oldName));
        // The earlier code-page file names a page that neither export uses.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("1256") == 4);
    }
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    // The table itself is byte for byte the same whether or not a code-page file was there.
    QCOMPARE(bytesOf(j.target), table);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), written.isEmpty() ? 2 : 3);
    if (!written.isEmpty()) {
        // codePageTarget must find the existing file whatever its case, so the lower-case ".cpg"
        // is rewritten rather than a second file being added.
        QCOMPARE(ExportPass::codePageTarget(j.target), dir.filePath(oldName));
        // The rewritten file names the new table's page: "1252" for ANSI, "850" for OEM.
        QCOMPARE(bytesOf(dir.filePath(oldName)), written);
    }
}

void TestExportPass::unreadableRecordsPassedOver_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("dBase III") << ExportFormat::DBase3;
    QTest::newRow("dBase IV") << ExportFormat::DBase4;
    QTest::newRow("comma delimited") << ExportFormat::Comma;
}

// A product whose price was typed in the sqlite3 shell with a decimal comma
// cannot be read: the pass goes on past it, the export holds every other
// product as outside readers see it, and the pass names the one it left
// out as a list does.
void TestExportPass::unreadableRecordsPassedOver()
{
    QFETCH(ExportFormat, format);
    // The ".dbf" name is used for all three formats; only the format decides what is written.
    ExportJob j = job(ExportFile::Products, format, QStringLiteral("unreadable.dbf"));
    j.source = dataPath() + QStringLiteral("Unreadable");
    // The table is built once and reused by the later data rows.
    if (!QFileInfo::exists(j.source + QStringLiteral(".tps"))) {
        // productsFile must return exactly the path this job reads from, or the update below would
        // change another table.
        QCOMPARE(productsFile(QStringLiteral("Unreadable"), {{"Apple"}, {"Pear"}, {"Plum"}}), j.source);
        SqliteDb db;
        // StoreTable::resolvedPath gives the SQLite file behind the stored name, opened directly
        // here to bypass the record checks.
        QCOMPARE(db.open(StoreTable::resolvedPath(j.source), false), SQLITE_OK);
        // Stores the text "12,50" in Pear's price, a value with a decimal comma that cannot be
        // read as a number of two places.
        QCOMPARE(db.exec("UPDATE Products SET Price = '12,50' WHERE Description = 'Pear'"), SQLITE_OK);
    }
    ExportPass pass(j);
    const Result<void, ExportError> exported = exportThrough(pass);
    QVERIFY2(exported, qPrintable(exported.text));
    // Apple and Plum are written; Pear, record 2, is passed over and the export still completes.
    QCOMPARE(pass.written(), 2);
    QCOMPARE(pass.unreadable().count(), 1);
    // The message names the record, the field, the stored text and the places the field expects.
    QCOMPARE(pass.unreadable().error().message(),
             QStringLiteral("File System Error (record 2 not readable: Price holds '12,50', which is no number of 2 "
                            "places)"));
    if (format == ExportFormat::Comma) {
        const QList<QStringList> rows = pythonCsv(j.target, QStringLiteral("cp1252"));
        // The header plus the two readable products, in their original order.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).first(), QStringLiteral("Apple"));
        QCOMPARE(rows.at(2).first(), QStringLiteral("Plum"));
    } else {
        // ogrinfo counts only the two records written.
        QCOMPARE(ogrSummary(j.target).count, 2);
    }
}

// Builds a main() with a QCoreApplication, so the slots run without a GUI; the moc file included
// below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestExportPass)
#include "tst_exportpass.moc"
