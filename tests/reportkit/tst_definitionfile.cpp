/*
 * Exercises the report-definition file through the library's global state. rwFilePath names the
 * file from the data path, and OpenReportStore and CloseReportStore count uses. AllocateReportId,
 * RwUpdateRecord, RwFetchById and RwDeleteRecord all work on the shared buffer rwState().record,
 * and every problem surfaces as a question to the installed message service. Each test gets a
 * fresh temporary folder, a reset state and a DialogScript that answers with default buttons
 * unless scripted. Changes by other programs are simulated with a second StoreTable connection on
 * a thread, or with raw SQL through sqlite3, and each runs to completion before the test goes on.
 */
#include "dialogscript.h"
#include "reportkit/rwfile.h"

#include "runtime/storecursor.h"
#include "runtime/storetable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <sqlite3.h>
#include <thread>

using namespace ReportKit;

namespace {

// Runs `work` on a thread of its own with its own connection to the file at
// `path`: another program or station as far as the file can tell.
void asAnotherStation(const QString &path, const std::function<void(StoreTable &)> &work)
{
    // The lambda captures path and work by reference, and join waits for it, so work has finished
    // before the caller checks the file.
    std::thread other([&] {
        StoreTable t(&rwTableDef());
        // If the second connection cannot open, work is skipped, and the test notices only through
        // its own later checks.
        if (t.open(path, RwTableName.toString()).ok())
            work(t);
        (void)t.close(); // no bulk write to end
    });
    other.join();
}

// Runs SQL on the file through a plain connection of its own.
bool execOnFile(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // ok is true only if both the open and the SQL succeed; the && skips the exec when the open
    // fails.
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // sqlite3_close runs even after a failed open, releasing whatever handle sqlite3_open left; it
    // also accepts a null handle.
    sqlite3_close(db);
    return ok;
}

// Prepares a new definition of `viewClass` named `name` the way the
// definition form does: numbered and added, then named and written.
qint32 addDefinition(const QString &viewClass, const QString &name)
{
    // The library keeps one shared record buffer, so this clears whatever an earlier step left in
    // it before setting the class.
    RwRecord &buffer = rwState().record;
    buffer.clear();
    buffer.VIEWCLASS = viewClass;
    if (AllocateReportId() != AllocateOutcome::Added)
        return 0;
    buffer.setDescription(name);
    // 0 means failure at either step, since real identifiers start at 1 in these tests.
    return RwUpdateRecord(0) == RwWritten ? buffer.SYSID : 0;
}

RwRecord stored(qint32 sysId)
{
    // The buffer is saved and restored so that a lookup for comparison leaves it as it was, since
    // the test may still be editing it.
    const RwRecord saved = rwState().record;
    const int code = RwFetchById(sysId);
    // A missing record yields a default RwRecord rather than the buffer's leftovers.
    RwRecord found = code == StoreCode::Ok ? rwState().record : RwRecord();
    rwState().record = saved;
    return found;
}

} // namespace

class TestDefinitionFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileName_data();
    void fileName();
    void noFileBeforeDataPath();
    void createdInDataPath_data();
    void createdInDataPath();
    void useCount();
    void numbering_data();
    void numbering();
    void copyRenameDelete();
    void listedByClassIgnoringCase();
    void autoIncrementError();
    void changedByAnotherStation_data();
    void changedByAnotherStation();
    void deletedByAnotherStation();
    void transactionCannotBegin();
    void openFailures_data();
    void openFailures();

private:
    // Points the library at folder and returns the file path it should end up using.
    QString useDataPath(const QString &folder);
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_messages; // answered with their default button unless scripted
    // Holds the single-separator path of the file in the current data path, used for raw SQL and
    // existence checks.
    QString m_file;
};

QString TestDefinitionFile::useDataPath(const QString &folder)
{
    // As the main program names it: the data path ends with its separator,
    // followed by "/RWReport.tps".
    REPWIZINIT(folder + u'/' + "/RWReport.tps");
    // m_file drops the doubled separator, as rwFilePath does in the doubled-separator case.
    m_file = folder + "/RWReport.tps";
    return m_file;
}

void TestDefinitionFile::init()
{
    // Each test gets a new folder, so no test sees another's file or identifiers.
    m_dir = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<DialogScript>();
    m_messages->answerUnscripted();
    // Resetting the global state also resets the use count.
    rwState() = RwState();
    useDataPath(m_dir->path());
}

void TestDefinitionFile::cleanup()
{
    // Closes once for each use still counted, so the file is released before the temporary folder
    // is removed below.
    while (rwState().RwFileUses > 0)
        CloseReportStore();
    // The messages go first, and the folder goes after, once nothing holds the file.
    m_messages.reset();
    m_dir.reset();
}

void TestDefinitionFile::fileName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("file"); // blank: no file until a data path is chosen

    // Relative and default names resolve against the current folder at start-up.
    const QDir startUp = QDir::current();
    QTest::newRow("default") << "RWReport" << startUp.absoluteFilePath("RWReport.tps");
    QTest::newRow("blank") << "   " << startUp.absoluteFilePath("RWReport.tps");
    // A lone separator before the name means the data path is still empty, so rwFilePath gives no
    // value rather than a path at the root.
    QTest::newRow("no data path yet") << "/RWReport.tps"
                                      << "";
    QTest::newRow("data path") << "/home/ann/catalogue/RWReport.tps"
                               << "/home/ann/catalogue/RWReport.tps";
    QTest::newRow("doubled separator") << "/home/ann/catalogue//RWReport.tps"
                                       << "/home/ann/catalogue/RWReport.tps";
    // Unlike the lone separator, a doubled one names the root folder as the data path.
    QTest::newRow("root as data path") << "//RWReport.tps"
                                       << "/RWReport.tps";
    // A relative data path is made absolute against the current folder, and the doubled separator
    // is collapsed.
    QTest::newRow("relative data path") << "catalogue//RWReport.tps"
                                        << startUp.absoluteFilePath("catalogue/RWReport.tps");
    QTest::newRow("own extension kept") << "/data/Reports.dat"
                                        << "/data/Reports.dat";
    QTest::newRow("trailing blanks") << "/data/RWReport.tps   "
                                     << "/data/RWReport.tps";

    // A data path of 255 characters stays whole.
    QString longPath = QStringLiteral("/srv");
    // Appends "/folderN" pieces until the text reaches 254 characters; the exact pieces do not
    // matter, since the text is cut afterwards.
    while (longPath.size() < 254)
        longPath += QStringLiteral("/folder") + QString::number(longPath.size());
    // 254 characters plus the closing separator give the 255 characters that the data path must be
    // able to hold.
    longPath = longPath.left(254) + u'/';
    QCOMPARE(longPath.size(), 255);
    // The given name has the doubled separator, while the expected file keeps the whole path with
    // a single one.
    QTest::newRow("255-character data path") << longPath + "/RWReport.tps" << longPath + "RWReport.tps";
}

void TestDefinitionFile::fileName()
{
    QFETCH(QString, given);
    QFETCH(QString, file);
    const std::optional<QString> path = rwFilePath(given);
    QCOMPARE(path.value_or(QString()), file);
    // A blank expected value doubles as the marker for no file.
    QCOMPARE(path.has_value(), !file.isEmpty());
}

void TestDefinitionFile::noFileBeforeDataPath()
{
    // Records whether the current folder already had a file, so the check below shows that the
    // open did not create one there.
    const QString cwdFile = QDir::current().filePath("RWReport.tps");
    const bool cwdHadFile = QFile::exists(cwdFile);
    REPWIZINIT("/RWReport.tps"); // start-up: no data path yet
    // Failing without a data path asks File Access Error but does not end the program, and the use
    // count stays at 0.
    QVERIFY(!OpenReportStore());
    QCOMPARE(rwState().RwFileUses, 0);
    QCOMPARE(m_messages->askedTitles(), QStringList{"File Access Error"});
    QVERIFY(m_messages->endReasons().isEmpty());
    QVERIFY(!QFile::exists("/RWReport.tps"));
    QCOMPARE(QFile::exists(cwdFile), cwdHadFile);

    // The user chooses a path: the file appears there.
    useDataPath(m_dir->path());
    QVERIFY(OpenReportStore());
    QVERIFY(QFile::exists(m_file));
}

void TestDefinitionFile::createdInDataPath_data()
{
    QTest::addColumn<int>("pathLength");
    QTest::newRow("short path") << 0;
    QTest::newRow("255 characters") << 255;
}

void TestDefinitionFile::createdInDataPath()
{
    QFETCH(int, pathLength);
    // The short case uses the temporary folder as it is.
    QString folder = m_dir->path();
    if (pathLength > 0) {
        // Nested folders make up a data path of exactly `pathLength`
        // characters with its closing separator.
        while (folder.size() < pathLength - 1)
            folder += "/f" + QString(qMin(40, pathLength - 1 - int(folder.size()) - 2), u'x');
        // Cut to one below the target, leaving room for the separator the data path ends with.
        folder.truncate(pathLength - 1);
        while (folder.endsWith(u'/'))
            folder += u'y';
        // mkpath makes every level, because a missing folder makes the open fail, as the
        // folder-missing case shows.
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(folder.size() + 1, pathLength);
    }
    const QString file = useDataPath(folder);
    // The file does not exist before the open, so the open itself creates it.
    QVERIFY(!QFile::exists(file));
    QVERIFY(OpenReportStore());
    QVERIFY(m_messages->askedTitles().isEmpty()); // created without asking
    QVERIFY(QFile::exists(file));
    QStringList dataFiles = QDir(folder).entryList(QDir::Files);
    dataFiles.removeIf([](const QString &f) { return f.endsWith(".lck"); }); // the store's lock beside it
    QCOMPARE(dataFiles, QStringList{"RWReport.tps"});
    // The open table's path equals the expected file, with no doubled separator.
    QCOMPARE(reportTable().path(), file);
    // A newly created file numbers its first definition 1.
    QCOMPARE(addDefinition("ViewProduct", "Prices"), 1);
}

void TestDefinitionFile::useCount()
{
    // The chooser and the wizard it opens: the file opens once and closes
    // when the second one ends.
    QVERIFY(OpenReportStore());
    // The second open only raises the use count, so one close leaves the table open.
    QVERIFY(OpenReportStore());
    QCOMPARE(rwState().RwFileUses, 2);
    CloseReportStore();
    QVERIFY(reportTable().isOpen());
    // A new name takes effect only when the file opens again.
    QTemporaryDir other;
    // The data path changes while the file is open, but the add below goes to the file already
    // open.
    useDataPath(other.path());
    QCOMPARE(addDefinition("ViewProduct", "Old path"), 1);
    CloseReportStore();
    QVERIFY(!reportTable().isOpen());
    // Closing the last use creates nothing in the new folder.
    QVERIFY(!QFile::exists(other.filePath("RWReport.tps")));
    QVERIFY(OpenReportStore());
    QVERIFY(QFile::exists(other.filePath("RWReport.tps")));
    // The file in the new folder starts empty, so its first identifier is 1 again.
    QCOMPARE(addDefinition("ViewProduct", "New path"), 1);
}

void TestDefinitionFile::numbering_data()
{
    QTest::addColumn<int>("adds");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<int>("next");
    // The next identifier is the highest one present plus one. Deleting 1 and 2 of four leaves 4,
    // so the next is 5; deleting the highest, 3, lets 3 be used again; deleting all starts again
    // at 1.
    QTest::newRow("empty file") << 0 << QList<int>{} << 1;
    QTest::newRow("after three") << 3 << QList<int>{} << 4;
    QTest::newRow("lower ids free again") << 4 << QList<int>{1, 2} << 5;
    QTest::newRow("highest deleted") << 3 << QList<int>{3} << 3;
    QTest::newRow("all deleted") << 2 << QList<int>{1, 2} << 1;
}

void TestDefinitionFile::numbering()
{
    QFETCH(int, adds);
    QFETCH(QList<int>, deleted);
    QFETCH(int, next);
    QVERIFY(OpenReportStore());
    for (int i = 1; i <= adds; ++i)
        QCOMPARE(addDefinition("ViewProduct", QString("Report %1").arg(i)), i);
    for (int id : deleted) {
        // RwDeleteRecord deletes the record that RwFetchById has just placed in the buffer.
        QCOMPARE(RwFetchById(id), int(StoreCode::Ok));
        QCOMPARE(RwDeleteRecord(), quint8(0));
    }
    // The class plays no part in numbering, so a vendors definition gets the next number in the
    // same sequence.
    QCOMPARE(addDefinition("RPTVendors", "Next"), next);
    QVERIFY(m_messages->askedTitles().isEmpty());
}

void TestDefinitionFile::copyRenameDelete()
{
    QVERIFY(OpenReportStore());
    RwRecord &buffer = rwState().record;

    // A new definition holds blanks and zeros in the carried fields.
    QCOMPARE(addDefinition("ViewProduct", "Prices by maker"), 1);
    RwRecord source = stored(1);
    QCOMPARE(source.FONTGRP, RwFontGroup());
    QCOMPARE(source.EXTOPT, 0);
    QCOMPARE(source.EXTID, 0);

    // Give the source a layout and carried fields (as an older program may have).
    QCOMPARE(RwFetchById(1), int(StoreCode::Ok));
    // These fields are set on the buffer after the fetch and written back with RwUpdateRecord(0).
    buffer.FORMATSTR = "~Description~~Price 1~|+|";
    buffer.SORTORDER = "UPPER(PRO:MFG)";
    buffer.BRKGRP.GHEAD = {1, 0};
    buffer.FONTGRP = {"Arial", 9, 1, 1};
    buffer.EXTOPT = 3;
    buffer.EXTID = 77;
    QCOMPARE(RwUpdateRecord(0), quint8(0));
    // source now holds the values as stored.
    source = stored(1);

    // Copy: the source in the buffer, added under a new identifier, named.
    QCOMPARE(RwFetchById(1), int(StoreCode::Ok));
    // With the fetched source still in the buffer, AllocateReportId adds a new record under the
    // next identifier, 2, keeping the source's fields.
    QCOMPARE(AllocateReportId(), AllocateOutcome::Added);
    QCOMPARE(buffer.SYSID, 2);
    buffer.setDescription("Copy of Prices by maker");
    QCOMPARE(RwUpdateRecord(0), quint8(0));
    RwRecord copy = stored(2);
    QCOMPARE(copy.description(), QString("Copy of Prices by maker"));
    RwRecord expected = source;
    expected.SYSID = 2;
    expected.setDescription("Copy of Prices by maker");
    // sameValues compares the copy with the source changed only in identifier and name, so every
    // carried field, the layout and the sort order must have come across.
    QVERIFY(copy.sameValues(expected));
    QCOMPARE(stored(1), source); // the source is untouched

    // Rename.
    QCOMPARE(RwFetchById(2), int(StoreCode::Ok));
    buffer.setDescription("Prices grouped by manufacturer");
    QCOMPARE(RwUpdateRecord(0), quint8(0));
    // The name is stored in two parts; this 30-character name splits into "Prices grouped" and "by
    // manufacturer".
    QCOMPARE(stored(2).DESC_1, QString("Prices grouped"));
    QCOMPARE(stored(2).DESC_2, QString("by manufacturer"));
    // Renamed with no change still writes.
    QCOMPARE(RwUpdateRecord(0), quint8(0));

    // Delete.
    QCOMPARE(RwFetchById(1), int(StoreCode::Ok));
    QCOMPARE(RwDeleteRecord(), quint8(0));
    // The deleted record no longer fetches, while the other one is unaffected.
    QCOMPARE(RwFetchById(1), int(StoreCode::RecordNotFound));
    QCOMPARE(stored(2).description(), QString("Prices grouped by manufacturer"));
    QVERIFY(m_messages->askedTitles().isEmpty());

    // The identifier key refuses a second record with the same identifier.
    Record twin = toStoreRecord(stored(2));
    // A zero row id makes insert add a new row instead of updating the existing one, which leaves
    // only the identifier key to refuse it.
    twin.setRowId(0);
    QCOMPARE(reportTable().insert(twin).code, int(StoreCode::DuplicateKey));
}

void TestDefinitionFile::listedByClassIgnoringCase()
{
    QVERIFY(OpenReportStore());
    // Six definitions use three spellings of the view class; four of them are ViewProduct in some
    // case.
    addDefinition("ViewProduct", "prices");
    addDefinition("RPTVendors", "Addresses");
    addDefinition("VIEWPRODUCT", "Images");
    addDefinition("viewproduct", "Catalogue");
    addDefinition("ViewProduct", "Prices 2");
    addDefinition("RPTCustomers", "Birthdays");

    StoreCursor list(reportTable(), RW::K_DESC);
    Record bound(&rwTableDef());
    // The bound sets only the class, in yet another case, so the range relies on the key comparing
    // classes without regard to case.
    bound.setText(RW::VIEWCLASS, u"viewProduct");
    // Using the same record as lower and upper bound limits the walk to one class value.
    list.setRange(bound, bound, 1);
    QStringList names;
    Record rec(&rwTableDef());
    while (list.next(rec))
        names << fromStoreRecord(rec).description();
    // Within the class the descriptions come in order ignoring case, so "prices" precedes "Prices
    // 2", and the vendor and customer definitions are left out.
    QCOMPARE(names, (QStringList{"Catalogue", "Images", "prices", "Prices 2"}));
}

void TestDefinitionFile::autoIncrementError()
{
    QVERIFY(OpenReportStore());
    QCOMPARE(addDefinition("ViewProduct", "First"), 1);
    // The trigger makes every insert into the table fail, so the file itself refuses any attempt
    // to add a record.
    QVERIFY(execOnFile(m_file, "CREATE TRIGGER refuse BEFORE INSERT ON RWReport "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    // Three failed adds ask; Cancel (the default) gives up and adds nothing.
    rwState().record.clear();
    rwState().record.VIEWCLASS = "ViewProduct";
    // Cancel ends the attempt with GivenUp, and the record count below stays at the one definition
    // added earlier.
    QCOMPARE(AllocateReportId(), AllocateOutcome::GivenUp);
    QCOMPARE(m_messages->askedTitles(), QStringList{"Auto Increment Error"});
    QVERIFY(m_messages->asked().first().text.startsWith(
        "Attempts to automatically number this record have failed.  Error: "));
    // The question offers Retry and Cancel only.
    QCOMPARE(m_messages->asked().first().message.buttons, MessageAnswer::Retry | MessageAnswer::Cancel);
    QCOMPARE(reportTable().records().valueOr(-1), 1);

    // Retry starts over; when the obstacle is gone the record is added.
    m_messages->clear();
    // Two Retry answers are queued. The second question drops the trigger before its answer is
    // used, so the retry after it succeeds.
    m_messages->answerMessage(QString(), MessageAnswer::Retry).answerMessage(QString(), MessageAnswer::Retry);
    m_messages->setOnAsked([&](const AskedQuestion &) -> std::optional<MessageAnswer> {
        if (m_messages->asked().size() == 2)
            execOnFile(m_file, "DROP TRIGGER refuse");
        // Returning no answer lets the queued Retry apply.
        return std::nullopt;
    });
    QCOMPARE(AllocateReportId(), AllocateOutcome::Added);
    QCOMPARE(m_messages->askedTitles().size(), 2);
    // The record added after the retry takes 2, the next identifier after the first definition.
    QCOMPARE(rwState().record.SYSID, 2);
    QCOMPARE(stored(2).VIEWCLASS, QString("ViewProduct"));
}

void TestDefinitionFile::changedByAnotherStation_data()
{
    // quiet selects the message RwUpdateRecord shows when it finds the record changed: the form's
    // short one, or the longer one that tells the user how to recall their changes.
    QTest::addColumn<quint8>("quiet");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("form") << quint8(0) << "Update Operation Error"
                          << "This record was changed by another station.";
    QTest::newRow("quiet") << quint8(1) << "Record Was Not Updated"
                           << "This record was changed by another station. Those changes will now be displayed. "
                              "Use the Ditto Button or Ctrl+' to recall your changes.";
}

void TestDefinitionFile::changedByAnotherStation()
{
    QFETCH(quint8, quiet);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QVERIFY(OpenReportStore());
    QCOMPARE(addDefinition("ViewProduct", "Prices"), 1);
    // The fetch makes this version the one that the update compares against.
    QCOMPARE(RwFetchById(1), int(StoreCode::Ok)); // read, as the rename form does

    // The other station changes both the name and the sort order after our read and before our
    // write.
    asAnotherStation(m_file, [](StoreTable &t) {
        Record rec(&rwTableDef());
        Record key(&rwTableDef());
        key.setNumber(RW::SYSID, 1);
        QVERIFY(t.fetch(RW::K__, key, rec).ok());
        RwRecord theirs = fromStoreRecord(rec);
        theirs.setDescription("Their name");
        theirs.SORTORDER = "PRO:Cost";
        rec = toStoreRecord(theirs);
        QVERIFY(t.update(rec).ok());
    });

    RwRecord &buffer = rwState().record;
    buffer.setDescription("My name");
    // The update finds that the stored record no longer matches what was read, and it returns
    // RwChangedElsewhere instead of writing.
    QCOMPARE(RwUpdateRecord(quiet), quint8(RwChangedElsewhere));
    QCOMPARE(m_messages->askedTitles(), QStringList{title});
    QCOMPARE(m_messages->asked().value(0).text, text);
    // Nothing was overwritten; the buffer shows their version.
    QCOMPARE(stored(1).description(), QString("Their name"));
    // The buffer is reloaded with their version, so my name is gone from it and must be set again.
    QCOMPARE(buffer.description(), QString("Their name"));
    QCOMPARE(buffer.SORTORDER, QString("PRO:Cost"));

    // Their version is watched now: writing over it goes through.
    buffer.setDescription("My name");
    // After the reload their version is the one read, so the second write goes through and changes
    // only the name.
    QCOMPARE(RwUpdateRecord(quiet), quint8(RwWritten));
    QCOMPARE(stored(1).description(), QString("My name"));
    QCOMPARE(stored(1).SORTORDER, QString("PRO:Cost"));
}

void TestDefinitionFile::deletedByAnotherStation()
{
    QVERIFY(OpenReportStore());
    QCOMPARE(addDefinition("ViewProduct", "Prices"), 1);
    QCOMPARE(addDefinition("ViewProduct", "Costs"), 2);
    QCOMPARE(RwFetchById(1), int(StoreCode::Ok));
    // The other station removes record 1 between our fetch and our update.
    asAnotherStation(m_file, [](StoreTable &t) {
        Record rec(&rwTableDef());
        Record key(&rwTableDef());
        key.setNumber(RW::SYSID, 1);
        QVERIFY(t.fetch(RW::K__, key, rec).ok());
        QVERIFY(t.remove(rec).ok());
    });
    rwState().record.setDescription("Renamed");
    // The update fails with Update Operation Error and does not write the record back under its
    // old identifier.
    QCOMPARE(RwUpdateRecord(0), quint8(RwFailed));
    QCOMPARE(m_messages->askedTitles(), QStringList{"Update Operation Error"});
    QCOMPARE(RwFetchById(1), int(StoreCode::RecordNotFound)); // not brought back

    m_messages->clear();
    // A row id 100 past the remaining record's points at no row, so the delete finds nothing.
    rwState().record.rowId = stored(2).rowId + 100; // a record that is gone
    QCOMPARE(RwDeleteRecord(), quint8(RwFailed));
    QCOMPARE(m_messages->askedTitles(), QStringList{"Delete Operation Error"});
    // The message names the error and the file RWReport.
    QVERIFY(m_messages->asked().first().text.startsWith("An error (Record Not Available (33)) was experienced when "
                                                        "attempting to delete a record from the file RWReport."));
    // Only Costs is left, because the failed delete removed nothing.
    QCOMPARE(reportTable().records().valueOr(-1), 1);
}

void TestDefinitionFile::transactionCannotBegin()
{
    QVERIFY(OpenReportStore());
    QCOMPARE(addDefinition("ViewProduct", "Prices"), 1);
    QCOMPARE(RwFetchById(1), int(StoreCode::Ok));

    // Another station holds a write transaction for longer than we wait.
    std::latch holding(1), done(1);
    // The other thread opens its own connection, begins a write transaction, and holds it until
    // done is counted down.
    std::thread other([&] {
        StoreTable t(&rwTableDef());
        QVERIFY(t.open(m_file, RwTableName.toString()).ok());
        {
            StoreTransaction tx(t, 0);
            QVERIFY(tx.isActive());
            holding.count_down();
            done.wait();
        }
        (void)t.close(); // no bulk write to end
    });
    // Waits until the other transaction is active, so the update below is certain to meet it.
    holding.wait();
    rwState().record.setDescription("Mine");
    // The update must run while the other station still holds its transaction; releasing it first
    // would let the write succeed.
    const quint8 result = RwUpdateRecord(0);
    // Released only after the update has returned, then joined, so the thread has ended before the
    // checks.
    done.count_down();
    other.join();

    QCOMPARE(result, quint8(RwFailed));
    QCOMPARE(m_messages->askedTitles(), QStringList{"Transaction Framing Error"});
    QVERIFY(m_messages->asked().first().text.endsWith(
        "attempting to frame the update transaction on RWReport.  Update transaction cancelled."));
    // The cancelled transaction leaves the stored name as it was.
    QCOMPARE(stored(1).description(), QString("Prices"));
}

void TestDefinitionFile::openFailures_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the file
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("ended");
    QTest::addColumn<bool>("opens");

    using B = MessageAnswer;
    // A file whose layout differs asks Invalid File and ends the program with "Invalid File!".
    QTest::newRow("layout differs") << "layout" << QList<B>{} << QStringList{"Invalid File"}
                                    << QStringList{"Invalid File!"} << false;
    // Damaged keys ask whether to rebuild them: Yes opens the file, and No ends the program with
    // "Invalid Key!".
    QTest::newRow("keys damaged, rebuilt")
        << "keys" << QList<B>{MessageAnswer::Yes} << QStringList{"Invalid Key"} << QStringList{} << true;
    QTest::newRow("keys damaged, not rebuilt")
        << "keys" << QList<B>{MessageAnswer::No} << QStringList{"Invalid Key"} << QStringList{"Invalid Key!"} << false;
    // A data path whose folder does not exist asks File Creation Error and ends the program.
    QTest::newRow("folder missing") << "folder" << QList<B>{} << QStringList{"File Creation Error"}
                                    << QStringList{"File Creation Error!"} << false;
    // 4096 bytes of text are no database file, so the open asks File Access Error and ends with
    // "Disk Error".
    QTest::newRow("not a data file") << "garbage" << QList<B>{} << QStringList{"File Access Error"}
                                     << QStringList{"Disk Error"} << false;
}

void TestDefinitionFile::openFailures()
{
    QFETCH(QString, damage);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, ended);
    QFETCH(bool, opens);

    // A declaration that differs from the library's in its layout or its keys.
    TableDef other = rwTableDef();
    // Widening VIEWCLASS to 100 characters changes the layout.
    if (damage == "layout")
        other.fields[RW::VIEWCLASS].size = 100;
    else
        other.keys[RW::K_DESC].noCase = false;
    // Only the layout and keys cases create a file from the altered declaration; for other damage
    // the altered copy goes unused.
    if (damage == "layout" || damage == "keys") {
        // The file is created with the wrong declaration before the library opens it with its own.
        StoreTable t(&other);
        QVERIFY(t.create(m_file, RwTableName.toString()).ok());
    } else if (damage == "folder") {
        // Points the data path at a subfolder that was never made.
        useDataPath(m_dir->filePath("gone"));
    } else {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Overwrites the file with 4096 filler bytes.
        f.write(QByteArray(4096, 'x'));
    }

    // The scripted answers are used in order by the questions as they are asked.
    for (MessageAnswer answer : answers)
        m_messages->answerMessage(QString(), answer);
    QCOMPARE(OpenReportStore(), opens);
    QCOMPARE(m_messages->askedTitles(), titles);
    QCOMPARE(m_messages->endReasons(), ended);
    // A successful open counts one use, and a failed one counts none.
    QCOMPARE(rwState().RwFileUses, opens ? 1 : 0);
    if (opens) {
        QCOMPARE(addDefinition("ViewProduct", "After the rebuild"), 1);
        CloseReportStore();
        m_messages->clear();
        // After the rebuild the keys match the library's declaration, so reopening asks nothing.
        QVERIFY(OpenReportStore()); // the keys are valid now
        QVERIFY(m_messages->askedTitles().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestDefinitionFile)
#include "tst_definitionfile.moc"
