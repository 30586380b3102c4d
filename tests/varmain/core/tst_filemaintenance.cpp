/*
 * Drives the File Manager window inside a test MDI frame against a new temporary folder and checks
 * what its actions leave in the list's rows and on disk. init points the startup folder and data
 * path at that folder, starts the dictionary and the frame, and fills each of the five tables with
 * a few records; cleanup closes every window and fails the test if the dialog script saw a box it
 * was not told of. Each test opens a File Manager, tags or highlights rows, and calls run, which
 * clicks a button, hooks the progress window the host opens to gather its files-left values,
 * finished rows and texts a screen reader cannot read, and waits until that window is gone. Holder
 * and the maint_child program act as a second process that keeps a file open, or that is killed in
 * the middle of a build or pack. Damage and older layouts are made with raw SQLite and the store
 * damage helpers before the File Manager opens the file.
 */
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/procedurewindow.h"
#include "layoutcheck.h"
#include "mdiframe.h"
#include "runtime/regularfile.h"
#include "runtime/sqlitedb.h"
#include "runtime/storecursor.h"
#include "runtime/storetable.h"
#include "runtime/writefailure.h"
#include "screenreadercheck.h"
#include "screenshots.h"
#include "stopkeys.h"
#include "storedamage.h"
#include "varmain/core/filemaintenance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

// The rows in the order the list shows them. defOfRow and the loops from CurrencyRow to VendorsRow
// rely on this order, so a new row must keep VendorsRow last.
enum Row { CurrencyRow, CustomersRow, LookupRow, ProductsRow, VendorsRow };

const TableDef *defOfRow(int row)
{
    // Same order as Row. row is not checked, so only 0 to 4 are valid.
    const TableDef *defs[] = {&currencyDef(), &customersDef(), &lookupDef(), &productsDef(), &vendorsDef()};
    return defs[row];
}

// Matches the button text exactly, mnemonic ampersand included, so callers pass "&Build", not
// "Build". Returns the first match, or null when none has that text.
QPushButton *button(QWidget *w, const QString &text)
{
    // Searches every push button under w, not just its direct children.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    // No push button under w has this text.
    return nullptr;
}

// A window that keeps Customers open, as a browse does.
class CustomersUser : public ProcedureWindow
{
public:
    // The object name under which the host knows this window.
    CustomersUser()
        : ProcedureWindow(QStringLiteral("CustomersUser"))
    { }
    // Opens the shared Customers access; when the open fails the window refuses to start, so a
    // started CustomersUser always holds Customers open.
    int init() override { return CustomersAccess->open() == 0 ? OutcomeProceed : OutcomeFatal; }
    // Closing the window closes Customers again, which is how openingClosesTheOtherWindows sees
    // that the File Manager ended it.
    int shutdown() override
    {
        // Releases the access init opened.
        CustomersAccess->close();
        // Lets the host go on closing the window.
        return OutcomeProceed;
    }
};

// A second program holding a data file open until it is told to close.
struct Holder
{
    // The maint_child process; it lives as long as the Holder does.
    QProcess process;
    // True only when the child opened the file and said so with an open code of 0; false when it
    // did not start, said nothing within 30 s, or reported another code.
    bool start(const QString &label, const QString &storedName)
    {
        // MAINT_CHILD is the path of the maint_child program; "hold" makes it open the file shared
        // for reading and writing and print "ready <code>".
        process.start(QStringLiteral(MAINT_CHILD), {QStringLiteral("hold"), label, storedName});
        // Waits up to 30 s for the child to start.
        if (!process.waitForStarted(30000))
            return false;
        // Waits for a whole line, up to 30 s for each piece of output, since the open may take
        // time after the start.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000))
                return false;
        // Any code other than 0 means the file is not held, so the test that relies on a refusal
        // cannot go on.
        return process.readLine().trimmed() == "ready 0";
    }
    // How a refusal names the lock file of the data file `path` and this
    // holder.
    QString holding(const QString &path) const
    {
        // The text a refusal appends: the lock file beside the data file, the child's process id
        // and the user name of the effective user id. The child is started by this process as the
        // same user, so its owner is that same name.
        return QStringLiteral("%1.lck is held by maint_child (process %2 of %3)")
            .arg(path)
            .arg(process.processId())
            .arg(ownerName(::geteuid()));
    }
    // Ends the child even when a test failed early, so the file is free for cleanup and the next
    // test.
    ~Holder()
    {
        // maint_child leaves its read loop on the line "close".
        process.write("close\n");
        // EOF on its input also ends that loop, if the line was not read.
        process.closeWriteChannel();
        // Waits up to 30 s so the file is closed before the destructor returns.
        process.waitForFinished(30000);
    }
};

} // namespace

// The File Manager driven through its window: which files a run takes, what
// the rows show afterwards, files that cannot be opened, the repair program
// started by "&Fix", and files that survive the death of the process that
// builds or packs them.
class TestFileMaintenance : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after every test function and every data row, so each
    // test starts from new files, a new frame and empty gathered lists.
    void init();
    void cleanup();

    void tagAllInfoFillsEveryRow();
    void buildRebuildsHighlightedFileOnly();
    // Each _data slot supplies the rows of the test of the same name; every row runs once, with
    // init and cleanup around it.
    void tagAllRunsEveryFileInOrder_data();
    void tagAllRunsEveryFileInOrder();
    void tagsAreWhatIsProcessed();
    void fileThatCannotBeOpenedIsReportedInItsRow_data();
    void fileThatCannotBeOpenedIsReportedInItsRow();
    void cancelEndsTheRun_data();
    void cancelEndsTheRun();
    void packShrinksAndKeepsEveryRecord();
    void openingClosesTheOtherWindows();
    void fixStartsTheRepairProgram_data();
    void fixStartsTheRepairProgram();
    void fixAsksBeforeAMultiTableFile();
    void damagedFileShownByInfoAndFix();
    void damagedFileFixed_data();
    void damagedFileFixed();
    void fixShowsARefusalInTheRow();
    void fixLeavesASoundFileAsItIs_data();
    void fixLeavesASoundFileAsItIs();
    void laterOutcomeReplacesTheRow_data();
    void laterOutcomeReplacesTheRow();
    void fixTellsWhatWasLostAndWhy_data();
    void fixTellsWhatWasLostAndWhy();
    void killDuringWorkKeepsCommittedRecords_data();
    void killDuringWorkKeepsCommittedRecords();
    void windowsAreWhole();

private:
    // Starts a new File Manager in the frame's host and returns it, or null when the host would
    // not start it.
    FileMaintenance *open();
    // Runs the action of `caption` and waits until its progress window ended.
    void run(FileMaintenance *w, const QString &caption);
    // The text of one column of a top-level row; the row must exist.
    QString cell(FileMaintenance *w, int row, int column) const { return w->list()->topLevelItem(row)->text(column); }
    // The name passed to StoreTable for a row's file; StoreTable::resolvedPath turns it into the
    // path on disk.
    QString storedName(int row) const;
    // Creates the file of `row` with `count` records.
    void fill(int row, int count, int memoLength = 0);
    // The record count read through a fresh open in `mode`, or -1 when the open or the count
    // fails.
    qint64 countRecords(int row, int mode = OpenMode::SharedRead);

    // Removed after the frame and the dictionary in cleanup, so no window has a file open in it
    // when it goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Answers the message boxes a test scripts and keeps every box asked, in order.
    std::unique_ptr<DialogScript> m_script;
    // The MDI frame whose host starts each window.
    std::unique_ptr<MdiFrame> m_frame;
    // Every files-left value the progress window showed, in order, across all runs of one test.
    QList<int> m_filesLeft;
    // The rows the progress window reported done, in order.
    QList<int> m_doneRows;
    // Texts a screen reader could not read, gathered each time files-left changed; run fails when
    // any is here.
    QStringList m_unheard;
};

// Runs before each test: the data path must be set before SetDataFileNames and DictionaryInit,
// which are called again after each setDataPath, as fixStartsTheRepairProgram does.
void TestFileMaintenance::init()
{
    // A new folder for each test, so no file left by one test is seen by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    // Every table but Currency lives in the data folder; Currency lives in the startup folder
    // itself (see storedName).
    QDir(m_dir->path()).mkpath(QStringLiteral("data"));
    setStartupFolder(m_dir->path());
    setDataPath(m_dir->filePath(QStringLiteral("data")) + QLatin1Char('/'));
    SetDataFileNames();
    DictionaryInit();
    m_frame = std::make_unique<MdiFrame>();
    // The frame must be shown and active before a window is started in it.
    QVERIFY(m_frame->showActive());
    // The gathered lists are members, so they would carry over between tests without this.
    m_filesLeft.clear();
    m_unheard.clear();
    m_doneRows.clear();
    // Each row gets row + 2 records: Currency 2, Customers 3, Lookup 4, Products 5, Vendors 6.
    // Tests compare the Records column with these counts.
    for (int row = CurrencyRow; row <= VendorsRow; ++row)
        fill(row, row + 2);
}

// Closes the windows before the dictionary is torn down, so their tables are closed first.
void TestFileMaintenance::cleanup()
{
    // Closing every window also ends any progress window still open.
    m_frame->host.closeAll();
    m_frame.reset();
    DictionaryKill();
    // The script's report is read before the script goes, since it lives in the script.
    const QString problems = m_script->report();
    m_script.reset();
    m_dir.reset();
    // Checked last, after all teardown, because a failing QVERIFY returns at once and would leave
    // the frame, dictionary and folder for the next test.
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QString TestFileMaintenance::storedName(int row) const
{
    // Currency: "CURRENCY" in the startup folder; any other row: the data path followed by the
    // table's label, e.g. "<data path>Products".
    return row == CurrencyRow ? QDir(startupFolder()).filePath(QStringLiteral("CURRENCY"))
                              : dataPath() + defOfRow(row)->label;
}

// Creates the file, opens it and inserts `count` records in one bulk write. Tests that fill a row
// again remove its file first.
void TestFileMaintenance::fill(int row, int count, int memoLength)
{
    const TableDef *def = defOfRow(row);
    // A table object of its own, closed when fill returns.
    StoreTable t(def);
    QVERIFY(t.create(storedName(row), def->label).ok());
    QCOMPARE(t.open(storedName(row), def->label).code, 0);
    // The inserts are written together between beginBulkWrite and endBulkWrite.
    QVERIFY(t.beginBulkWrite().ok());
    for (int i = 0; i < count; ++i) {
        Record r(def);
        // Currency's first field holds three characters.
        r.setText(0, def == &currencyDef() ? QString::number(i)
                                           : QStringLiteral("%1 %2").arg(def->label).arg(i, 6, 10, QChar('0')));
        if (def->hasMemo())
            r.setMemo(QString(memoLength, QChar('a' + i % 26)));
        QCOMPARE(t.insert(r).code, 0);
    }
    QVERIFY(t.endBulkWrite().ok());
}

qint64 TestFileMaintenance::countRecords(int row, int mode)
{
    // A fresh table object, so the count does not depend on any open the test holds.
    StoreTable t(defOfRow(row));
    if (t.open(storedName(row), defOfRow(row)->label, mode).code != 0)
        return -1;
    // -1 when the count cannot be read.
    return t.records().valueOr(-1);
}

// The window is handed to the host, which closes it in cleanup; the test keeps only the pointer.
FileMaintenance *TestFileMaintenance::open()
{
    auto *w = new FileMaintenance;
    if (!m_frame->host.start(w))
        return nullptr;
    return w;
}

// Only one progress window is expected for each click.
void TestFileMaintenance::run(FileMaintenance *w, const QString &caption)
{
    // Becomes null when the progress window is destroyed, which is what the wait below watches.
    QPointer<MaintenanceProgress> progress;
    // Hooked before the click, since the host opens the progress window while the click is
    // handled. The lambda captures locals by reference, so the hook is removed before run returns.
    auto hook = connect(&m_frame->host, &WindowHost::windowOpened, this, [&](ProcedureWindow *opened) {
        // Other windows opened meanwhile leave progress null.
        progress = qobject_cast<MaintenanceProgress *>(opened);
        if (progress) {
            // Connected on the progress window itself, so these connections end with it; p is
            // taken as a plain pointer for the unreadable-text check.
            connect(progress, &MaintenanceProgress::filesLeftShown, this, [this, p = progress.data()](int n) {
                // Records every value shown, so a test can compare the whole countdown.
                m_filesLeft << n;
                // While the work runs, a screen reader hears every value.
                m_unheard += unreadableTexts(p);
            });
            // Records the row of each file as the work finishes it.
            connect(progress, &MaintenanceProgress::fileDone, this, [this](int row) { m_doneRows << row; });
        }
    });
    // Scripted message boxes the work raises are answered by m_script during this click and the
    // wait below.
    QTest::mouseClick(button(w, caption), Qt::LeftButton);
    // Later windows, such as one from the next run, are not caught by this hook.
    disconnect(hook);
    // Fails when the click opened no progress window, e.g. when no button had that caption.
    QVERIFY(progress);
    QCOMPARE(progress->windowTitle(), QStringLiteral("Progress..."));
    // Up to 60 s for the work to end and the progress window to be destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!progress, 60000);
    // The File Manager and its sub-window are disabled while the work runs; the next click needs
    // both enabled again.
    QTRY_VERIFY(w->isEnabled() && w->subWindow()->isEnabled());
    // Lists each text that was not readable, one per line.
    QVERIFY2(m_unheard.isEmpty(), qPrintable(m_unheard.join(QLatin1Char('\n'))));
}

// Info on every tagged file: each row shows its record count and stored name, and Untag All clears
// every tag.
void TestFileMaintenance::tagAllInfoFillsEveryRow()
{
    FileMaintenance *w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("File Manager"));
    // Keyboard focus lands on the list once the window is open.
    QTRY_COMPARE(QApplication::focusWidget(), w->list());
    const QStringList tables
        = {"Currency", "Customer Information", "Lookup - Reference", "Product Information", "Vendor Information"};
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(cell(w, row, FileMaintenance::TableColumn), tables.at(row));
        // Before any action reads a file, the Records column shows "?".
        QCOMPARE(cell(w, row, FileMaintenance::RecordsColumn), QStringLiteral("?"));
    }
    QTest::mouseClick(button(w, "&Tag All"), Qt::LeftButton);
    run(w, "&Info");
    // Five tagged files: the countdown starts at 5 and drops by one per file to 0.
    QCOMPARE(m_filesLeft, (QList<int>{5, 4, 3, 2, 1, 0}));
    for (int row = 0; row < 5; ++row) {
        // Info fills in row + 2 records and puts the stored name in the File column.
        QCOMPARE(cell(w, row, FileMaintenance::RecordsColumn), QString::number(row + 2));
        QCOMPARE(cell(w, row, FileMaintenance::FileColumn), storedName(row));
    }
    // No message box came up.
    QVERIFY(m_script->asked().isEmpty());
    QTest::mouseClick(button(w, "&Untag All"), Qt::LeftButton);
    for (int row = 0; row < 5; ++row)
        QVERIFY(!w->isTagged(row));
}

// The stale keys and the INTEGER price column are made straight in SQLite, then Build is run on
// the highlighted Products row alone.
void TestFileMaintenance::buildRebuildsHighlightedFileOnly()
{
    // Products' keys recorded as stale: the file opens with 46 until rebuilt.
    // Its price column is an earlier build's, which Build converts.
    const QByteArray integerPrice
        = "SELECT count(*) FROM pragma_table_info('Products') WHERE name = 'Price' AND type = 'INTEGER'";
    {
        // Each block closes its connection at its end, before the next open of the file.
        SqliteDb db;
        QCOMPARE(db.open(StoreTable::resolvedPath(storedName(ProductsRow)), false), SQLITE_OK);
        // Marks the keys stale in the table list the store keeps.
        QCOMPARE(db.exec("UPDATE varn_tables SET keys = 'stale'"), SQLITE_OK);
        // Lets the next statement rewrite the stored CREATE TABLE text, here so Price is declared
        // INTEGER.
        QCOMPARE(db.exec("PRAGMA writable_schema = ON"), SQLITE_OK);
        QCOMPARE(db.exec("UPDATE sqlite_master SET sql = replace(sql, '\"Price\" NOT NULL', "
                         "'\"Price\" INTEGER NOT NULL') WHERE name = 'Products'"),
                 SQLITE_OK);
    }
    {
        // A new connection reads the rewritten schema; the check below proves the change took.
        SqliteDb db;
        QCOMPARE(db.open(StoreTable::resolvedPath(storedName(ProductsRow)), false), SQLITE_OK);
        QCOMPARE(db.queryInt(integerPrice.constData()), 1);
    }
    StoreTable probe(&productsDef());
    // The code the existing comment names: the stale keys block a shared open until the rebuild.
    QCOMPARE(probe.open(storedName(ProductsRow), "Products", OpenMode::SharedRead).code, 46);
    // The probe is closed before the File Manager runs.
    QVERIFY(probe.close().ok());

    FileMaintenance *w = open();
    QVERIFY(w);
    // Highlighted, not tagged: with no tags, Build works on the current row only.
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    run(w, "&Build");
    // One file: 1, then 0.
    QCOMPARE(m_filesLeft, (QList<int>{1, 0}));
    // After the rebuild the same shared open succeeds.
    QCOMPARE(probe.open(storedName(ProductsRow), "Products", OpenMode::SharedRead).code, 0);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(cell(w, row, FileMaintenance::RecordsColumn), row == ProductsRow ? QStringLiteral("5") : "?");
    SqliteDb db;
    QCOMPARE(db.open(StoreTable::resolvedPath(storedName(ProductsRow)), false), SQLITE_OK);
    // No Price column of INTEGER type is left after Build converted the layout.
    QCOMPARE(db.queryInt(integerPrice.constData()), 0);
}

void TestFileMaintenance::tagAllRunsEveryFileInOrder_data()
{
    QTest::addColumn<QString>("caption");
    // Each row clicks the button of that caption.
    QTest::newRow("build") << "&Build";
    QTest::newRow("pack") << "&Pack";
    QTest::newRow("release") << "&Release";
}

// Build, Pack and Release on every tagged file handle them in row order and leave each record and
// each file free.
void TestFileMaintenance::tagAllRunsEveryFileInOrder()
{
    QFETCH(QString, caption);
    FileMaintenance *w = open();
    QVERIFY(w);
    QTest::mouseClick(button(w, "&Tag All"), Qt::LeftButton);
    run(w, caption);
    // One report per row, in the order of the list.
    QCOMPARE(m_doneRows, (QList<int>{CurrencyRow, CustomersRow, LookupRow, ProductsRow, VendorsRow}));
    QCOMPARE(m_filesLeft, (QList<int>{5, 4, 3, 2, 1, 0}));
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(cell(w, row, FileMaintenance::RecordsColumn), QString::number(row + 2));
        // Unlike Info, these actions leave the File column blank.
        QCOMPARE(cell(w, row, FileMaintenance::FileColumn), QString());
        // An exclusive open succeeds, so the action left no file open.
        QCOMPARE(countRecords(row, OpenMode::Exclusive), qint64(row + 2));
    }
    QVERIFY(m_script->asked().isEmpty());
}

// Only tagged rows are processed; the highlighted but untagged Vendors row is not.
void TestFileMaintenance::tagsAreWhatIsProcessed()
{
    FileMaintenance *w = open();
    QVERIFY(w);
    // Tagged from the keyboard: Space on the highlighted row ticks it.
    for (int row : {CustomersRow, ProductsRow}) {
        // Puts the cursor on the tag column of the row, where Space ticks it.
        w->list()->setCurrentItem(w->list()->topLevelItem(row), FileMaintenance::TagColumn);
        QTest::keyClick(w->list(), Qt::Key_Space);
        QVERIFY(w->isTagged(row));
        // The tag is also told to a screen reader through the row's accessible text.
        QCOMPARE(w->list()->topLevelItem(row)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Tagged"));
    }
    // Vendors highlighted but untagged: with tags present, the highlighted row is not added.
    w->list()->setCurrentItem(w->list()->topLevelItem(VendorsRow));
    run(w, "&Info");
    for (int row = 0; row < 5; ++row) {
        const bool tagged = row == CustomersRow || row == ProductsRow;
        // Info writes a stored name only into the two tagged rows.
        QCOMPARE(!cell(w, row, FileMaintenance::FileColumn).isEmpty(), tagged);
    }
}

void TestFileMaintenance::fileThatCannotBeOpenedIsReportedInItsRow_data()
{
    // True: another program holds the file; false: the file is removed.
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("error");
    QTest::newRow("held by another program") << true << "Error : Access Denied";
    QTest::newRow("missing") << false << "Error : File Not Found";
}

// A file that cannot be opened leaves its error in its row, and the run goes on to the next tagged
// file.
void TestFileMaintenance::fileThatCannotBeOpenedIsReportedInItsRow()
{
    QFETCH(bool, held);
    QFETCH(QString, error);
    // Started only in the held case; in the missing case it is left unstarted.
    Holder holder;
    if (held)
        QVERIFY(holder.start("Customers", storedName(CustomersRow)));
    else
        QVERIFY(QFile::remove(StoreTable::resolvedPath(storedName(CustomersRow))));
    // Only the held file brings up the "File Access Error" box, answered with Ok.
    if (held)
        m_script->answerMessage(QStringLiteral("File Access Error"), MessageAnswer::Ok);

    FileMaintenance *w = open();
    QVERIFY(w);
    // Lookup is tagged after Customers to show the run goes on past the failure.
    w->setTagged(CustomersRow, true);
    w->setTagged(LookupRow, true);
    run(w, "&Build");
    VERIFY_SCRIPT(*m_script);
    // The box text joins its lines with '|', as shown.
    if (held)
        QVERIFY(m_script->asked().first().text.contains(
            "This option requires exclusive file access.|Please ensure no other users are in the system. |An "
            "error occured trying to open the file : Error Access Denied"));
    QCOMPARE(cell(w, CustomersRow, FileMaintenance::RecordsColumn), QStringLiteral("?"));
    // Held: the error followed by who holds the lock, e.g. "Error : Access Denied (<path>.lck is
    // held by maint_child ...)"; missing: the error alone.
    QCOMPARE(
        cell(w, CustomersRow, FileMaintenance::FileColumn),
        held ? QStringLiteral("%1 (%2)").arg(error, holder.holding(StoreTable::resolvedPath(storedName(CustomersRow))))
             : error);
    // Lookup was still processed and shows its 4 records.
    QCOMPARE(cell(w, LookupRow, FileMaintenance::RecordsColumn), QStringLiteral("4"));
    // Both files counted down, the failed one included.
    QCOMPARE(m_filesLeft, (QList<int>{2, 1, 0}));
}

// addStopRows supplies the ways of asking to stop that askToStop acts out.
void TestFileMaintenance::cancelEndsTheRun_data() { addStopRows(); }

// Cancel on the progress window while a box holds the work ends the run before Lookup.
void TestFileMaintenance::cancelEndsTheRun()
{
    QFETCH(StopBy, stopBy);
    // Holding Customers raises the box during which Cancel is pressed.
    Holder holder;
    QVERIFY(holder.start("Customers", storedName(CustomersRow)));
    FileMaintenance *w = open();
    QVERIFY(w);
    w->setTagged(CustomersRow, true);
    w->setTagged(LookupRow, true);
    // "&Cancel" pressed (or Esc on it or on the window) while the box
    // about Customers is up.
    m_script->answerMessage(QStringLiteral("File Access Error"), MessageAnswer::Ok, [this, stopBy] {
        // The progress window is found in the MDI area, as run has not returned yet.
        auto *progress = m_frame->area->findChild<MaintenanceProgress *>();
        QVERIFY(progress);
        askToStop(stopBy, progress->cancelButton(), progress);
    });
    run(w, "&Pack");
    // Lookup was never processed, so it keeps its "?".
    QCOMPARE(cell(w, LookupRow, FileMaintenance::RecordsColumn), QStringLiteral("?"));
    // The countdown stopped at 1: Customers, the first tagged file, was counted, Lookup was not.
    QCOMPARE(m_filesLeft.last(), 1);
}

// Pack frees the room of removed records and keeps each remaining record under its row id with its
// text and memo.
void TestFileMaintenance::packShrinksAndKeepsEveryRecord()
{
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    QVERIFY(QFile::remove(path));
    // 1500 records with 400-character memos make a file large enough that the freed room shows in
    // its size.
    fill(ProductsRow, 1500, 400);
    QMap<qint64, QString> kept;
    {
        StoreTable t(&productsDef());
        QCOMPARE(t.open(storedName(ProductsRow), "Products").code, 0);
        StoreCursor c(t, -1);
        Record r;
        QList<Record> gone;
        // Every fourth record read is kept: 375 of 1500; the other 1125 are removed. kept maps
        // each row id to its description and memo.
        for (int i = 0; c.next(r); ++i) {
            if (i % 4 == 0)
                kept.insert(r.rowId(), r.text(PRO::Description) + r.memo());
            else
                gone << r;
        }
        // All removals in one bulk write.
        QVERIFY(t.beginBulkWrite().ok());
        for (const Record &g : gone)
            QCOMPARE(t.remove(g).code, 0);
        QVERIFY(t.endBulkWrite().ok());
    }
    // The size after the removals, before Pack.
    const qint64 before = QFileInfo(path).size();

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    run(w, "&Pack");
    // Pack fills in the Records column: 375.
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::RecordsColumn), QString::number(kept.size()));
    // Pack must at least halve the file; on failure the new size is printed.
    QVERIFY2(QFileInfo(path).size() < before / 2, qPrintable(QString::number(QFileInfo(path).size())));

    StoreTable t(&productsDef());
    QCOMPARE(t.open(storedName(ProductsRow), "Products", OpenMode::SharedRead).code, 0);
    QCOMPARE(t.records().valueOr(-1), qint64(kept.size()));
    // Each kept record is fetched by its old row id, so Pack must not renumber rows.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        Record r;
        QCOMPARE(t.fetchRow(it.key(), r).code, 0);
        QCOMPARE(r.text(PRO::Description) + r.memo(), it.value());
    }
}

// Starting the File Manager closes the other windows and with them their open tables, and Build
// can then take Customers.
void TestFileMaintenance::openingClosesTheOtherWindows()
{
    // Becomes null when the host destroys the window.
    QPointer<ProcedureWindow> user = new CustomersUser;
    // Customers is open through this window before the File Manager starts.
    QVERIFY(m_frame->host.start(user));
    QVERIFY(CustomersAccess->isOpen());
    // Started as the frame's "&File Manager" starts it.
    registerFileMaintenance();
    auto *w = qobject_cast<FileMaintenance *>(createProcedure(QStringLiteral("FileMaintenance")));
    QVERIFY(w);
    QVERIFY(m_frame->host.start(w));
    // The other window is destroyed once the File Manager starts.
    QTRY_VERIFY(!user);
    // Its shutdown closed Customers.
    QVERIFY(!CustomersAccess->isOpen());
    w->list()->setCurrentItem(w->list()->topLevelItem(CustomersRow));
    run(w, "&Build");
    // Build then took Customers and shows its 3 records.
    QCOMPARE(cell(w, CustomersRow, FileMaintenance::RecordsColumn), QStringLiteral("3"));
}

void TestFileMaintenance::fixStartsTheRepairProgram_data()
{
    // "store": a real Lookup file; "missing": none; "text": a line of text; "blocked": a real file
    // with a folder where the example file would go.
    QTest::addColumn<QString>("file");    // what the Lookup file is
    // The box's text begins with this; blank means no box came up.
    QTest::addColumn<QString>("message"); // the box shown; blank: the repair program ran
    QTest::newRow("sound file") << "store"
                                << "";
    QTest::newRow("missing") << "missing"
                             << "Unable to create TPE Example file.";
    QTest::newRow("another kind of file") << "text"
                                          << "Not a TOPSPEED file.";
    // The box text goes on after this with the reason the write failed.
    QTest::newRow("example cannot be written") << "blocked"
                                               << "Error creating TPE file : ";
}

// Fix runs the repair program on the Lookup file in a data folder whose name has spaces, a
// semicolon, quotes and a dollar sign; the outcome depends on what the Lookup file is.
void TestFileMaintenance::fixStartsTheRepairProgram()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    // A data path whose name a shell would split or expand.
    const QString odd = m_dir->filePath(QStringLiteral("my data; 'x' $HOME")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(odd));
    setDataPath(odd);
    // Recomputed after setDataPath, so the file names follow the new folder.
    SetDataFileNames();
    const QString path = StoreTable::resolvedPath(storedName(LookupRow));
    // Both "store" and "blocked" need a real Lookup file.
    if (file == "store" || file == "blocked")
        fill(LookupRow, 3);
    if (file == "blocked")
        QVERIFY(QDir().mkpath(odd + "Lookup.tpe/in the way"));
    if (file == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file that is not a store file.
        f.write("Category,Description\n");
    }
    if (!message.isEmpty())
        m_script->answerMessage(QStringLiteral("Error"), MessageAnswer::Ok);

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(LookupRow));
    run(w, "&Fix");
    VERIFY_SCRIPT(*m_script);
    if (!message.isEmpty()) {
        // startsWith, since the text may go on with a reason; on failure the whole text is
        // printed.
        QVERIFY2(m_script->asked().first().text.startsWith(message), qPrintable(m_script->asked().first().text));
        return;
    }
    // The repair program ran on the file's own names; it found the file
    // sound, and nothing is left beside it.
    QCOMPARE(cell(w, LookupRow, FileMaintenance::FileColumn), QStringLiteral("No damage found; nothing changed."));
    // Only the table file and its lock file are left; any example file or log of this run was
    // removed.
    QCOMPARE(QDir(odd).entryList({"Lookup.*"}, QDir::AllEntries | QDir::System),
             (QStringList{"Lookup.tps", "Lookup.tps.lck"}));
    // Fix does not count records, so the row keeps its "?".
    QCOMPARE(cell(w, LookupRow, FileMaintenance::RecordsColumn), QStringLiteral("?"));
}

// Products with a page overwritten: Info reports the error in the row as
// Build does; Fix repairs it and its row says what was kept and lost and
// where the damaged file is.
void TestFileMaintenance::damagedFileShownByInfoAndFix()
{
    // The file on disk behind the Products row.
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    QVERIFY(QFile::remove(path));
    // 1200 records with 150-character memos, so the file has pages in the middle to damage.
    fill(ProductsRow, 1200, 150);
    // damageMiddleLeaf returns how many records the overwritten page held.
    const int lost = damageMiddleLeaf(path);
    QVERIFY(lost > 0);

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    run(w, "&Info");
    // Info and Build both report the same malformed-image error.
    const QString malformed = QStringLiteral("Error : File System Error (database disk image is malformed)");
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::RecordsColumn), QStringLiteral("?"));
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn), malformed);
    // A picture of the row with its error, when screenshots are asked for.
    QVERIFY(saveScreenshot(m_frame->area, QStringLiteral("filemanager-info-damaged.png")));
    run(w, "&Build");
    // Build cannot repair the file, so the row keeps the error.
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn), malformed);

    run(w, "&Fix");
    // The damaged file is kept beside the repaired one as Products.bak.
    const QString backup = QFileInfo(path).dir().filePath(QStringLiteral("Products.bak"));
    // With 40 records on the damaged page, the row reads "Repaired: 1160 records kept, 40 lost.
    // The damaged file is kept as <folder>/Products.bak."
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn),
             QStringLiteral("Repaired: %1 records kept, %2 lost. The damaged file is kept as %3.")
                 .arg(1200 - lost)
                 .arg(lost)
                 .arg(backup));
    QVERIFY(QFileInfo::exists(backup));
    // Whole in the tip where the column cuts it short.
    QCOMPARE(w->list()->topLevelItem(ProductsRow)->toolTip(FileMaintenance::FileColumn),
             cell(w, ProductsRow, FileMaintenance::FileColumn));
    QVERIFY(saveScreenshot(m_frame->area, QStringLiteral("filemanager-fixed.png")));
    // After the repair Info opens the file again and counts what was kept.
    run(w, "&Info");
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::RecordsColumn), QString::number(1200 - lost));
    // Info puts the stored name back in place of the repair's text.
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn), storedName(ProductsRow));
    QVERIFY(m_script->asked().isEmpty());
}

void TestFileMaintenance::damagedFileFixed_data()
{
    // Blank: the test zeroes the first page itself; otherwise the name makeDamagedProducts builds.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said"); // what the row says before where the damaged file is kept
    QTest::addColumn<qint64>("records");
    QTest::newRow("first page zeroed") << ""
                                       << "Repaired: 1200 records kept, 0 lost. The count of lost records may be short."
                                       << qint64(1200);
    QTest::newRow("cut short by a crash")
        << "cut-short-two-leaves-damaged"
        << "Repaired: 173 records kept whole, 1 kept cut, 126 lost. The count of lost records may be short. The file "
           "is cut short: 10 of its 27 pages are missing."
        << qint64(174);
    QTest::newRow("memo chains loop") << "memo-overflow-chains-loop"
                                      << "Repaired: 298 records kept whole, 2 kept cut, 0 lost." << qint64(300);
}

// Products whose first page (the header and catalogue) was zeroed: Fix
// still hands it to the repair program, which keeps every record from the
// other pages, and the row says that more may be lost than counted.
// Products whose long memos go on on pages that loop: the row tells the
// records kept cut apart from those kept whole. Products cut short by a
// crash: the row says so, and that the count of lost records may be short.
void TestFileMaintenance::damagedFileFixed()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    QFETCH(qint64, records);
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    // Blank damage: a fresh file whose start is overwritten here.
    if (damage.isEmpty()) {
        QVERIFY(QFile::remove(path));
        fill(ProductsRow, 1200, 150);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Writes 4096 zero bytes over the start of the file; opened ReadWrite, so the rest of it
        // stays.
        QCOMPARE(f.write(QByteArray(4096, '\0')), qint64(4096));
    } else {
        // The named damage is built by the store damage helper.
        QVERIFY(makeDamagedProducts(path, damage));
    }

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    run(w, "&Fix");
    const QString backup = QFileInfo(path).dir().filePath(QStringLiteral("Products.bak"));
    // The row's text always ends with where the damaged file is kept.
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn),
             QStringLiteral("%1 The damaged file is kept as %2.").arg(said, backup));
    // Records kept cut count along with those kept whole.
    QCOMPARE(countRecords(ProductsRow), records);
    QVERIFY(m_script->asked().isEmpty());
}

// Another program holds the file: the repair program refuses, and the row
// says so; a sound file is left alone, and the row says that.
void TestFileMaintenance::fixShowsARefusalInTheRow()
{
    // The lock text of the refusal names this path.
    const QString path = StoreTable::resolvedPath(storedName(LookupRow));
    {
        // The block ends the holder, and so frees the file, before the second Fix.
        Holder holder;
        QVERIFY(holder.start("Lookup", storedName(LookupRow)));
        FileMaintenance *w = open();
        QVERIFY(w);
        w->list()->setCurrentItem(w->list()->topLevelItem(LookupRow));
        // Fix asks no box when refused; the refusal goes into the row.
        run(w, "&Fix");
        QCOMPARE(cell(w, LookupRow, FileMaintenance::FileColumn),
                 QStringLiteral("Error : %1 is in use by another program (%2); close it there and try again.")
                     .arg(path, holder.holding(path)));
        // The first File Manager is closed, and the second Fix runs in a new one.
        w->close();
    }
    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(LookupRow));
    run(w, "&Fix");
    // The verdict first, where the column shows it.
    QCOMPARE(cell(w, LookupRow, FileMaintenance::FileColumn), QStringLiteral("No damage found; nothing changed."));
    QVERIFY(m_script->asked().isEmpty());
}

void TestFileMaintenance::fixLeavesASoundFileAsItIs_data()
{
    // The action run on the changed file.
    QTest::addColumn<QString>("caption"); // "&Fix" or "&Build"
    QTest::addColumn<QString>("change");  // made to the sound file in the sqlite3 shell's way
    QTest::addColumn<bool>("earlier");    // and its price column an earlier build's
    QTest::addColumn<QString>("shown");   // the "File" column afterwards
    QTest::addColumn<QString>("kept");    // user's objects there afterwards, by name
    const QString nothing = QStringLiteral("No damage found; nothing changed.");
    const QString converted = QStringLiteral("No damage found; converted from an earlier layout.");
    const QString audit = QStringLiteral("CREATE TABLE audit(t TEXT); CREATE TRIGGER user_trg AFTER INSERT ON "
                                         "Products BEGIN INSERT INTO audit VALUES(NEW.Description); END;");
    const QString secondStatement = QStringLiteral(" PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                                   "sql || '; DELETE FROM Products' WHERE name = 'user_trg';");
    const QString leftOut = QStringLiteral("Left out: trigger user_trg (its stored text holds more than one "
                                           "statement); it could not be made again.");
    const QString objects = audit
                            + QStringLiteral(" CREATE INDEX user_idx ON Products(PCategory); CREATE VIEW user_view AS "
                                             "SELECT \"_id\", Description FROM Products; CREATE TRIGGER "
                                             "user_view_insert INSTEAD OF INSERT ON user_view BEGIN INSERT INTO "
                                             "Products(Description) VALUES(NEW.Description); END;");
    const QString allKept = QStringLiteral("user_idx,user_trg,user_view,user_view_insert");
    // Each row: caption, SQL run on the file, earlier price column or not, the File column
    // afterwards, the kept user objects.
    QTest::newRow("fix, a user's index") << "&Fix"
                                         << "CREATE INDEX user_idx ON Products(PCategory);" << false << nothing
                                         << "user_idx";
    QTest::newRow("fix, a user's column") << "&Fix"
                                          << "ALTER TABLE Products ADD COLUMN MyNote TEXT; UPDATE Products SET "
                                             "MyNote = 'x';"
                                          << false << nothing << "";
    // A column the example file has is dropped, and Fix adds it back.
    QTest::newRow("fix, an example column dropped")
        << "&Fix"
        << "ALTER TABLE Products DROP COLUMN SerialN;" << false << "No damage found; the example file's columns added."
        << "";
    // No statement, only the earlier layout of the price column.
    QTest::newRow("fix, an earlier build's columns") << "&Fix"
                                                     << "" << true << converted << "";
    QTest::newRow("fix, an earlier build's columns, a user's view, triggers and index")
        << "&Fix" << objects << true << converted << allKept;
    // Build converts as Fix does but leaves the File column blank.
    QTest::newRow("build, an earlier build's columns, a user's view, triggers and index")
        << "&Build" << objects << true << "" << allKept;
    // The trigger's stored text is made to end with a second statement, so it cannot be made again
    // and is named as left out.
    QTest::newRow("fix, an earlier build's columns, a trigger's stored text holding a second statement")
        << "&Fix" << audit + secondStatement << true << converted + u' ' + leftOut << "";
    // Build shows only the left-out note, without Fix's verdict.
    QTest::newRow("build, an earlier build's columns, a trigger's stored text holding a second statement")
        << "&Build" << audit + secondStatement << true << leftOut << "";
}

// A sound file is no damaged one: what a user added stays as it is, and a
// file of an earlier build's columns (or without a column a user dropped)
// is converted as Build converts it, each record kept and every index,
// trigger and view a user made kept (one that cannot be made again named
// in the row); no backup is made, and nothing is left beside a file that
// Fix did not change.
void TestFileMaintenance::fixLeavesASoundFileAsItIs()
{
    QFETCH(QString, caption);
    QFETCH(QString, change);
    QFETCH(bool, earlier);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    QVERIFY(QFile::remove(path));
    // 40 records with 150-character memos.
    fill(ProductsRow, 40, 150);
    const QByteArray integerPrice
        = "SELECT count(*) FROM pragma_table_info('Products') WHERE name = 'Price' AND type = 'INTEGER'";
    {
        SqliteDb db;
        QCOMPARE(db.open(path, false), SQLITE_OK);
        // sqlite3_exec runs every statement in the string in turn; an empty change runs nothing
        // and returns SQLITE_OK.
        QCOMPARE(sqlite3_exec(db.handle(), change.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        if (earlier) {
            // Rewrites the stored table text so Price is declared INTEGER, as an earlier build's
            // file has it.
            QCOMPARE(db.exec("PRAGMA writable_schema = ON"), SQLITE_OK);
            QCOMPARE(db.exec("UPDATE sqlite_master SET sql = replace(sql, '\"Price\" NOT NULL', "
                             "'\"Price\" INTEGER NOT NULL') WHERE name = 'Products'"),
                     SQLITE_OK);
        }
    }

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    run(w, caption);
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn), shown);
    const QDir folder = QFileInfo(path).dir();
    // A sound file never gets a backup.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Products.bak"))));
    // The example file and the log stay only beside a file that Fix changed.
    const bool changed = caption == "&Fix" && shown != QStringLiteral("No damage found; nothing changed.");
    QCOMPARE(QFileInfo::exists(folder.filePath(QStringLiteral("Products.tpe"))), changed);
    QCOMPARE(QFileInfo::exists(folder.filePath(QStringLiteral("Products.log"))), changed);
    // All 40 records are kept in every row.
    QCOMPARE(countRecords(ProductsRow), qint64(40));
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    // No Price column of INTEGER type is left, whether it was converted or never was.
    QCOMPARE(db.queryInt(integerPrice.constData()), 0);
    QStringList names;
    // The user's objects, all named user…, sorted so the joined names compare with the row's list.
    SqliteStatement s(db.handle(), "SELECT name FROM sqlite_master WHERE name LIKE 'user%' ORDER BY name");
    while (s.step() == SQLITE_ROW)
        names << s.columnText(0);
    QCOMPARE(names.join(u','), kept);
    QVERIFY(m_script->asked().isEmpty());
}

void TestFileMaintenance::laterOutcomeReplacesTheRow_data()
{
    // The action run while another program holds the file.
    QTest::addColumn<QString>("refused"); // the action another program's open makes fail
    QTest::addColumn<QString>("then");    // the action run once that program has closed the file
    QTest::addColumn<bool>("infoFirst");  // "&Info" read the stored name before
    QTest::addColumn<QString>("shown");   // the "File" column afterwards ("%1": the file's path)
    QTest::newRow("build, build") << "&Build"
                                  << "&Build" << false << "";
    QTest::newRow("pack, pack") << "&Pack"
                                << "&Pack" << false << "";
    QTest::newRow("release, release") << "&Release"
                                      << "&Release" << false << "";
    // "%2" is replaced below by the stored name.
    QTest::newRow("pack, pack after info") << "&Pack"
                                           << "&Pack" << true << "%2";
    QTest::newRow("fix, pack") << "&Fix"
                               << "&Pack" << false << "";
    QTest::newRow("fix, build after info") << "&Fix"
                                           << "&Build" << true << "%2";
    QTest::newRow("pack, fix") << "&Pack"
                               << "&Fix" << false << "No damage found; nothing changed.";
    QTest::newRow("fix, fix") << "&Fix"
                              << "&Fix" << false << "No damage found; nothing changed.";
    QTest::newRow("release, info") << "&Release"
                                   << "&Info" << false << "%2";
}

// An action that fails while another program has the file open leaves its
// error in the row; the same or another action that goes well afterwards
// replaces it with its own outcome.
void TestFileMaintenance::laterOutcomeReplacesTheRow()
{
    // The error of a refused action stays in the row until a later action succeeds and writes its
    // own outcome in the text and the tool tip.
    QFETCH(QString, refused);
    QFETCH(QString, then);
    QFETCH(bool, infoFirst);
    QFETCH(QString, shown);
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    // Info first puts the stored name in the File column; a later Pack or Build then shows it
    // again.
    if (infoFirst)
        run(w, "&Info");
    {
        Holder holder;
        QVERIFY(holder.start("Products", storedName(ProductsRow)));
        // Only the actions that open the file bring up the "File Access Error" box; Fix reports
        // its refusal in the row alone.
        if (refused != "&Fix")
            m_script->answerMessage(QStringLiteral("File Access Error"), MessageAnswer::Ok);
        run(w, refused);
        VERIFY_SCRIPT(*m_script);
        QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn),
                 refused == "&Fix" ? QStringLiteral("Error : %1 is in use by another program (%2); close it there "
                                                    "and try again.")
                                         .arg(path, holder.holding(path))
                                   : QStringLiteral("Error : Access Denied (%1)").arg(holder.holding(path)));
    }
    // The file is free now, so this action succeeds.
    run(w, then);
    // "%1" becomes the file's path and "%2" its stored name; a blank shown stays blank.
    const QString expected = QString(shown).replace("%1", path).replace("%2", storedName(ProductsRow));
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn), expected);
    // The tool tip carries the same text as the cell.
    QCOMPARE(w->list()->topLevelItem(ProductsRow)->toolTip(FileMaintenance::FileColumn), expected);
    // Fix does not open the file, so it leaves the "?" of the refusal.
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::RecordsColumn), then != "&Fix" ? "5" : "?");
    // One box when the refused action was not Fix, none when it was.
    QVERIFY(m_script->asked().size() == (refused == "&Fix" ? 0 : 1));
}

void TestFileMaintenance::fixTellsWhatWasLostAndWhy_data()
{
    QTest::addColumn<QString>("damage");  // "page" or "record"
    // "log": the log's writes fail; "new file": the repaired file cannot grow past a limit.
    QTest::addColumn<QString>("refused"); // what the system refuses to write: "", "log", "new file"
    QTest::newRow("damaged page") << "page"
                                  << "";
    QTest::newRow("damaged record") << "record"
                                    << "";
    QTest::newRow("log on a full disk") << "record"
                                        << "log";
    QTest::newRow("new file past the size limit") << "page"
                                                  << "new file";
}

// Fix on a damaged Products file: the row says how many records were kept
// and lost, counting a record whose damaged cell hides it from the table's
// reads; and, when the system refuses a write, its reason.
void TestFileMaintenance::fixTellsWhatWasLostAndWhy()
{
    // Fix on a damaged Products file reports what was kept and lost and the reason any write it
    // needed was refused.
    QFETCH(QString, damage);
    QFETCH(QString, refused);
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    QVERIFY(QFile::remove(path));
    fill(ProductsRow, 1200, 150);
    // A damaged record cell loses one record; a damaged page loses as many as damageMiddleLeaf
    // reports.
    int lost = 1;
    if (damage == "page")
        QVERIFY((lost = damageMiddleLeaf(path)) > 0);
    else
        QVERIFY(damageRecordCell(path, 72) > 0);
    const QString log = QFileInfo(path).dir().filePath(QStringLiteral("Products.log"));
    if (refused == "log") {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        // The log is a link to /dev/full, so each write to it fails with ENOSPC.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), log));
    }

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(ProductsRow));
    // In this row only, the file size limit applies during the Fix.
    if (refused == "new file") {
        // From here until the repair ends, no file of this process or its
        // children may grow past 64 KiB: the example file fits, the new file
        // does not.
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        // SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of ending the
        // process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered, to 64 KiB; the hard limit stays, so the old limit can be
        // set again.
        const rlimit limited{64 * 1024, before.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        // Puts back the old limit and handler when this block ends, even when run fails early.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previousHandler);
        });
        run(w, "&Fix");
    } else {
        run(w, "&Fix");
    }
    const QString backup = QFileInfo(path).dir().filePath(QStringLiteral("Products.bak"));
    const QString repaired = QStringLiteral("Repaired: %1 records kept, %2 lost. The damaged file is kept as %3.")
                                 .arg(1200 - lost)
                                 .arg(lost)
                                 .arg(backup);
    QString expected = repaired;
    if (refused == "log")
        expected += QStringLiteral(" The log %1 cannot be written: %2").arg(log, systemErrorText(ENOSPC));
    if (refused == "new file")
        expected = QStringLiteral("Error : No new file was made: the new file cannot be written: %1. %2 is unchanged.")
                       .arg(systemErrorText(EFBIG), path);
    QCOMPARE(cell(w, ProductsRow, FileMaintenance::FileColumn), expected);
    // Only the rows without a refused write read the log.
    if (refused.isEmpty()) {
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(written.readAll());
        // The log holds the text up to the first '.', e.g. "Repaired: 1199 records kept, 1 lost".
        QVERIFY2(logged.contains(repaired.section(u'.', 0, 0)), qPrintable(logged));
    }
    QVERIFY(m_script->asked().isEmpty());
}

void TestFileMaintenance::fixAsksBeforeAMultiTableFile()
{
    // A second table definition, created in Lookup's stored file, so that file then holds two
    // tables.
    TableDef other;
    other.label = "Other";
    other.prefix = "OTH";
    other.fields = {{"NAME", FieldType::String, 20, 0}};
    StoreTable second(&other);
    QVERIFY(second.create(storedName(LookupRow), "Other").ok());
    // The warning is answered No.
    m_script->answerMessage(QStringLiteral("Warning"), MessageAnswer::No);

    FileMaintenance *w = open();
    QVERIFY(w);
    w->list()->setCurrentItem(w->list()->topLevelItem(LookupRow));
    // Fix asks first, and ends on No.
    run(w, "&Fix");
    VERIFY_SCRIPT(*m_script);
    const MessageRequest &asked = m_script->asked().first().message;
    QCOMPARE(asked.text,
             QStringLiteral("This is a multi-table TPS file. You can try using Fix, but the results are not "
                            "guarenteed and could damage your file further.  Do you want to continue ? "));
    // No is the box's default button.
    QCOMPARE(asked.defaultButton, MessageAnswer::No);
    // On No, Fix does not write the example file.
    QVERIFY(!QFileInfo::exists(dataPath() + "Lookup.tpe"));
}

void TestFileMaintenance::killDuringWorkKeepsCommittedRecords_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("report"); // the report from inside the work at which it dies
    // Build dies at its second key line below 100%, Pack at its first step that cannot say how far
    // it is.
    QTest::newRow("build") << "build" << 2;
    QTest::newRow("pack") << "pack" << 1;
}

// A build or pack killed in the middle leaves a sound file with every record that was there
// before.
void TestFileMaintenance::killDuringWorkKeepsCommittedRecords()
{
    QFETCH(QString, action);
    QFETCH(int, report);
    const QString path = StoreTable::resolvedPath(storedName(ProductsRow));
    QVERIFY(QFile::remove(path));
    // 6000 records with 100-character memos give the child's work time to report from inside.
    fill(ProductsRow, 6000, 100);
    {
        // Deleted records give the pack something to move.
        StoreTable t(&productsDef());
        QCOMPARE(t.open(storedName(ProductsRow), "Products").code, 0);
        QVERIFY(t.beginBulkWrite().ok());
        // Removes ids 1, 4, 7, … 5998: 2000 records go and 4000 stay.
        for (qint64 id = 1; id <= 6000; id += 3) {
            Record r;
            QCOMPARE(t.fetchRow(id, r).code, 0);
            QCOMPARE(t.remove(r).code, 0);
        }
        QVERIFY(t.endBulkWrite().ok());
    }

    QProcess child;
    // maint_child prints "inside" at the `report`-th report from inside the work and then waits to
    // be killed.
    child.start(QStringLiteral(MAINT_CHILD),
                {action, QStringLiteral("Products"), storedName(ProductsRow), QString::number(report)});
    QVERIFY(child.waitForStarted(30000));
    // Up to 60 s for each piece of output before the child reaches that point.
    while (!child.canReadLine())
        QVERIFY(child.waitForReadyRead(60000));
    // Any other line means the work ended before the kill point.
    QCOMPARE(child.readLine().trimmed(), QByteArray("inside"));
    // Killed while the work is stopped inside it.
    child.kill();
    QVERIFY(child.waitForFinished(30000));

    StoreTable t(&productsDef());
    QCOMPARE(t.open(storedName(ProductsRow), "Products", OpenMode::SharedRead).code, 0);
    // The 4000 records left before the kill are all there.
    QCOMPARE(t.records().valueOr(-1), qint64(4000));
    // Read through the description key, so the key must hold every record too.
    StoreCursor c(t, PRO::KEYDESCRIPTION);
    Record r;
    qint64 count = 0;
    while (c.next(r)) {
        // No removed record came back.
        QVERIFY(r.rowId() % 3 != 1);
        // Record i was given row id i + 1, so row id 2 holds "Products 000001".
        QCOMPARE(r.text(PRO::Description), QStringLiteral("Products %1").arg(r.rowId() - 1, 6, 10, QChar('0')));
        ++count;
    }
    QCOMPARE(count, qint64(4000));
    SqliteDb db;
    QCOMPARE(db.open(path, false), SQLITE_OK);
    // SQLite's integrity check finds no fault.
    QCOMPARE(db.queryInt("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), qint64(0));
}

// The File Manager and its progress window are whole (as they are, and at
// their least size where they have one): the progress window while a question
// holds the work, the File Manager with every row filled. With
// VARN_SCREENSHOTS naming a folder, pictures of them for a person to look at.
void TestFileMaintenance::windowsAreWhole()
{
    // Holding Customers makes Build raise a box, which holds the progress window open for the
    // check.
    Holder holder;
    QVERIFY(holder.start("Customers", storedName(CustomersRow)));
    FileMaintenance *w = open();
    QVERIFY(w);
    // Moved to the top left of the workspace, so the check sees it whole in view.
    w->subWindow()->move(10, 10);
    QTest::mouseClick(button(w, "&Tag All"), Qt::LeftButton);
    // Info fills every row before the File Manager is checked.
    run(w, "&Info");
    bool asked = false;
    m_script->answerMessage(QStringLiteral("File Access Error"), MessageAnswer::Ok, [&] {
        auto *progress = m_frame->area->findChild<MaintenanceProgress *>();
        QVERIFY(progress);
        // Placed where the progress window lies in view beside the File Manager.
        progress->subWindow()->move(200, 320);
        VERIFY_WHOLE(progress);
        QVERIFY(saveScreenshot(m_frame->area, QStringLiteral("filemanager-progress.png")));
        asked = true;
    });
    run(w, "&Build");
    // Shows the check on the progress window ran.
    QVERIFY(asked);
    VERIFY_WHOLE(w);
    QVERIFY(saveScreenshot(m_frame->area, QStringLiteral("filemanager.png")));
}

// Makes the application and runs each slot of the test class in turn.
QTEST_MAIN(TestFileMaintenance)
#include "tst_filemaintenance.moc"
