#include "dialogscript.h"
#include "portdesk/core/workfile.h"
#include "portdesk/import/importrun.h"
#include "runtime/csvfile.h"
#include "runtime/daynumber.h"
#include "runtime/storetable.h"
#include "support_importrecords.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <sqlite3.h>

Q_DECLARE_METATYPE(ImportTarget)
Q_DECLARE_METATYPE(QStringConverter::Encoding)

using Links = QList<QPair<int, int>>;         // source column, destination row
using Overrides = QList<QPair<int, QString>>; // destination row, override text

// The import run without its windows: CSV fixtures converted into each
// destination file and read back.
class TestImportRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_errors.answerUnscripted(MessageAnswer::Ok); }
    void init();
    void cleanup();
    void fieldSetsAndMap();
    void optionsInIni();
    void productsFromAwkwardCsv();
    void datesInEachFormat_data();
    void datesInEachFormat();
    void vendorsArePrimedEveryRecord();
    void customersWithOemTextAndMemo();
    void duplicates_data();
    void duplicates();
    void skipFirstAndMaximum_data();
    void skipFirstAndMaximum();
    void cancelKeepsCommittedBatches();
    void failedLastCommitIsReported();
    void duplicatesThatCannotBeListedStopTheRun();
    void pythonCsvImportsTheSameValues_data();
    void pythonCsvImportsTheSameValues();
    void runsBesideAnOpenFileObject();
    void unreadableSourceStopsTheRun_data();
    void unreadableSourceStopsTheRun();
    void utf16SourceKeepsItsText_data();
    void utf16SourceKeepsItsText();
    void fileUtf8InPartIsTold_data();
    void fileUtf8InPartIsTold();
    void recordsNoBrowseListsAreSkipped_data();
    void recordsNoBrowseListsAreSkipped();
    void valuesNotStoredAreTold_data();
    void valuesNotStoredAreTold();
    void valuesNotStoredAreQuotedAsConverted();

private:
    QString file(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A job over `csv` with each (column, row) linked.
    ImportJob job(ImportTarget t, const QString &csv, const QList<QPair<int, int>> &links)
    {
        ImportJob j;
        j.dest = &importDestination(t);
        j.sourcePath = file(csv);
        j.destinationName = j.dest->storedName();
        j.duplicatesPath = file(QStringLiteral("DUPES.TXT"));
        j.rows = BuildDestFields(*j.dest);
        for (const auto &[column, row] : links)
            j.rows[row - 1].linkedSeq = column;
        j.primed = j.dest->access()->newRecord();
        return j;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    DialogScript m_errors; // the stock messages shown, answered OK
};

void TestImportRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setStartupFolder(m_dir->path());
    setDataPath(m_dir->path() + u'/');
    SetDataFileNames();
    DictionaryInit();
    WorkFileInit();
    for (ImportTarget t : {ImportTarget::Products, ImportTarget::Vendors, ImportTarget::Customers}) {
        const ImportDestination &d = importDestination(t);
        QVERIFY(StoreTable(d.def).create(d.storedName(), d.def->label).ok());
    }
}

void TestImportRun::cleanup()
{
    WorkFileKill();
    DictionaryKill();
}

void TestImportRun::fieldSetsAndMap()
{
    const auto products = BuildDestFields(importDestination(ImportTarget::Products));
    QCOMPARE(products.size(), 48);
    QCOMPARE(products.at(0).desc, QStringLiteral("DESCRIPTION"));
    QCOMPARE(products.at(14).desc, QStringLiteral("DATEFILE"));
    QCOMPARE(products.at(47).desc, QStringLiteral("MEMO"));
    QCOMPARE(importDestination(ImportTarget::Products).fields.at(24).cls, FieldClass::Date);   // SRPDATE
    QCOMPARE(importDestination(ImportTarget::Products).fields.at(13).cls, FieldClass::Number); // SIZEFILE
    const auto vendors = BuildDestFields(importDestination(ImportTarget::Vendors));
    QCOMPARE(vendors.size(), 31);
    QCOMPARE(vendors.at(12).desc, QStringLiteral("VENDDATE"));
    QCOMPARE(vendors.at(30).desc, QStringLiteral("MEMO"));
    const auto customers = BuildDestFields(importDestination(ImportTarget::Customers));
    QCOMPARE(customers.size(), 29);
    QCOMPARE(customers.at(12).desc, QStringLiteral("CUSTDATE"));

    // The override wins over a link; of two rows naming a column the later one gets it.
    auto rows = products;
    rows[0].linkedSeq = 2;
    rows[3].linkedSeq = 2;
    rows[4].linkedSeq = 5;
    rows[4].override = QStringLiteral("1");
    const ImportMap map = BuildImportMap(rows);
    QVERIFY(map.anyLinked);
    QCOMPARE(map.columnMap.value(2), 4);
    QCOMPARE(map.columnMap.value(5), 0);
    QCOMPARE(map.overrideRows, QList<int>{5});
    rows = products;
    rows[1].override = QStringLiteral("x");
    QVERIFY(!BuildImportMap(rows).anyLinked);
}

void TestImportRun::optionsInIni()
{
    IniFile ini(importOptionsPath());
    QCOMPARE(QFileInfo(ini.path()).fileName(), QStringLiteral("DORVA.INI"));
    ImportOptions o = ImportOptions::load(ini);
    QVERIFY(!o.oemToAnsi && o.quotes && !o.skipFirst && !o.checkDupes && o.dupeFile);
    QCOMPARE(o.dayType, QStringLiteral("mm/dd/yy"));
    QCOMPARE(o.dupeAction, 1);
    QCOMPARE(o.dupeFileName, QStringLiteral("DUPES.TXT"));
    o.oemToAnsi = true;
    o.dayType = QStringLiteral("dd.mm.yyyy");
    o.dupeAction = 2;
    o.dupeFileName = QStringLiteral("D2.TXT");
    QVERIFY(o.save(ini));
    QCOMPARE(ini.keys(u"IMPORTER"), (QStringList{"DORVA_OEMtoANSI", "Glo_commas", "Glo_daytype", "Glo_skiprec",
                                                 "Glo_usercheckdupes", "Glo_dupefile", "Glo_dupefilename"}));
    const ImportOptions back = ImportOptions::load(ini);
    QVERIFY(back.oemToAnsi);
    QCOMPARE(back.dayType, QStringLiteral("dd.mm.yyyy"));
    QCOMPARE(back.dupeAction, 1); // the action is not kept
    QCOMPARE(back.dupeFileName, QStringLiteral("D2.TXT"));
}

// Quotes, commas and line breaks inside values, blank lines, more columns
// than are linked, a blank column, text longer than 50 characters, override
// texts on a text, a number and a column that is also linked.
void TestImportRun::productsFromAwkwardCsv()
{
    const QByteArray longLink(110, 'L');
    const QByteArray longMemo = QByteArray(1500, 'm') + "END";
    write("p.csv", "\"Widget, large\",12.5,\"Line one\r\nline two\",x,y,z,\"" + longLink + "\",\"" + longMemo
                       + "\"\r\n\r\n\r\n"
                         "\"Say \"\"hi\"\"\",,cat,1,2,3,,\r\n"
                         "Plain,abc,,,,,,,extra,extra2\r\n");
    ImportJob j = job(ImportTarget::Products, "p.csv", {{1, 1}, {2, 2}, {3, 19}, {7, 8}, {8, 48}});
    j.rows[20].override = QStringLiteral("Yes");  // TAX: first letter
    j.rows[4].override = QStringLiteral("9.999"); // COST: rounded to places
    const ImportOutcome out = runToEnd(j);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(out.processed, 3);
    QCOMPARE(out.inserted, 3);
    const auto recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 3);
    QCOMPARE(recs[0].text(PRO::Description), QStringLiteral("Widget, large"));
    QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("12.50"));
    QCOMPARE(recs[0].text(PRO::ExtendDesc), QStringLiteral("Line one\r\nline two"));
    QCOMPARE(recs[0].text(PRO::ILink), QString::fromLatin1(longLink.left(110)));
    QCOMPARE(recs[0].memo(), QString::fromLatin1(longMemo));
    QCOMPARE(recs[0].text(PRO::Tax), QStringLiteral("Y"));
    QCOMPARE(recs[0].text(PRO::Cost), QStringLiteral("10.00"));
    QCOMPARE(recs[1].text(PRO::Description), QStringLiteral("Say \"hi\""));
    QCOMPARE(recs[1].text(PRO::Price), QStringLiteral("0.00")); // blank column: left as cleared
    QCOMPARE(recs[1].memo(), QString());                        // no memo carried over
    QCOMPARE(recs[2].text(PRO::Price), QStringLiteral("0.00")); // not a number
    QCOMPARE(recs[2].text(PRO::Description), QStringLiteral("Plain"));
}

void TestImportRun::datesInEachFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::newRow("mm/dd/yy") << "mm/dd/yy"
                              << "12/25/99" << true;
    QTest::newRow("mm/dd/yyyy") << "mm/dd/yyyy"
                                << "12/25/1999" << true;
    QTest::newRow("dd/mm/yy") << "dd/mm/yy"
                              << "25/12/99" << true;
    QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy"
                                << "25/12/1999" << true;
    QTest::newRow("dd.mm.yy") << "dd.mm.yy"
                              << "25.12.99" << true;
    QTest::newRow("dd.mm.yyyy") << "dd.mm.yyyy"
                                << "25.12.1999" << true;
    QTest::newRow("not one of the six") << "yyyy-mm-dd"
                                        << "1999-12-25" << false;
}

// A column and an override text on the day-number and DATE fields.
void TestImportRun::datesInEachFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(bool, read);
    write("d.csv", ("Thing," + text + "," + text + "\r\n").toLatin1());
    ImportJob j = job(ImportTarget::Products, "d.csv", {{1, 1}, {2, 27}, {3, 15}});
    j.rows[42].override = text; // DATE3
    j.options.dayType = format;
    QCOMPARE(runToEnd(j).inserted, 1);
    const Record r = storedRecords(ImportTarget::Products).value(0);
    const qint64 want = read ? DayNumber::dateNumber(12, 25, 1999) : 0;
    QCOMPARE(r.number(PRO::Date1), want);
    QCOMPARE(r.number(PRO::DateFile), want);
    QCOMPARE(r.number(PRO::Date3), want);
    QCOMPARE(r.text(PRO::Description), QStringLiteral("Thing"));
}

// Every imported vendor gets the "." primes, not only the first.
void TestImportRun::vendorsArePrimedEveryRecord()
{
    write("v.csv", "Acme,Smith\r\nBeta,\r\nGamma,Jones\r\n");
    const auto recs = [&] {
        runToEnd(job(ImportTarget::Vendors, "v.csv", {{1, 1}, {2, 3}}));
        return storedRecords(ImportTarget::Vendors);
    }();
    QCOMPARE(recs.size(), 3);
    for (const Record &r : recs) {
        QCOMPARE(r.text(VEN::PrimaryID), QStringLiteral("."));
        QCOMPARE(r.text(VEN::FirstName), QStringLiteral("."));
        QCOMPARE(r.text(VEN::MI), QStringLiteral("."));
    }
    QCOMPARE(recs[0].text(VEN::LastName), QStringLiteral("Smith"));
    QCOMPARE(recs[1].text(VEN::LastName), QStringLiteral("."));
}

// OEM bytes (code page 850) in a text column and in the memo, with the
// conversion on: both read as the letters they stand for; without it the
// bytes are taken as ANSI.
void TestImportRun::customersWithOemTextAndMemo()
{
    write("c.csv", "M\x81ller GmbH,Caf\x82 cr\x8a"
                   "me\r\n");
    ImportJob j = job(ImportTarget::Customers, "c.csv", {{1, 1}, {2, 29}});
    j.options.oemToAnsi = true;
    QCOMPARE(runToEnd(j).inserted, 1);
    auto r = storedRecords(ImportTarget::Customers).value(0);
    QCOMPARE(r.text(CUS::Company), QStringLiteral("Müller GmbH"));
    QCOMPARE(r.memo(), QStringLiteral("Café crème"));
    QCOMPARE(r.text(CUS::LastName), QStringLiteral("."));

    // A UTF-8 source keeps its letters with the conversion on.
    write("u.csv", "Caf\xc3\xa9 M\xc3\xbcller,cr\xc3\xa8me\r\n");
    ImportJob u = job(ImportTarget::Customers, "u.csv", {{1, 1}, {2, 29}});
    u.options.oemToAnsi = true;
    QCOMPARE(runToEnd(u).inserted, 1);
    bool found = false;
    for (const Record &rec : storedRecords(ImportTarget::Customers)) {
        if (rec.text(CUS::Company) == QStringLiteral("Café Müller")) {
            found = true;
            QCOMPARE(rec.memo(), QStringLiteral("crème"));
        }
    }
    QVERIFY(found);
}

void TestImportRun::duplicates_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("keepFile");
    QTest::addColumn<bool>("oem");
    QTest::newRow("add, listed") << 1 << true << false;
    QTest::newRow("ignore, listed") << 2 << true << false;
    QTest::newRow("ignore, not listed") << 2 << false << false;
    QTest::newRow("add, name converted before the lookup") << 1 << true << true;
}

// An existing "Widget" and two imported names that match it without regard
// to case; one that does not match; a blank name is never a duplicate.
void TestImportRun::duplicates()
{
    QFETCH(int, action);
    QFETCH(bool, keepFile);
    QFETCH(bool, oem);
    {
        StoreTable t(&productsDef());
        QVERIFY(t.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
        Record r(&productsDef());
        r.setText(PRO::Description, u"Widget");
        QVERIFY(t.insert(r).ok());
        r = Record(&productsDef());
        r.setText(PRO::Description, u"Gr\u00FCn");
        QVERIFY(t.insert(r).ok());
    }
    write("dup.csv", "WIDGET,12.5\r\nOther,1\r\n,2\r\nwidget,3\r\nGr\x81n,4\r\n");
    write("DUPES.TXT", "old contents\r\n");
    ImportJob j = job(ImportTarget::Products, "dup.csv", {{1, 1}, {2, 2}});
    j.options.checkDupes = true;
    j.options.dupeAction = action;
    j.options.dupeFile = keepFile;
    j.options.oemToAnsi = oem;
    const ImportOutcome out = runToEnd(j);
    const int dupes = oem ? 3 : 2; // "Grün" read as OEM is a duplicate once converted
    QCOMPARE(out.duplicates, dupes);
    QCOMPARE(out.processed, 5);
    QCOMPARE(out.unlisted, 1); // the blank name: neither looked up nor stored
    QCOMPARE(out.inserted, action == 1 ? 4 : 4 - dupes);
    QCOMPARE(storedRecords(ImportTarget::Products).size(), 2 + int(out.inserted));

    QFile f(file("DUPES.TXT"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!keepFile) {
        QCOMPARE(lines.first(), QStringLiteral("old contents"));
        return;
    }
    QCOMPARE(lines.size(), 4 + dupes * 48 + 1); // the last line end leaves an empty part
    QVERIFY(lines[0].startsWith(QStringLiteral("Duplicates found on ")));
    QVERIFY(lines[0].contains(QStringLiteral(" at: ")));
    QCOMPARE(lines[1],
             QStringLiteral("Importing from ") + file("dup.csv").toUpper() + QStringLiteral(" into PRODUCTS"));
    QCOMPARE(lines[2], QStringLiteral("Comma Separated ASCII Import"));
    QCOMPARE(lines[3], QString(45, u'='));
    QCOMPARE(lines[4], QStringLiteral("WIDGET"));
    QCOMPARE(lines[5], QStringLiteral("12.50"));
    QCOMPARE(lines[4 + 47], QString(45, u'='));
    QCOMPARE(lines[4 + 48], QStringLiteral("widget"));
    QCOMPARE(lines.count(QString(45, u'=')), dupes + 1); // one header
}

void TestImportRun::skipFirstAndMaximum_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"};
    QTest::newRow("all") << false << 0 << all;
    QTest::newRow("maximum 3") << false << 3 << QStringList{"r1", "r2", "r3"};
    QTest::newRow("skip and maximum 3") << true << 3 << QStringList{"r2", "r3", "r4"};
    QTest::newRow("negative maximum") << false << -1 << all;
}

void TestImportRun::skipFirstAndMaximum()
{
    QFETCH(bool, skip);
    QFETCH(int, max);
    QFETCH(QStringList, names);
    QByteArray csv;
    for (int i = 1; i <= 10; ++i)
        csv += "r" + QByteArray::number(i) + "\n";
    write("ten.csv", csv);
    ImportJob j = job(ImportTarget::Products, "ten.csv", {{1, 1}});
    j.options.skipFirst = skip;
    j.options.maxRecords = max;
    j.batchSize = 4;
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.skippedFirst, skip);
    QStringList got;
    for (const Record &r : storedRecords(ImportTarget::Products))
        got << r.text(PRO::Description);
    QCOMPARE(got, names);
}

// Cancel during the second batch: the run stops after it, keeping both
// committed batches, and says how many records they hold.
void TestImportRun::cancelKeepsCommittedBatches()
{
    QByteArray csv;
    for (int i = 1; i <= 20; ++i)
        csv += "r" + QByteArray::number(i) + "\n";
    write("twenty.csv", csv);
    ImportJob j = job(ImportTarget::Products, "twenty.csv", {{1, 1}});
    j.batchSize = 3;
    j.batchMs = std::numeric_limits<int>::max(); // the batches end by their count alone
    std::atomic_bool cancel = false;
    QList<qint64> reported;
    const ImportOutcome out = runImport(
        j,
        [&](qint64 n) {
            reported << n;
            if (n == 3)
                cancel = true;
        },
        cancel);
    QVERIFY(out.cancelled);
    QCOMPARE(reported, (QList<qint64>{3}));
    QCOMPARE(out.inserted, 3);
    QCOMPARE(storedRecords(ImportTarget::Products).size(), 3);
}

// The last batch cannot commit (another program reads the file meanwhile):
// the run ends with the error and counts only what the file holds.
void TestImportRun::failedLastCommitIsReported()
{
    write("five.csv", "r1\nr2\nr3\nr4\nr5\n");
    ImportJob j = job(ImportTarget::Products, "five.csv", {{1, 1}});
    j.batchSize = 2;
    sqlite3 *reader = nullptr;
    std::atomic_bool cancel = false;
    const QString path = StoreTable::resolvedPath(j.destinationName);
    const ImportOutcome out = runImport(
        j,
        [&](qint64 n) {
            if (n == 4 && !reader && sqlite3_open(path.toUtf8().constData(), &reader) == SQLITE_OK) {
                sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr);
                sqlite3_exec(reader, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            }
        },
        cancel);
    QVERIFY(reader);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    QCOMPARE(out.error.code, int(StoreCode::FileLocked));
    QVERIFY(!out.errorText.isEmpty());
    QCOMPARE(out.processed, 4);
    QCOMPARE(out.inserted, 4);
    QCOMPARE(storedRecords(ImportTarget::Products).size(), 4);
}

// A duplicate that is not imported must reach the duplicates file; when the
// file refuses it (a full disk), the run stops with an error and the batch
// that held it is not stored.
void TestImportRun::duplicatesThatCannotBeListedStopTheRun()
{
    {
        StoreTable t(&productsDef());
        QVERIFY(t.open(Glo_productsfile.get(), QStringLiteral("Products")).ok());
        Record r(&productsDef());
        r.setText(PRO::Description, u"Widget");
        QVERIFY(t.insert(r).ok());
    }
    write("dup.csv", "Other,abc\r\nWIDGET,2\r\n");
    ImportJob j = job(ImportTarget::Products, "dup.csv", {{1, 1}, {2, 2}});
    j.duplicatesPath = QStringLiteral("/dev/full");
    j.options.checkDupes = true;
    j.options.dupeAction = 2; // not imported, only listed
    j.options.dupeFile = true;
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.error.code, int(StoreCode::FileSystemError));
    QVERIFY(out.errorText.startsWith(QStringLiteral("Could not write file :")));
    QCOMPARE(out.inserted, 0);
    QCOMPARE(storedRecords(ImportTarget::Products).size(), 1);
    QVERIFY(out.missed.isEmpty()); // its price was not stored with a record either
}

// The file Python's csv module writes (Windows-1252, quotes doubled, commas
// in quoted values) and LibreOffice's UTF-8 export of the same rows.
void TestImportRun::pythonCsvImportsTheSameValues_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("Python, Windows-1252") << "python-cp1252.csv";
    QTest::newRow("LibreOffice, UTF-8") << "libreoffice-utf8.csv";
    QTest::newRow("Python, UTF-16") << "python-utf16.csv";
}

void TestImportRun::pythonCsvImportsTheSameValues()
{
    QFETCH(QString, fixture);
    QVERIFY(QFile::copy(QStringLiteral(VARN_FIXTURES "/") + fixture, file("x.csv")));
    ImportJob j = job(ImportTarget::Products, "x.csv", {{1, 1}, {2, 4}, {3, 2}});
    j.options.skipFirst = true;
    QCOMPARE(runToEnd(j).inserted, 3);
    const auto recs = storedRecords(ImportTarget::Products);
    QCOMPARE(recs.size(), 3);
    QCOMPARE(recs[0].text(PRO::Description), QStringLiteral("Café Müller"));
    QCOMPARE(recs[0].text(PRO::PCategory), QStringLiteral("Zürich"));
    QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("1234.56"));
    QCOMPARE(recs[1].text(PRO::Description), QStringLiteral("Crème, brûlée"));
    QCOMPARE(recs[1].text(PRO::Price), QStringLiteral("-12.50"));
    QCOMPARE(recs[2].text(PRO::Description), QStringLiteral("Say \"hi\""));
    QCOMPARE(recs[2].text(PRO::PCategory), QStringLiteral("Århus"));
}

// The wizard keeps the destination open through its file object while the
// run writes through its own connection; a read-only source is read.
void TestImportRun::runsBesideAnOpenFileObject()
{
    write("ro.csv", "one\r\ntwo\r\n");
    QFile::setPermissions(file("ro.csv"), QFile::ReadOwner);
    QCOMPARE(ProductsAccess->open(), 0);
    const ImportOutcome out = runToEnd(job(ImportTarget::Products, "ro.csv", {{1, 1}}));
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(out.inserted, 2);
    ProductsAccess->close();
}

void TestImportRun::unreadableSourceStopsTheRun_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<QString>("message");
    const QByteArray fiveRows = "DESCRIPTION,PRICE,MEMO\nRow One,1.00,m1\n\"Row Two,2.00,m2\nRow Three,3.00,m3\n"
                                "Row Four,4.00,m4\nRow Five,5.00,m5\n";
    const QString lineThree = QStringLiteral("The quoted value that begins on line 3 is never closed: the file ends "
                                             "inside it. That record and the rest of the file were not imported.");
    QTest::newRow("quote never closed") << fiveRows << 100 << QList<QStringList>{{"Row One"}} << lineThree;
    QTest::newRow("quote never closed, a batch per record")
        << fiveRows << 1 << QList<QStringList>{{"Row One"}} << lineThree;
    QTest::newRow("quote never closed in the skipped record")
        << QByteArray("\"DESCRIPTION\nOne\n") << 100 << QList<QStringList>{}
        << QStringLiteral("The quoted value that begins on line 1 is never closed: the file ends inside it. That "
                          "record and the rest of the file were not imported.");
    QTest::newRow("no text") << QByteArray("DESCRIPTION\r\nOne\0\r\n", 19) << 100 << QList<QStringList>{}
                             << QStringLiteral("The file does not hold text: its first part holds NUL bytes, and it "
                                               "does not begin with the byte order mark of Unicode text.");
}

// A source that cannot be read on stops the run with a message that says
// why and where; the records before it are stored, the broken one is not.
void TestImportRun::unreadableSourceStopsTheRun()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, batchSize);
    QFETCH(QList<QStringList>, stored);
    QFETCH(QString, message);
    write("x.csv", csv);
    ImportJob j = job(ImportTarget::Products, "x.csv", {{1, 1}, {2, 2}, {3, 48}});
    j.options.skipFirst = true;
    j.batchSize = batchSize;
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.errorText, message);
    QVERIFY(!out.error.ok());
    QCOMPARE(out.inserted, stored.size());
    QCOMPARE(out.processed, stored.size());
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description}), stored);
}

void TestImportRun::utf16SourceKeepsItsText_data()
{
    QTest::addColumn<QStringConverter::Encoding>("order");
    QTest::newRow("little-endian") << QStringConverter::Utf16LE;
    QTest::newRow("big-endian") << QStringConverter::Utf16BE;
}

// "Unicode text" as spreadsheet programs save it: the text imported as it
// stands, also with "OEM to ANSI" on (no code page applies to it).
void TestImportRun::utf16SourceKeepsItsText()
{
    QFETCH(QStringConverter::Encoding, order);
    write("u16.csv", utf16ProductsFile(order));
    ImportJob j = job(ImportTarget::Products, "u16.csv", {{1, 1}, {2, 2}});
    j.options.skipFirst = true;
    j.options.oemToAnsi = true;
    const ImportOutcome out = runToEnd(j);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description, PRO::Price}), Utf16Products);
}

void TestImportRun::fileUtf8InPartIsTold_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<bool>("oem");
    QTest::addColumn<int>("page"); // the file's text read in it; 0: UTF-8
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("unreadable"); // values counted as not in UTF-8
    const QByteArray polish = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84\r\n";
    const QString told = QStringLiteral("The file is read as UTF-8, as all of it is but %1, which %2 bytes that are "
                                        "not UTF-8: each character there that is not UTF-8 is read as \"\uFFFD\", and "
                                        "a value that holds one is counted among the values not imported.");
    QTest::newRow("a stray byte on line 301")
        << QByteArray(polish.repeated(300) + "\xFF\r\n") << false << 0 << told.arg("line 301", "holds") << 1;
    QTest::newRow("a stray byte on line 301, OEM to ANSI")
        << QByteArray(polish.repeated(300) + "\xFF\r\n") << true << 0 << told.arg("line 301", "holds") << 1;
    QTest::newRow("a stray byte on every UTF-8 line")
        << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 1\xE9\r\n").repeated(301) << false << 0
        << told.arg("301 lines (1, 2, 3, 4, 5 and 296 more)", "hold") << 301;
    QTest::newRow("UTF-8 throughout") << QByteArray(polish.repeated(301)) << false << 0 << QString() << 0;
    QTest::newRow("ANSI throughout") << QByteArray("Za\xBF\xF3\xB3\xE6\r\n").repeated(301) << false << 1252 << QString()
                                     << 0;
    // Windows-1250 "RÓŻOWY" and "ŻÓŁTY" make a UTF-8 character each.
    QTest::newRow("Windows-1250 capitals")
        << QByteArray("R\xD3\xAFOWY KOC\r\n\xAF\xD3\xA3TY KRZES\xA3O\r\n").repeated(150) + "PLAIN\r\n"
        << false << 1252 << QString() << 0;
    // Fewer characters in UTF-8 than bytes that are not: read in the page
    // that "OEM to ANSI" chooses, the lines that hold UTF-8 named.
    QTest::newRow("UTF-8 lines, then OEM lines, OEM to ANSI")
        << QByteArray(QByteArray("Caf\xC3\xA9\r\n").repeated(100) + QByteArray("R\x82sum\x82\r\n").repeated(201))
        << true << 850
        << QStringLiteral(
               "The file is read in code page 850, as all of it is but 100 lines (1, 2, 3, 4, 5 and 95 more), "
               "which hold characters in UTF-8: each of them is read as the two to four characters its "
               "bytes are in code page 850, and imported so.")
        << 0;
}

// A file that is UTF-8 text but for some bytes, whichever lines they lie on,
// is read as UTF-8, and the run says so, naming those lines; each value that
// holds one is counted among the values not imported. Mixed text with more
// bytes that are not UTF-8 is read in the page, and the run names the lines
// that hold UTF-8. A file in one page throughout is read without a word,
// whatever UTF-8 its letters now and then happen to make.
void TestImportRun::fileUtf8InPartIsTold()
{
    QFETCH(QByteArray, csv);
    QFETCH(bool, oem);
    QFETCH(int, page);
    QFETCH(QString, notice);
    QFETCH(int, unreadable);
    write("mixed.csv", csv);
    ImportJob j = job(ImportTarget::Products, "mixed.csv", {{1, 1}});
    j.options.oemToAnsi = oem;
    const ImportOutcome out = runToEnd(j);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(out.codePageNotice, notice);
    QCOMPARE(out.inserted, 301);
    const QByteArray first = csv.left(csv.indexOf('\r'));
    QCOMPARE(storedTexts(ImportTarget::Products, {PRO::Description}).value(0),
             QStringList{page ? CodePage::decode(first, page) : QString::fromUtf8(first)});
    qint64 counted = 0;
    for (const MissedValues &m : out.missed)
        counted += m.unreadable ? m.count : 0;
    QCOMPARE(counted, unreadable);
}

void TestImportRun::recordsNoBrowseListsAreSkipped_data()
{
    QTest::addColumn<ImportTarget>("target");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<int>("unlisted");
    QTest::newRow("products without a description")
        << ImportTarget::Products
        << QByteArray("DESCRIPTION,PRICE\r\n\"Named one\",1.00\r\n\"\",2.00\r\n\"   \",3.00\r\n")
        << QList<QStringList>{{"DESCRIPTION"}, {"Named one"}} << 2;
    // U+FEFF is a character of a value, not a mark: a description of it
    // alone lists the product.
    QTest::newRow("products whose description begins with U+FEFF")
        << ImportTarget::Products << QByteArray("DESCRIPTION,PRICE\r\n\xEF\xBB\xBF,1.00\r\n\xEF\xBB\xBFNamed,2.00\r\n")
        << QList<QStringList>{{"DESCRIPTION"}, {QStringLiteral("\uFEFF")}, {QStringLiteral("\uFEFFNamed")}} << 0;
    // The new vendor's primary ID and name of "." list it by those.
    QTest::newRow("vendor without a name")
        << ImportTarget::Vendors << QByteArray("Acme,1\r\n,\r\n") << QList<QStringList>{{"Acme"}, {""}} << 0;
    // The customers by company list blank companies.
    QTest::newRow("customer without a company")
        << ImportTarget::Customers << QByteArray(" ,1\r\nAcme,2\r\n") << QList<QStringList>{{""}, {"Acme"}} << 0;
}

// A record that no order of its file's browses would list (every key that
// leaves out blank entries blank) is counted, not stored.
void TestImportRun::recordsNoBrowseListsAreSkipped()
{
    QFETCH(ImportTarget, target);
    QFETCH(QByteArray, csv);
    QFETCH(QList<QStringList>, stored);
    QFETCH(int, unlisted);
    write("b.csv", csv);
    ImportJob j = job(target, "b.csv", {{1, 1}, {2, 2}});
    j.options.checkDupes = true;
    const ImportOutcome out = runToEnd(j);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QCOMPARE(out.unlisted, unlisted);
    QCOMPARE(out.processed, stored.size() + unlisted);
    QCOMPARE(out.inserted, stored.size());
    QCOMPARE(out.duplicates, 0);
    QCOMPARE(storedTexts(target, {0}), stored); // the description, vendor name or company
}

void TestImportRun::valuesNotStoredAreTold_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("dayType");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<Links>("links");
    QTest::addColumn<Overrides>("overrides");
    QTest::addColumn<int>("dupeAction");     // 0: no duplicate checking
    QTest::addColumn<QStringList>("missed"); // field count line "first" [override]
    QTest::newRow("comma for the point, too large, no such day")
        << QByteArray("DESCRIPTION,PRICE,DATE1\r\n\"Widget\",\"12,50\",15.03.2026\r\nLeap Bad,3.00,29.02.2025\r\n"
                      "Too Big,123456789.50,01.01.2026\r\n")
        << "dd.mm.yyyy" << true << Links{{1, 1}, {2, 2}, {3, 27}} << Overrides{} << 0
        << QStringList{"PRICE 2 2 \"12,50\"", "DATE1 1 3 \"29.02.2025\""};
    QTest::newRow("lines of quoted values and empty lines count")
        << QByteArray("\"One\r\ntwo\",1.00\r\n\r\nThree,x\r\n\"Four\",1\r\n\r\n\r\n\"Fi\nve\",y\r\n") << "mm/dd/yy"
        << false << Links{{1, 1}, {2, 2}} << Overrides{} << 0 << QStringList{"PRICE 2 4 \"x\""};
    // Trailing blanks are no part of a text; 2000 characters fill the memo.
    const QByteArray longName(36, 'n'), fullMemo(2000, 'm'), longMemo(2500, 'M');
    QTest::newRow("texts cut at their field's width")
        << QByteArray(longName + ",USD   ," + fullMemo + "\r\nShort,EURO," + longMemo + "\r\n") << "mm/dd/yy" << false
        << Links{{1, 1}, {2, 3}, {3, 48}} << Overrides{} << 0
        << QStringList{"DESCRIPTION 1 1 \"nnnnnnnnnnnnnnnnnnnn\"", "ISO3CODE1 1 2 \"EURO\"",
                       "MEMO 1 2 \"MMMMMMMMMMMMMMMMMMMM\""};
    // An override text is the field's value in every record; a one-letter
    // field takes its first letter.
    QTest::newRow("override texts that cannot be read")
        << QByteArray("a\r\nb\r\nc\r\n") << "dd.mm.yyyy" << false << Links{{1, 1}}
        << Overrides{{2, "12,50"}, {21, "Yes"}, {43, "2025-01-01"}, {5, "9.999"}} << 0
        << QStringList{"PRICE 3 1 \"12,50\" override", "DATE3 3 1 \"2025-01-01\" override"};
    QTest::newRow("date format none of the six")
        << QByteArray("Thing,1999-12-25\r\nOther,\r\n") << "yyyy-mm-dd" << false << Links{{1, 1}, {2, 27}}
        << Overrides{} << 0 << QStringList{"DATE1 1 1 \"1999-12-25\""};
    // A record without a name is not stored, a duplicate ignored: their
    // values are no loss of their own.
    QTest::newRow("records not stored") << QByteArray("Widget,abc\r\n,xyz\r\nWIDGET,def\r\nOther,ghi\r\n") << "mm/dd/yy"
                                        << false << Links{{1, 1}, {2, 2}} << Overrides{} << 2
                                        << QStringList{"PRICE 2 1 \"abc\""};
    // A file that says it is UTF-8 by its byte order mark, with bytes that
    // are not: the values hold U+FFFD for them, and are told as that alone
    // (the memo's too long as well).
    QTest::newRow("UTF-8 mark, bytes that are not UTF-8")
        << QByteArray("\xEF\xBB\xBFZa\xC5\xBC\xFF,1.00,ok\r\nFine,x\xE9,m\xFF" + QByteArray(2500, 'm') + "\r\n")
        << "mm/dd/yy" << false << Links{{1, 1}, {2, 2}, {3, 48}} << Overrides{} << 0
        << QStringList{"DESCRIPTION 1 1 \"Za\u017C\uFFFD\" unreadable", "PRICE 1 2 \"x\uFFFD\" unreadable",
                       "MEMO 1 2 \"m\uFFFDmmmmmmmmmmmmmmmmmm\" unreadable"};
}

// Each value that could not be stored as the file holds it is counted by
// its field, with the line the first lies on; the records are stored as
// without it (the number empty, the text cut).
void TestImportRun::valuesNotStoredAreTold()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, dayType);
    QFETCH(bool, skip);
    QFETCH(Links, links);
    QFETCH(Overrides, overrides);
    QFETCH(int, dupeAction);
    QFETCH(QStringList, missed);
    write("v.csv", csv);
    ImportJob j = job(ImportTarget::Products, "v.csv", links);
    for (const auto &[row, text] : overrides)
        j.rows[row - 1].override = text;
    j.options.dayType = dayType;
    j.options.skipFirst = skip;
    j.options.checkDupes = dupeAction != 0;
    j.options.dupeAction = dupeAction;
    j.options.dupeFile = false;
    j.batchSize = 2; // counts that span batches add up
    const ImportOutcome out = runToEnd(j);
    QVERIFY2(out.errorText.isEmpty(), qPrintable(out.errorText));
    QStringList got;
    for (const MissedValues &m : out.missed)
        got << QStringLiteral("%1 %2 %3 \"%4\"%5")
                   .arg(importDestination(ImportTarget::Products).fields.at(m.row - 1).desc)
                   .arg(m.count)
                   .arg(m.firstAt)
                   .arg(m.firstText.left(20), m.fromOverride ? QStringLiteral(" override")
                                              : m.unreadable ? QStringLiteral(" unreadable")
                                                             : QString());
    QCOMPARE(got, missed);

    // What the records hold of the values they could not take.
    const QList<Record> recs = storedRecords(ImportTarget::Products);
    if (QByteArray(QTest::currentDataTag()).startsWith("comma")) {
        QCOMPARE(out.inserted, 3);
        QCOMPARE(recs[0].text(PRO::Price), QStringLiteral("0.00"));
        QCOMPARE(recs[0].number(PRO::Date1), DayNumber::dateNumber(3, 15, 2026));
        QCOMPARE(recs[1].number(PRO::Date1), 0);
        QCOMPARE(recs[2].text(PRO::Price), QStringLiteral("0.00"));
        QCOMPARE(missedValuesMessage(out.missed, importDestination(ImportTarget::Products), ImportSourceKind::Csv),
                 QStringLiteral("3 values were not imported as given: numbers and dates that could not "
                                "be read or do not fit their field were left empty, texts too long for their field "
                                "were cut.|PRICE: 2 values, the first on line 2: \"12,50\"|DATE1: 1 value, on line 3: "
                                "\"29.02.2025\""));
    } else if (QByteArray(QTest::currentDataTag()).startsWith("date format")) {
        QCOMPARE(missedValuesMessage(out.missed, importDestination(ImportTarget::Products), ImportSourceKind::Csv)
                     .section(u'|', 0, 0),
                 QStringLiteral("1 value was not imported as given: numbers and dates that could not be read or do "
                                "not fit their field were left empty, texts too long for their field were cut."));
    } else if (QByteArray(QTest::currentDataTag()).startsWith("texts")) {
        QCOMPARE(recs[0].text(PRO::Description), QString(35, u'n'));
        QCOMPARE(recs[1].text(PRO::Iso3code1), QStringLiteral("EUR"));
        QCOMPARE(recs[1].memo(), QString(2000, u'M'));
    } else if (QByteArray(QTest::currentDataTag()).startsWith("UTF-8 mark")) {
        QCOMPARE(recs[0].text(PRO::Description), QStringLiteral("Za\u017C\uFFFD"));
        QCOMPARE(missedValuesMessage(out.missed, importDestination(ImportTarget::Products), ImportSourceKind::Csv,
                                     out.declaredPage)
                     .section(u'|', 0, 1),
                 QStringLiteral("3 values were not imported as given: numbers and dates that could not be read or do "
                                "not fit their field were left empty, texts too long for their field were cut, texts "
                                "not in UTF-8, in which the file is read, hold \"\uFFFD\" for each character that "
                                "could not be read.|DESCRIPTION: 1 value not in that code page, on line 1: "
                                "\"Za\u017C\uFFFD\""));
    }
}

// With "OEM to ANSI" on, the values not stored are quoted as the converted
// record reads them (code page 850: 0x82 is "\u00e9", 0x9C "\u00a3"); an
// override text is quoted as the user typed it.
void TestImportRun::valuesNotStoredAreQuotedAsConverted()
{
    write("oem.csv", "Caf\x82 au lait en grande tasse blanche,12\x9c\r\n");
    ImportJob j = job(ImportTarget::Products, "oem.csv", {{1, 1}, {2, 2}});
    j.rows[43 - 1].override = QStringLiteral("2025-\u00a3");
    j.options.oemToAnsi = true;
    const ImportOutcome out = runToEnd(j);
    QCOMPARE(out.inserted, 1);
    QStringList got;
    for (const MissedValues &m : out.missed)
        got << m.firstText;
    QCOMPARE(got, (QStringList{QStringLiteral("Caf\u00e9 au lait en grande tasse blanche"), QStringLiteral("12\u00a3"),
                               QStringLiteral("2025-\u00a3")}));
    QCOMPARE(storedRecords(ImportTarget::Products).value(0).text(PRO::Description),
             QStringLiteral("Caf\u00e9 au lait en grande tasse blanch"));
}

QTEST_GUILESS_MAIN(TestImportRun)
#include "tst_importrun.moc"
