/*
 * Tests, through the import/export frame, that the windows its menus, toolbar and import run open
 * fit the workspace, can be read by a screen reader and tab in screen order, and that Return and
 * Esc press the buttons they should. Each test opens a fresh frame in a temporary folder that init
 * makes current. cleanup deletes the frame, closes the program down and fails the test if the
 * DialogScript reported problems. The key tests are table-driven: returnCases and escapeCases
 * build KeyCase rows, each holding how to open the window, its procedure name, the control the key
 * is pressed from, any text typed there and a check of the result. A shared answer string carries
 * what a window hands back to that check.
 */
#include "appkit/appglobals.h"
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framewalk.h"
#include "framework/browselist.h"
#include "framework/browsewindow.h"
#include "framework/valuelabel.h"
#include "framework/windowhost.h"
#include "framework/windowposition.h"
#include "keyboardcheck.h"
#include "namedcontrols.h"
#include "offscreenscreen.h"
#include "portdesk/browse/memobrowse.h"
#include "portdesk/core/descriptionwindow.h"
#include "portdesk/core/portcommands.h"
#include "portdesk/core/portframe.h"
#include "portdesk/core/portstart.h"
#include "portdesk/export/exportform.h"
#include "portdesk/export/savedselections.h"
#include "portdesk/import/asciiwizard.h"
#include "portdesk/import/importfields.h"
#include "portdesk/import/importwindows.h"
#include "portdesk/import/savedmaps.h"
#include "screenreadercheck.h"
#include "workspacecheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

using portdesk::ImportExportFrame;

namespace {

using Case = KeyCase<ImportExportFrame>;
using Answer = std::shared_ptr<QString>;

// Cases for Return. For example, "Monthly" typed into the Structure Description entry, then
// Return, must press the default OK, so the answer is ResponseCompleted as text.
QList<Case> returnCases()
{
    // Answers are compared as strings, so the response codes are turned into their decimal text.
    const QString completed = QString::number(ResponseCompleted);
    const QString cancelled = QString::number(ResponseCancelled);
    // The export form's opener ignores the answer; its checks look only at which procedures are
    // still open.
    const auto exportForm = [](ImportExportFrame *frame, const Answer &) {
        frame->run(FrameCommand::Start, QStringLiteral("ExportProductsData"));
    };
    // The checks compare the answer with the response codes, so the call is expected to write the
    // window's response into it.
    const auto description = [](ImportExportFrame *frame, const Answer &answer) {
        callFromFrame(frame, new DescriptionWindow(QStringLiteral("GetImpDesc"), std::make_shared<QString>()), answer);
    };
    // The override text window leaves the text it was given, or "none".
    const auto overrideText = [](ImportExportFrame *frame, const Answer &answer) {
        *answer = QStringLiteral("none");
        // The callback overwrites "none" only when the window hands back text, so a Cancel leaves
        // "none" in place.
        frame->host().start(
            new OverrideTextWindow(QStringLiteral("COMPANY"), QString(), [answer](const QString &t) { *answer = t; }));
    };
    // Builds a check that ignores the frame and passes only when the answer equals the expected
    // text.
    const auto is = [](const QString &expected) {
        return [expected](ImportExportFrame *, const QString &answer) { return answer == expected; };
    };
    // Return on the export form's Save must open the selection-description window (GetOtlyDesc)
    // rather than close the form.
    return {
        {"export form, Cancel",
         exportForm,
         QStringLiteral("ExportProductsData"),
         QStringLiteral("Cancel"),
         {},
         [](ImportExportFrame *f, const QString &) { return gone(f, QStringLiteral("ExportProductsData")); }},
        {"export form, Save",
         exportForm,
         QStringLiteral("ExportProductsData"),
         QStringLiteral("Save"),
         {},
         [](ImportExportFrame *f, const QString &) { return !gone(f, QStringLiteral("GetOtlyDesc")); }},
        {"description window, Cancel",
         description,
         QStringLiteral("GetImpDesc"),
         QStringLiteral("Cancel"),
         {},
         is(cancelled)},
        {"description window, an entry: OK", description, QStringLiteral("GetImpDesc"),
         QStringLiteral("Structure Description"), QStringLiteral("Monthly"), is(completed)},
        {"override text, Cancel",
         overrideText,
         QStringLiteral("GetOvrText"),
         QStringLiteral("Cancel"),
         {},
         [](ImportExportFrame *f, const QString &a) { return a == u"none" && gone(f, QStringLiteral("GetOvrText")); }},
        {"override text, an entry: OK", overrideText, QStringLiteral("GetOvrText"), QStringLiteral("Override Text"),
         QStringLiteral("ACME"), is(QStringLiteral("ACME"))},
    };
}

// Esc presses the window's Cancel, whatever that does there; in a window
// without one it does what it always did: nothing. The wizards and forms of
// the menus are tried in escInMenuAndToolbarWindows.
QList<Case> escapeCases(const QString &folder)
{
    // Esc from a filled entry must still give the cancelled code, not complete the window.
    const QString cancelled = QString::number(ResponseCancelled);
    // A window without Cancel passes only if Esc neither closed it nor wrote any answer.
    const auto stays = [](const QString &procedure) {
        return [procedure](ImportExportFrame *f, const QString &answer) {
            return !gone(f, procedure) && answer.isEmpty();
        };
    };
    // Returns the form once it is ready, or null, which the callers check with QVERIFY before
    // clicking.
    const auto exportForm = [](ImportExportFrame *frame) -> ProcedureWindow * {
        frame->run(FrameCommand::Start, QStringLiteral("ExportProductsData"));
        return readyWindow(frame->host(), QStringLiteral("ExportProductsData"));
    };
    // Only the openers use the folder. escPressesCancel_data passes an empty one because it needs
    // only the rows, and the test rebuilds the list with the real folder.
    const QString textFile = folder + QStringLiteral("/source.csv");
    return {
        {"description window",
         [](ImportExportFrame *frame, const Answer &answer) {
             // Esc is pressed from the Structure Description entry with "Monthly" typed, and the
             // answer must still be the cancelled code.
             callFromFrame(frame, new DescriptionWindow(QStringLiteral("GetImpDesc"), std::make_shared<QString>()),
                           answer);
         },
         QStringLiteral("GetImpDesc"), QStringLiteral("Structure Description"), QStringLiteral("Monthly"),
         [cancelled](ImportExportFrame *, const QString &answer) { return answer == cancelled; }},
        {"override text",
         [](ImportExportFrame *frame, const Answer &answer) {
             *answer = QStringLiteral("none");
             // After Esc the window must be gone and the answer must still be "none", so no text
             // was handed back.
             frame->host().start(new OverrideTextWindow(QStringLiteral("COMPANY"), QString(),
                                                        [answer](const QString &t) { *answer = t; }));
         },
         QStringLiteral("GetOvrText"),
         {},
         {},
         [](ImportExportFrame *f, const QString &a) { return a == u"none" && gone(f, QStringLiteral("GetOvrText")); }},
        {"export form's Save: the selection's description",
         [exportForm](ImportExportFrame *frame, const Answer &) {
             // Save on the form opens GetOtlyDesc, the window Esc is then pressed in.
             ProcedureWindow *form = exportForm(frame);
             QVERIFY(form);
             click(form, QStringLiteral("Save"));
         },
         QStringLiteral("GetOtlyDesc"),
         {},
         {},
         [](ImportExportFrame *f, const QString &) {
             // Esc closes only the description window; the export form behind it must stay open.
             return gone(f, QStringLiteral("GetOtlyDesc")) && !gone(f, QStringLiteral("ExportProductsData"));
         }},
        // Windows without Cancel.
        {"saved export selections, a pick list whose way out reads Close",
         [exportForm](ImportExportFrame *frame, const Answer &) {
             ProcedureWindow *form = exportForm(frame);
             QVERIFY(form);
             // A stored selection gives Retrieve something to list, so the Pickoutl pick list
             // opens; a result above zero means it was stored.
             QVERIFY(StoreExportSelection(QStringLiteral("Products"), QStringLiteral("D"), QStringLiteral("Prices"))
                     > 0);
             click(form, QStringLiteral("Retrieve"));
         },
         QStringLiteral("Pickoutl"),
         {},
         {},
         stays(QStringLiteral("Pickoutl"))},
        {"saved import maps, a pick list whose way out reads Close",
         [folder](ImportExportFrame *frame, const Answer &answer) {
             // An import map is stored with the Products destination's field rows so the map list
             // has an entry to show.
             const QList<DestFieldRow> rows = BuildDestFields(importDestination(ImportTarget::Products));
             QVERIFY(StoreImportMap(QStringLiteral("Products"), MapTypeAscii, folder + QStringLiteral("/a.csv"),
                                    QStringLiteral("Prices"), rows)
                     > 0);
             callFromFrame(frame, new ImportMapListWindow(QStringLiteral("Products")), answer);
         },
         QStringLiteral("GetImpLayt"),
         {},
         {},
         stays(QStringLiteral("GetImpLayt"))},
        {"text viewer",
         [textFile](ImportExportFrame *frame, const Answer &) {
             // The viewer needs an existing file; write must report all 5 bytes.
             QFile f(textFile);
             QVERIFY(f.open(QIODevice::WriteOnly) && f.write("a,b\r\n") == 5);
             f.close();
             frame->host().start(new TextViewerWindow(QStringLiteral("ViewImpFile"), textFile));
         },
         QStringLiteral("ViewImpFile"),
         {},
         {},
         stays(QStringLiteral("ViewImpFile"))},
        {"duplicates found",
         [folder](ImportExportFrame *frame, const Answer &) {
             // Opened directly on the host, as the import run opens it, with a count of 7.
             frame->host().start(new DupesFoundWindow(7, false, folder + QStringLiteral("/DUPES.TXT")));
         },
         QStringLiteral("DupesFound"),
         {},
         {},
         stays(QStringLiteral("DupesFound"))},
    };
}

} // namespace

// Every window of the import/export program that its menus and toolbar open,
// as at the first start on the screen: each fits the frame's workspace (the
// frame grows for it as far as the screen allows) with every button in
// view, and a screen reader hears every text it shows. The windows of the
// import run are opened as the run opens them.
class TestEveryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuAndToolbarWindows_data();
    void menuAndToolbarWindows();
    void windowsOfTheImportRun();
    void browsesTabInScreenOrder_data();
    void browsesTabInScreenOrder();
    void returnPressesTheButton_data();
    void returnPressesTheButton();
    void escPressesCancel_data();
    void escPressesCancel();
    void escInMenuAndToolbarWindows_data();
    void escInMenuAndToolbarWindows();

private:
    ImportExportFrame *openFrame();

    // Recreated for every test function by init, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DialogScript> m_script;
    // The working directory from before init, restored in cleanup.
    QString m_folderBefore;
};

void TestEveryWindow::initTestCase()
{
    // Registered once for the whole run, before any frame starts a procedure.
    registerImportProcedures();
    registerExportProcedures();
    portdesk::registerBrowseProcedures();
}

void TestEveryWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = std::make_unique<DialogScript>();
    m_folderBefore = QDir::currentPath();
    // The temporary folder becomes the current directory before programStartUp, so files the
    // program creates land there.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    setStartupFolder(QString());
    setDataPath(QString());
    portdesk::programStartUp();
    Glo_impwarning = 0; // the import warning is a question, not a window
}

void TestEveryWindow::cleanup()
{
    // The frame is deleted and pending events drained before programCloseDown, so no window
    // outlives the program's shutdown.
    delete ImportExportFrame::current();
    DRAIN_EVENTS();
    portdesk::programCloseDown();
    // The script's report is taken before the script is reset. It is checked last, so every
    // cleanup step runs even when the test fails.
    const QString problems = m_script->report();
    m_script.reset();
    // The folder stops being current before the temporary directory is removed.
    QDir::setCurrent(m_folderBefore);
    m_dir.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

ImportExportFrame *TestEveryWindow::openFrame()
{
    // The frame is rooted in the test's temporary folder, with a trailing separator.
    return openFrameOn<ImportExportFrame>(m_dir->path() + QLatin1Char('/'));
}

void TestEveryWindow::menuAndToolbarWindows_data()
{
    // Rows for each menu item and tool button, shared with escInMenuAndToolbarWindows_data.
    addFrameWindowRows(portdesk::frameMenuItems(), portdesk::frameToolButtons());
}

void TestEveryWindow::menuAndToolbarWindows()
{
    QFETCH(int, command);
    QFETCH(QString, procedure);
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    frame->run(FrameCommand(command), procedure);
    ProcedureWindow *w = nullptr;
    // QTRY_VERIFY polls until the started procedure's window becomes active, or fails at the
    // timeout.
    QTRY_VERIFY((w = frame->host().activeWindow()));
    QVERIFY(w->subWindow());
    // The frame may grow for a large window, but it must stay inside its screen's available area.
    QVERIFY(availableArea(frame).contains(frame->frameGeometry())); // the frame on its screen
    const QString cut = cutOffInWorkspace(w->subWindow());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    VERIFY_READABLE(w);
}

void TestEveryWindow::windowsOfTheImportRun()
{
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    const QString dupes = m_dir->filePath(QStringLiteral("DUPES.TXT"));
    // The window is started directly, as the import run starts it, with a count of 7; the label
    // must read that count back.
    frame->host().start(new DupesFoundWindow(7, true, dupes));
    ProcedureWindow *w = nullptr;
    QTRY_VERIFY((w = frame->host().activeWindow()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Duplicates Found"));
    QCOMPARE(QAccessible::queryAccessibleInterface(w->findChild<ValueLabel *>())->text(QAccessible::Name),
             QStringLiteral("Total duplicates found: 7"));
    VERIFY_READABLE(w);
    const QString cut = cutOffInWorkspace(w->subWindow());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestEveryWindow::browsesTabInScreenOrder_data()
{
    QTest::addColumn<QString>("procedure");
    // Only Start items whose procedure begins with "Browse", plus the two pick lists the menus do
    // not open directly.
    for (const FrameMenuItem &i : portdesk::frameMenuItems())
        if (i.command == FrameCommand::Start && i.procedure.startsWith(QLatin1String("Browse")))
            QTest::newRow(qPrintable(i.procedure)) << i.procedure;
    QTest::newRow("Pickoutl") << QStringLiteral("Pickoutl");
    QTest::newRow("GetImpLayt") << QStringLiteral("GetImpLayt");
}

// Tab walks the controls of every browse, a row highlighted, in the order
// they stand on the screen and comes back round; a screen reader lists them
// in that order. Besides the memo browses of the menus: the saved export
// selections and the saved import maps.
void TestEveryWindow::browsesTabInScreenOrder()
{
    QFETCH(QString, procedure);
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    // Gives the file one record so each browse has a row to highlight; QTRY_VERIFY below waits for
    // it.
    const auto add = [](FileAccess *file, int field, const QString &text) {
        QCOMPARE(file->open(), 0);
        Record r = file->newRecord();
        r.setText(field, text);
        QCOMPARE(file->insert(r), 0);
        file->close();
    };
    add(ProductsAccess, PRO::Description, QStringLiteral("Drill"));
    add(VendorsAccess, VEN::VendorName, QStringLiteral("Acme"));
    add(CustomersAccess, CUS::Company, QStringLiteral("Bolt Ltd"));
    if (procedure == u"Pickoutl") {
        // Stored from the export form's field list, as its "Sa&ve" stores one.
        frame->run(FrameCommand::Start, QStringLiteral("ExportProductsData"));
        ProcedureWindow *form = readyWindow(frame->host(), QStringLiteral("ExportProductsData"));
        QVERIFY(form);
        QVERIFY(StoreExportSelection(QStringLiteral("Products"), QStringLiteral("D"), QStringLiteral("Prices")) > 0);
        click(form, QStringLiteral("Retrieve"));
    } else if (procedure == u"GetImpLayt") {
        const QList<DestFieldRow> rows = BuildDestFields(importDestination(ImportTarget::Products));
        QVERIFY(StoreImportMap(QStringLiteral("Products"), MapTypeAscii, m_dir->filePath(QStringLiteral("a.csv")),
                               QStringLiteral("Prices"), rows)
                > 0);
        // Called with a null caller, as no window asks for the map list here.
        frame->host().call(nullptr, new ImportMapListWindow(QStringLiteral("Products")));
    } else {
        frame->run(FrameCommand::Start, procedure);
    }
    // The cast is null for a window that is not a BrowseWindow, and QVERIFY then fails the row.
    auto *w = dynamic_cast<BrowseWindow *>(readyWindow(frame->host(), procedure));
    QVERIFY(w);
    QTRY_VERIFY(w->list()->rows() > 0);
    VERIFY_SCREEN_ORDER(w);
}

void TestEveryWindow::returnPressesTheButton_data() { addKeyRows(returnCases()); }

// Return presses the button that has the focus; from an entry it presses
// the window's default button.
void TestEveryWindow::returnPressesTheButton()
{
    QFETCH(int, index);
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    // The case list is rebuilt and the row's index picks the case, since the cases hold lambdas.
    pressKey(returnCases().at(index), frame, Qt::Key_Return);
}

void TestEveryWindow::escPressesCancel_data() { addKeyRows(escapeCases(QString())); }

// Esc presses Cancel, from the window's first control or the one named, as
// Cancel would be pressed there; in a window without Cancel it does nothing.
void TestEveryWindow::escPressesCancel()
{
    QFETCH(int, index);
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    // Rebuilt with the test's folder, because the openers write and store files under it.
    pressKey(escapeCases(m_dir->path()).at(index), frame, Qt::Key_Escape);
}

void TestEveryWindow::escInMenuAndToolbarWindows_data()
{
    addFrameWindowRows(portdesk::frameMenuItems(), portdesk::frameToolButtons());
}

// Each window the menus and toolbar open, as it opens: Esc closes the
// import wizards and the export forms, as their Cancel does, and leaves the
// memo browses and the About window open.
void TestEveryWindow::escInMenuAndToolbarWindows()
{
    QFETCH(int, command);
    QFETCH(QString, procedure);
    ImportExportFrame *frame = openFrame();
    QVERIFY(frame);
    // escInFrameWindow starts the procedure, presses Esc and checks whether the window closes as
    // that kind of window should.
    escInFrameWindow(frame, FrameCommand(command), procedure);
}

VARN_TEST_MAIN_ON_SCREEN(TestEveryWindow)
#include "tst_everywindow.moc"
