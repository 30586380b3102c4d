#include "appkit/querytexts.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "framework/windowhost.h"
#include "kits/fileconversion.h"
#include "querykit/querykit.h"
#include "report/report.h"
#include "runtime/inifile.h"
#include "varmain/core/globals.h"
#include "varmain/core/mainframe.h"
#include "varmain/core/programstart.h"
#include "varmain/core/splashwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs the program from its start as a user does: the splash is closed,
// `atPathTable` acts on the path table (given its "&Select Path" button)
// whenever that is the active window, and once the frame is ready Exit is
// chosen. Returns the frame's title then; blank when it never was ready (a
// watchdog ends the program rather than let the test hang).
QString runProgram(const std::function<void(BrowseWindow *table, QPushButton *select)> &atPathTable)
{
    QString title;
    int ticks = 0;
    bool busy = false; // a question's own event loop runs the timer too
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        MainFrame *frame = MainFrame::current();
        if (!frame || frame->isEnded() || busy)
            return;
        busy = true;
        const auto done = qScopeGuard([&] { busy = false; });
        if (++ticks > 400) {
            requestProgramEnd();
            return;
        }
        ProcedureWindow *active = frame->host().activeWindow();
        auto *table = qobject_cast<BrowseWindow *>(active);
        if (auto *splash = qobject_cast<SplashWindow *>(active)) {
            splash->requestClose();
        } else if (table && table->procedureName() == QStringLiteral("OpenPathsTable")) {
            for (QPushButton *b : table->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("&Select Path"))
                    atPathTable(table, b);
        } else if (frame->isReady() && title.isEmpty()) {
            title = frame->windowTitle();
            frame->requestExit();
        }
    });
    driver.start(25);
    ProgramStart();
    return title;
}

// A program's folder as a user left it: its INI file remembering
// `remembered` and PATHS holding `paths` (path, description).
void prepareFolder(const QTemporaryDir &dir, const QString &remembered, const QList<std::pair<QString, QString>> &paths)
{
    setStartupFolder(dir.path());
    QVERIFY(IniFile(dir.filePath("vrnhscrv.ini")).setValue(u"Path Settings", u"Data Path", remembered));
    DictionaryInit();
    QCOMPARE(PathsAccess->open(), 0);
    for (const auto &[path, desc] : paths) {
        Record r = PathsAccess->newRecord();
        r.setText(PAT::PathName, path);
        r.setText(PAT::PathDesc, desc);
        QCOMPARE(PathsAccess->insert(r), 0);
    }
    PathsAccess->close();
    DictionaryKill();
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void startUpPreparesTheProcess();
    void queryWizardTextsComplete();
    void libraryMessagesGoThroughTheDialogService();
    void wholeRunFromStartToExit();
    void goneDataPathIsOfferedNotOpened();
};

void TestProgramStart::startUpPreparesTheProcess()
{
    QTemporaryDir dir;
    setStartupFolder(dir.path());
    Glo::states.clear();
    // The page-image folder of a report run whose process died.
    // A name of its own: other test runs share the temporary folder.
    QTemporaryDir crashedFolder(
        QDir(QDir::tempPath()).filePath(PageFiles::folderPrefix() + QStringLiteral("startup-test-XXXXXX")));
    QVERIFY(crashedFolder.isValid());
    const QString crashed = crashedFolder.path();
    QFile lock(QDir(crashed).filePath(QStringLiteral("run.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray("999999999\nvarmain\n") + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    programStartUp();
    QVERIFY(!QDir(crashed).exists());

    QCOMPARE(Glo::ini.path(), dir.filePath("vrnhscrv.ini"));
    QVERIFY(PathsRelations && ProductsAccess);
    QVERIFY(!PathsAccess->isOpen()); // nothing opens before a window needs it
    QCOMPARE(IniFile(dir.filePath("GCALC.INI")).value(u"Options", u"CALC1"), QStringLiteral("~Calculator_with_tape"));
    QCOMPARE(IniFile(dir.filePath("GCAL.INI")).value(u"Options", u"CAL3"), QStringLiteral("~Calendar"));
    QCOMPARE(Glo::states.size(), 63);
    const QList<std::pair<QString, int>> structures
        = {{"Currency", 0}, {"Customers", 17}, {"Lookup", 2}, {"Paths", 0}, {"Products", 21}, {"Vendors", 10}};
    for (const auto &[label, number] : structures) {
        int structure = -1;
        QVERIFY2(ds_RegisteredStructure(label, &structure), qPrintable(label));
        QCOMPARE(structure, number);
    }
    QVERIFY(!programEndRequested());

    // The report library has a name that touches no file yet; the query
    // library follows the data path and has its texts.
    QCOMPARE(reportDefinitionsName(), QStringLiteral("/RWReport.tps"));
    const QString data = dir.filePath("data/");
    QVERIFY(QDir().mkpath(data));
    setDataPath(data);
    KVQW_QUERIESQUEUE queries;
    KV_FILLQWQUEUE(queries, QStringLiteral("Products"), 1);
    QCOMPARE(KVQW_FilePath, data);
    QVERIFY(queries.size() >= 2);
    QCOMPARE(queries.at(0).QWQDESCRIPTION, QStringLiteral("All Records"));
    QCOMPARE(queries.at(1).QWQDESCRIPTION, QStringLiteral("Custom Query..."));
    setDataPath(QString());

    programCloseDown();
    QVERIFY(!PathsRelations && !ProductsAccess);
    // Nothing but the kit files was written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"GCAL.INI", "GCALC.INI"}));
}

void TestProgramStart::queryWizardTextsComplete()
{
    const QList<QueryWizardText> &texts = queryWizardTexts();
    QCOMPARE(texts.size(), 124);
    QSet<int> expected;
    const std::pair<int, int> ranges[]
        = {{1, 12}, {31, 42}, {71, 80}, {100, 127}, {151, 171}, {200, 221}, {230, 244}, {300, 303}};
    for (const auto &[first, last] : ranges)
        for (int id = first; id <= last; ++id)
            expected << id;
    QSet<int> ids;
    int previous = 0;
    for (const QueryWizardText &t : texts) {
        QVERIFY(t.id > previous);
        previous = t.id;
        ids << t.id;
        QVERIFY2(!t.text.isEmpty(), qPrintable(QString::number(t.id)));
    }
    QCOMPARE(ids, expected);
    const QHash<int, QString> samples = {
        {1, "Is Equal To"},
        {72, "MS Sans Serif"},
        {124, "&Next >"},
        {171, "Query Tool"},
        {34, "The query you have designed is invalid.|Please review your query and correct the problem."},
        {303, "Custom Query..."},
    };
    for (const QueryWizardText &t : texts)
        if (samples.contains(t.id))
            QCOMPARE(t.text, samples.value(t.id));
}

void TestProgramStart::libraryMessagesGoThroughTheDialogService()
{
    QTemporaryDir dir;
    setStartupFolder(dir.path());
    DialogScript script; // before the start-up, which installs the program's end
    programStartUp();
    // A library whose store cannot be used ends the program: the query
    // store's folder is a file, so the store cannot be created.
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setDataPath(dir.filePath("blocker/"));
    script.answerMessage(QStringLiteral("File Creation Error"), MessageAnswer::Ok);
    QString query;
    KV_GETQUERY(1, query);
    VERIFY_SCRIPT(script);
    QVERIFY(programEndRequested());
    setDataPath(QString());
    programCloseDown();
}

// The program as a user runs it: splash, data path, frame, Exit.
void TestProgramStart::wholeRunFromStartToExit()
{
    QTemporaryDir dir;
    const QString data = dir.filePath("catalogue/");
    QVERIFY(QDir().mkpath(data));
    prepareFolder(dir, data, {{data, QStringLiteral("Catalogue")}});

    DialogScript script;
    script.answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    // The path table: select the path the INI file names.
    const QString title = runProgram([](BrowseWindow *, QPushButton *select) { select->click(); });

    VERIFY_SCRIPT(script);
    QCOMPARE(title, QStringLiteral("Varnholt 32 Scrivet  - ") + data);
    QCOMPARE(IniFile(dir.filePath("vrnhscrv.ini")).value(u"Main", u"Maximize"), QStringLiteral("No"));
    QVERIFY(IniFile(dir.filePath("vrnhscrv.ini")).contains(u"SplashWindow", u"XPos"));
    QVERIFY(QFileInfo::exists(dir.filePath("PATHS.tps")));
    QVERIFY(!PathsRelations);                           // the dictionary is released
    QCOMPARE(QDir::currentPath() == dir.path(), false); // the program never moved into its folder
}

// The INI file names a data path whose folder is gone (a stick not plugged
// in): the path table opens on it, yet nothing is opened or made there, and
// selecting it only offers to make the folder. The user selects another path
// and the program runs on that one.
void TestProgramStart::goneDataPathIsOfferedNotOpened()
{
    QTemporaryDir dir;
    setDataPath(QString()); // as at a start
    const QString data = dir.filePath("catalogue/");
    const QString gone = dir.filePath("stick/x/");
    QVERIFY(QDir().mkpath(data));
    prepareFolder(dir, gone, {{data, QStringLiteral("Catalogue")}, {gone, QStringLiteral("Stick")}});

    DialogScript script;
    script.answerMessage(QStringLiteral("Path Not Found"), MessageAnswer::No);
    script.answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    QString offered;
    const QString title = runProgram([&](BrowseWindow *table, QPushButton *select) {
        if (offered.isEmpty()) {
            // The remembered path is highlighted; selecting it asks.
            offered = table->list()->currentRecord().text(PAT::PathDesc);
            select->click();
            return;
        }
        Record wanted(&pathsDef());
        wanted.setText(PAT::PathDesc, QStringLiteral("Catalogue"));
        table->list()->resetAround(wanted);
        select->click();
    });

    VERIFY_SCRIPT(script);
    QCOMPARE(offered, QStringLiteral("Stick"));
    QCOMPARE(title, QStringLiteral("Varnholt 32 Scrivet  - ") + data);
    QVERIFY(!QFileInfo::exists(dir.filePath("stick")));
    setDataPath(QString());
}

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
