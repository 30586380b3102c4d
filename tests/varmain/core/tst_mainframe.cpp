/*
 * Drives MainFrame end to end. Fake browse windows are registered as procedures, a DialogScript
 * holds the answers to the messages and kit dialogs the frame will raise, and a path chooser hands
 * out folders from m_paths in turn. init gives each test a fresh temporary startup folder, program
 * INI and dictionary. cleanup deletes the current frame and drains its deferred deletions before
 * tearing the rest down in reverse order. The tests cover menu and toolbar layout, command
 * enabling while a call blocks the frame, the order of closing on exit, session end, clipboard
 * items, kits and editor, window arrangement, frame keys and help, and geometry restored on
 * restart.
 */
#include "appkit/procedures.h"
#include "dialogscript.h"
#include "dictionary/dictionary.h"
#include "drainevents.h"
#include "framework/helpwindow.h"
#include "framework/kitcalls.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "varmain/core/framecommands.h"
#include "varmain/core/globals.h"
#include "varmain/core/mainframe.h"
#include "varmain/core/programstart.h"
#include "varmain/core/splashwindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared across every FakeBrowse and cleared in init. Each shutdown appends "closed <title>", so
// tests can compare the order in which windows ended.
QStringList g_log;

// A window standing in for a browse: logs its end, and may ask "Save Record"
// when the program closes it.
class FakeBrowse : public ProcedureWindow
{
    Q_OBJECT
public:
    explicit FakeBrowse(const QString &name)
        : ProcedureWindow(name)
    {
        setWindowTitle(name);
        entry = new QLineEdit(this);
        number = new QSpinBox(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(entry);
        layout->addWidget(number);
        resize(240, 120);
    }
    // Static, so one switch governs every FakeBrowse instance. init resets it so a test that turns
    // it on cannot affect the next one.
    static inline bool askOnClose = false;
    QLineEdit *entry;
    QSpinBox *number;

protected:
    // With askOnClose on, Cancel, which is also the default answer, vetoes the close, while Yes or
    // No let the window go.
    bool queryClose(CloseReason) override
    {
        if (!askOnClose)
            return true;
        return ask(QStringLiteral("Save Record"), QStringLiteral("Save the changes?"),
                   MessageAnswer::Yes | MessageAnswer::No | MessageAnswer::Cancel, MessageAnswer::Cancel)
               != MessageAnswer::Cancel;
    }
    // Logs the title the window has at shutdown, which is why exitClosesWindowsThenAsks renames
    // its windows A, B and C before exiting.
    int shutdown() override
    {
        g_log << QStringLiteral("closed ") + windowTitle();
        return OutcomeProceed;
    }
};

// The first item of that text (in menu `menu` when given).
int itemIndex(const QString &text, int menu = -1)
{
    // Returns -1 when no item matches. With menu given, a text that appears in several menus is
    // narrowed to the one in that menu.
    const QList<FrameMenuItem> &items = frameMenuItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).text == text && (menu < 0 || items.at(i).menu == menu))
            return i;
    return -1;
}

} // namespace

class TestMainFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menusAndToolbarAsDesigned();
    void commandsFollowTheFrameState();
    void titleShowsTheChosenPath();
    void exitClosesWindowsThenAsks_data();
    void exitClosesWindowsThenAsks();
    void newPathWithoutChoiceEndsTheFrame();
    void declinedCloseStopsTheExit();
    void secondCloseRequestDuringTheQuestionIsDropped();
    void exitWhileChoosingThePathEndsWithoutQuestion();
    void sessionEnd_data();
    void sessionEnd();
    void fatalErrorEndsTheProgram();
    void clipboardOnTheFocusedControl_data();
    void clipboardOnTheFocusedControl();
    void kitsAndPrinterAndEditor();
    void windowsMenuAndArrangement();
    void frameKeysAndHelp();
    void positionsComeBackAfterRestart();

private:
    // A frame opened without a splash; the path chooser answers at once
    // with the next of m_paths (blank: no choice).
    MainFrame *openFrame();
    FakeBrowse *startBrowse(MainFrame *frame, const QString &name);

    QTemporaryDir *m_dir = nullptr;
    DialogScript *m_script = nullptr;
    QStringList m_paths;
    int m_chosen = 0;
};

void TestMainFrame::initTestCase()
{
    // Registering these names is what enables the matching menu and toolbar commands and makes
    // Start create a FakeBrowse instead of a real procedure.
    registerProcedure(QStringLiteral("BrowseVendors"), [] { return new FakeBrowse(QStringLiteral("BrowseVendors")); });
    registerProcedure(QStringLiteral("RPTVendorsMain"),
                      [] { return new FakeBrowse(QStringLiteral("RPTVendorsMain")); });
}

void TestMainFrame::init()
{
    g_log.clear();
    FakeBrowse::askOnClose = false;
    // A new folder per test, with the program INI pointed into it, so settings written by one test
    // are not read by the next.
    m_dir = new QTemporaryDir;
    setStartupFolder(m_dir->path());
    Glo::ini.setPath(programIniPath());
    DictionaryInit();
    m_script = new DialogScript;
    // The chooser gives the first folder when the frame opens and the second when the user picks
    // "New Path".
    m_paths = {m_dir->filePath(QStringLiteral("one/")), m_dir->filePath(QStringLiteral("two/"))};
    m_chosen = 0;
}

void TestMainFrame::cleanup()
{
    // The frame goes first, and its deferred deletions are drained while the script and dictionary
    // it may still use are alive.
    delete MainFrame::current();
    DRAIN_EVENTS(); // the frame's deferred deletions
    delete m_script;
    DictionaryKill();
    delete m_dir;
    // Clears the path chosen during the test so the next frame starts with none.
    setDataPath(QString());
}

MainFrame *TestMainFrame::openFrame()
{
    auto *frame = new MainFrame;
    // An empty splash factory opens the frame without a splash, so the path chooser runs straight
    // away.
    frame->setSplashFactory({});
    frame->setPathChooser([this](WindowHost &, std::function<void(bool)> then) {
        // value() returns an empty string past the end: with two paths the calls give "one/", then
        // "two/", then blank, which means no choice.
        const QString path = m_paths.value(m_chosen++);
        if (!path.isEmpty())
            setDataPath(path);
        // Passing false reports no choice; newPathWithoutChoiceEndsTheFrame relies on this to end
        // the frame.
        then(!path.isEmpty());
    });
    frame->open();
    frame->activateWindow();
    // QVERIFY returns from the enclosing function on failure, so it is wrapped in a void lambda
    // inside this pointer-returning helper.
    [&] { QVERIFY(QTest::qWaitForWindowActive(frame)); }();
    return frame;
}

FakeBrowse *TestMainFrame::startBrowse(MainFrame *frame, const QString &name)
{
    frame->run(FrameCommand::Start, name);
    // Null when the started procedure is not the active window or is not a FakeBrowse.
    return qobject_cast<FakeBrowse *>(frame->host().activeWindow());
}

void TestMainFrame::menusAndToolbarAsDesigned()
{
    MainFrame *frame = openFrame();
    const QList<QAction *> bar = frame->menuBar()->actions();
    QStringList titles;
    for (QAction *a : bar)
        titles << a->text();
    // From this order, menu(5) is Windows and menu(6) is Help.
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Browse", "&Reports", "&Maintenance", "&Windows", "&Help"}));
    QCOMPARE(frame->menu(5)->menuAction()->statusTip(), QStringLiteral("Create and Arrange Windows"));
    QCOMPARE(frame->menu(6)->menuAction()->statusTip(), QStringLiteral("Windows Help"));

    // Each menu holds its items in order, with their status messages.
    const QList<FrameMenuItem> &items = frameMenuItems();
    // Separators are skipped when comparing below, so the item table describes only real commands,
    // 40 across the seven menus.
    QCOMPARE(items.size(), 40);
    for (int m = 0; m < 7; ++m) {
        QStringList shown, expected;
        for (QAction *a : frame->menu(m)->actions())
            if (!a->isSeparator())
                shown << a->text();
        for (const FrameMenuItem &i : items)
            if (i.menu == m)
                expected << i.text;
        QCOMPARE(shown, expected);
    }
    QCOMPARE(frame->menuAction(itemIndex("P&rint Setup..."))->statusTip(), QStringLiteral("Setup Printer"));
    QCOMPARE(frame->menuAction(itemIndex("&Paste"))->statusTip(),
             QStringLiteral("Paste contents to Windows Clipboard"));
    QCOMPARE(frame->menuAction(itemIndex("&Arrange Icons"))->statusTip(), QStringLiteral("Align all window icons"));
    QCOMPARE(frame->menuAction(itemIndex("&How to Use Help"))->statusTip(), QStringLiteral("How to use Windows Help"));

    // The toolbar: fifteen buttons with their tips and a drawn icon each.
    QList<QAction *> tools;
    for (QAction *a : frame->toolBar()->actions())
        if (!a->isSeparator())
            tools << a;
    // Counts only buttons; separators between toolbar groups are left out.
    QCOMPARE(tools.size(), 15);
    QCOMPARE(tools.first()->toolTip(), QStringLiteral("Browse Products - Internet"));
    QCOMPARE(tools.at(10)->toolTip(), QStringLiteral("Calculator with Tape"));
    QCOMPARE(tools.last()->toolTip(), QStringLiteral("Browse Products "));
    for (QAction *a : tools) {
        QVERIFY(!a->icon().isNull());
        QVERIFY(!frame->toolBar()->widgetForAction(a)->accessibleName().isEmpty());
    }
    // In a narrow frame the buttons that do not fit are behind a button a
    // screen reader can name.
    frame->resize(300, frame->height());
    auto *more = frame->toolBar()->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(more);
    QTRY_VERIFY(more->isVisible());
    // Accessibility must be active for queryAccessibleInterface to give an interface; it is
    // switched off again so later tests run without it.
    QAccessible::setActive(true);
    QCOMPARE(QAccessible::queryAccessibleInterface(more)->text(QAccessible::Name),
             QStringLiteral("More Toolbar Buttons"));
    QAccessible::setActive(false);
}

void TestMainFrame::commandsFollowTheFrameState()
{
    MainFrame *frame = openFrame();
    QVERIFY(frame->isReady());
    // Windows not built are present and disabled; registered ones work.
    QVERIFY(!frame->menuAction(itemIndex("&Products"))->isEnabled());
    QVERIFY(!frame->menuAction(itemIndex("&File Manager"))->isEnabled());
    QVERIFY(!frame->menuAction(itemIndex("P&ath Names"))->isEnabled());
    // Tool 0 is "Browse Products - Internet", whose procedure is not registered.
    QVERIFY(!frame->toolAction(0)->isEnabled());
    QAction *vendors = frame->menuAction(itemIndex("&Vendors"));
    QVERIFY(vendors->isEnabled());
    QVERIFY(frame->toolAction(1)->isEnabled()); // "Browse Vendors"
    QVERIFY(frame->menuAction(itemIndex("&NotePad"))->isEnabled());

    // A browse is started beside the others; a second start opens another.
    vendors->trigger();
    vendors->trigger();
    QCOMPARE(frame->host().windows().size(), 2);
    QVERIFY(!frame->host().isFrameBlocked());

    // A custom report is a call of the frame: window commands wait for it,
    // Exit and Help do not.
    frame->toolAction(7)->trigger(); // "Custom Reports - Vendors"
    QVERIFY(frame->host().isFrameBlocked());
    QVERIFY(!vendors->isEnabled());
    QVERIFY(!frame->menuAction(itemIndex("&About Varnholt 32 Scrivet"))->isEnabled());
    QVERIFY(frame->menuAction(itemIndex("E&xit"))->isEnabled());
    QVERIFY(frame->menuAction(itemIndex("&Contents"))->isEnabled());
    QVERIFY(frame->host().activeWindow()->requestClose());
    QVERIFY(vendors->isEnabled());

    // About is a call of the frame too.
    frame->menuAction(itemIndex("&About Varnholt 32 Scrivet"))->trigger();
    // About runs as a SplashWindow2 called by the frame, so Vendors stays disabled until its close
    // button is clicked.
    auto *about = qobject_cast<SplashWindow2 *>(frame->host().activeWindow());
    QVERIFY(about);
    QVERIFY(!vendors->isEnabled());
    about->closeButton()->click();
    QVERIFY(vendors->isEnabled());
    // No message was answered, so none may have been asked.
    VERIFY_SCRIPT(*m_script);
}

void TestMainFrame::titleShowsTheChosenPath()
{
    MainFrame *frame = openFrame();
    // Note the two spaces before the dash in the title.
    QCOMPARE(frame->windowTitle(), QStringLiteral("Varnholt 32 Scrivet  - ") + m_paths.at(0));
}

void TestMainFrame::exitClosesWindowsThenAsks_data()
{
    QTest::addColumn<bool>("newPath");
    QTest::newRow("Exit Program") << false;
    QTest::newRow("New Path") << true;
}

void TestMainFrame::exitClosesWindowsThenAsks()
{
    QFETCH(bool, newPath);
    MainFrame *frame = openFrame();
    FakeBrowse *a = startBrowse(frame, QStringLiteral("BrowseVendors"));
    a->setWindowTitle(QStringLiteral("A"));
    FakeBrowse *b = startBrowse(frame, QStringLiteral("BrowseVendors"));
    b->setWindowTitle(QStringLiteral("B"));
    // C is not started by the frame but called by A, giving a caller and callee pair among the
    // frame's windows.
    auto *c = new FakeBrowse(QStringLiteral("UpdateVendors"));
    c->setWindowTitle(QStringLiteral("C"));
    QVERIFY(a->call(c));
    QSignalSpy ended(frame, &MainFrame::ended);

    QStringList closedBeforeQuestion;
    // The callback runs when "Exit Alert!" is asked, so the log copied there shows which windows
    // had already closed before the question.
    m_script->answerMessage(QStringLiteral("Exit Alert!"), newPath ? MessageAnswer::Yes : MessageAnswer::Ok,
                            [&] { closedBeforeQuestion = g_log; });
    frame->menuAction(itemIndex("E&xit"))->trigger();
    // Waits until the script's single answer has been used.
    QTRY_COMPARE(m_script->pending(), 0);
    VERIFY_SCRIPT(*m_script);
    // The newest windows first, a callee before its caller.
    QCOMPARE(closedBeforeQuestion, (QStringList{"closed C", "closed B", "closed A"}));
    const MessageRequest &q = m_script->asked().first().message;
    QCOMPARE(q.text, QStringLiteral("You may now exit the program, or choose/create another data path."));
    QCOMPARE(q.icon, MessageIcon::Question);
    // Ok carries the caption "Exit Program" and Yes carries "New Path", so the two answers pick
    // the two branches below.
    QCOMPARE(q.buttons, MessageAnswer::Ok | MessageAnswer::Yes);
    QCOMPARE(q.captions.value(int(MessageAnswer::Ok)), QStringLiteral("Exit Program"));
    QCOMPARE(q.captions.value(int(MessageAnswer::Yes)), QStringLiteral("New Path"));

    if (newPath) {
        // The chooser ran a second time and took the second folder, so the frame stays open,
        // re-titled, with no windows and with commands enabled again.
        QCOMPARE(m_chosen, 2);
        QVERIFY(!frame->isEnded());
        QCOMPARE(frame->windowTitle(), QStringLiteral("Varnholt 32 Scrivet  - ") + m_paths.at(1));
        QVERIFY(frame->host().windows().isEmpty());
        QVERIFY(frame->menuAction(itemIndex("&Vendors"))->isEnabled());
        QCOMPARE(ended.size(), 0);
    } else {
        QVERIFY(frame->isEnded());
        QCOMPARE(ended.size(), 1);
        QVERIFY(!frame->isVisible());
        // On ending, the frame wrote its not-maximized state to the program INI.
        QCOMPARE(Glo::ini.value(u"Main", u"Maximize"), QStringLiteral("No"));
    }
}

void TestMainFrame::newPathWithoutChoiceEndsTheFrame()
{
    // The second choice is blank, so "New Path" from the close box finds no folder and the frame
    // ends.
    m_paths = {m_paths.at(0), QString()};
    MainFrame *frame = openFrame();
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Yes);
    frame->close(); // the close box
    QTRY_VERIFY(frame->isEnded());
    VERIFY_SCRIPT(*m_script);
}

void TestMainFrame::declinedCloseStopsTheExit()
{
    MainFrame *frame = openFrame();
    FakeBrowse *a = startBrowse(frame, QStringLiteral("BrowseVendors"));
    FakeBrowse *b = startBrowse(frame, QStringLiteral("BrowseVendors"));
    FakeBrowse::askOnClose = true;
    // Only one Cancel is queued, and only one "Save Record" is asked: a veto from the first window
    // stops the exit before the second window is asked and before "Exit Alert!".
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::Cancel);
    frame->requestExit();
    QTRY_COMPARE(m_script->pending(), 0);
    DRAIN_EVENTS();
    VERIFY_SCRIPT(*m_script); // no "Exit Alert!"
    QCOMPARE(m_script->askedTitles(), QStringList{"Save Record"});
    QVERIFY(!frame->isEnded());
    QVERIFY(a->isOpened() && b->isOpened());

    // Asked again later, the user lets the windows go.
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    m_script->answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    frame->requestExit();
    QTRY_VERIFY(frame->isEnded());
    VERIFY_SCRIPT(*m_script);
}

void TestMainFrame::secondCloseRequestDuringTheQuestionIsDropped()
{
    MainFrame *frame = openFrame();
    // The close box is pressed while "Exit Alert!" is still open, and events are drained inside
    // the callback so that request is handled during the question.
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Yes, [&] {
        frame->close();
        DRAIN_EVENTS();
    });
    frame->requestExit();
    // The frame went on with the first request's "New Path" answer; the second request raised no
    // further question and did not end the frame.
    QTRY_COMPARE(m_chosen, 2);
    DRAIN_EVENTS();
    VERIFY_SCRIPT(*m_script);
    QCOMPARE(m_script->asked().size(), 1);
    QVERIFY(!frame->isEnded());
}

void TestMainFrame::exitWhileChoosingThePathEndsWithoutQuestion()
{
    // Closed during the splash: the program ends before a path is asked.
    auto *starting = new MainFrame;
    bool asked = false;
    starting->setPathChooser([&](WindowHost &, std::function<void(bool)> then) {
        asked = true;
        then(false);
    });
    starting->open();
    QVERIFY(qobject_cast<SplashWindow *>(starting->host().activeWindow()));
    starting->close();
    QTRY_VERIFY(starting->isEnded());
    DRAIN_EVENTS();
    // Closing during the splash ended the frame without ever calling the path chooser.
    QVERIFY(!asked);
    delete starting;

    // A path table that is a window of the frame: closed by the program, it
    // ends without a choice.
    auto *frame = new MainFrame;
    frame->setSplashFactory({});
    // The chooser calls a window with a null caller, and only a completed response counts as a
    // choice.
    frame->setPathChooser([](WindowHost &host, std::function<void(bool)> then) {
        host.call(nullptr, new FakeBrowse(QStringLiteral("OpenPathsTable")),
                  [then](const WindowResult &r) { then(r.response == ResponseCompleted); });
    });
    frame->open();
    // While the path is being chosen, the frame is not ready and its commands stay disabled.
    QVERIFY(frame->isChoosingPath());
    QVERIFY(!frame->isReady());
    QVERIFY(!frame->menuAction(itemIndex("&Vendors"))->isEnabled());
    frame->close();
    QTRY_VERIFY(frame->isEnded());
    VERIFY_SCRIPT(*m_script);
    // Closing the frame shut the path window down through its shutdown, and the frame ended
    // without a path and without a question.
    QCOMPARE(g_log, QStringList{"closed OpenPathsTable"});
}

void TestMainFrame::sessionEnd_data()
{
    QTest::addColumn<bool>("interact");
    QTest::addColumn<bool>("decline");
    QTest::addColumn<bool>("ends");
    QTest::newRow("windows close") << true << false << true;
    QTest::newRow("a window declines") << true << true << false;
    // Without interaction no question is asked, so the session ends even though decline is set.
    QTest::newRow("no interaction") << false << true << true;
}

void TestMainFrame::sessionEnd()
{
    QFETCH(bool, interact);
    QFETCH(bool, decline);
    QFETCH(bool, ends);
    MainFrame *frame = openFrame();
    startBrowse(frame, QStringLiteral("BrowseVendors"));
    FakeBrowse::askOnClose = true;
    if (interact)
        m_script->answerMessage(QStringLiteral("Save Record"), decline ? MessageAnswer::Cancel : MessageAnswer::No);
    // endSession returns whether the session may end, and the frame is ended exactly when it
    // returns true.
    QCOMPARE(frame->endSession(interact), ends);
    QCOMPARE(frame->isEnded(), ends);
    VERIFY_SCRIPT(*m_script); // never "Exit Alert!"
}

void TestMainFrame::fatalErrorEndsTheProgram()
{
    MainFrame *frame = openFrame();
    startBrowse(frame, QStringLiteral("BrowseVendors"));
    // A program end request closes the open browse and ends the frame without "Exit Alert!".
    requestProgramEnd();
    QVERIFY(programEndRequested());
    QTRY_VERIFY(frame->isEnded());
    QCOMPARE(g_log, QStringList{"closed BrowseVendors"});
    VERIFY_SCRIPT(*m_script);
}

void TestMainFrame::clipboardOnTheFocusedControl_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("from"); // the selection
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");      // the entry afterwards
    QTest::addColumn<QString>("clipboard"); // afterwards; "nails" before
    for (bool mouse : {false, true}) {
        const char *how = mouse ? "mouse: " : "keys: ";
        // Copying 0..6 of "hammer and tongs" yields "hammer"; cutting 0..7 leaves "and tongs" and
        // puts "hammer " on the clipboard; pasting over 11..16 replaces "tongs" with "nails" and
        // leaves the clipboard unchanged.
        QTest::newRow(QByteArray(how).append("copy").constData()) << mouse << "&Copy" << 0 << 6 << "hammer and tongs"
                                                                  << "hammer";
        QTest::newRow(QByteArray(how).append("cut").constData()) << mouse << "Cu&t" << 0 << 7 << "and tongs"
                                                                 << "hammer ";
        QTest::newRow(QByteArray(how).append("paste over the selection").constData())
            << mouse << "&Paste" << 11 << 5 << "hammer and nails"
            << "nails";
    }
}

void TestMainFrame::clipboardOnTheFocusedControl()
{
    QFETCH(bool, byMouse);
    QFETCH(QString, item);
    QFETCH(int, from);
    QFETCH(int, length);
    MainFrame *frame = openFrame();
    FakeBrowse *w = startBrowse(frame, QStringLiteral("BrowseVendors"));
    QApplication::clipboard()->setText(QStringLiteral("nails"));
    w->entry->setText(QStringLiteral("hammer and tongs"));
    w->entry->setFocus();
    // Focus changes arrive through events, so QTRY waits for the entry to hold focus before the
    // selection is made.
    QTRY_COMPARE(QApplication::focusWidget(), w->entry);
    w->entry->setSelection(from, length);

    // The Edit menu opened as a user opens it, and the item chosen in it.
    QMenu *edit = frame->menu(1);
    QAction *action = frame->menuAction(itemIndex(item));
    if (byMouse) {
        const QRect title = frame->menuBar()->actionGeometry(edit->menuAction());
        // The click goes to the frame's window handle, so the centre of the Edit title is mapped
        // from menu bar to frame coordinates.
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, frame->menuBar()->mapTo(frame, title.center()));
    } else {
        // Alt+E opens Edit through its mnemonic while the entry keeps focus.
        QTest::keyClick(w->entry, Qt::Key_E, Qt::AltModifier);
    }
    QTRY_VERIFY(edit->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(edit));
    if (byMouse)
        QTest::mouseClick(edit->windowHandle(), Qt::LeftButton, {}, edit->actionGeometry(action).center());
    else
        QTest::keyClick(edit, QKeySequence::mnemonic(item)[0].key());
    QTRY_VERIFY(!edit->isVisible());
    QTEST(w->entry->text(), "text");
    QTEST(QApplication::clipboard()->text(), "clipboard");
    // Focus goes back to the entry once the menu closes, showing the command acted on the control
    // that had focus.
    QTRY_COMPARE(QApplication::focusWidget(), w->entry);

    // A control without clipboard slots (a spin box) takes the standard keys.
    w->number->setValue(42);
    w->number->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->number);
    w->number->selectAll();
    QTest::keyClick(w->number, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(edit->isVisible());
    QTest::keyClick(edit, Qt::Key_C);
    QTRY_VERIFY(!edit->isVisible());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("42"));
}

void TestMainFrame::kitsAndPrinterAndEditor()
{
    MainFrame *frame = openFrame();
    FakeBrowse *w = startBrowse(frame, QStringLiteral("BrowseVendors"));
    w->entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->entry);

    m_script->answerCalculator(QStringLiteral("42"));
    frame->toolAction(10)->trigger(); // "Calculator with Tape"
    QCOMPARE(Glo_calculatorresult, QStringLiteral("42"));
    // The frame's calculator starts from "0" rather than from the focused entry's text.
    QCOMPARE(m_script->asked().last().calculator.start, QStringLiteral("0"));
    QCOMPARE(w->entry->text(), QString()); // the frame's calculator changes no control

    m_script->answerCalendar(QStringLiteral("80000"));
    frame->toolAction(13)->trigger(); // "Small Calendar"
    QCOMPARE(Glo_calendarresult, QStringLiteral("80000"));
    QCOMPARE(m_script->asked().last().calendar.style, 3);
    QCOMPARE(w->entry->text(), QString());

    // "Global Calendar" is F6 in the active window.
    m_script->answerCalendar(QStringLiteral("80000"));
    frame->toolAction(12)->trigger();
    QCOMPARE(m_script->asked().last().calendar.style, 4);
    QVERIFY(!w->entry->text().isEmpty());

    m_script->answerPrintSetup(true);
    frame->menuAction(itemIndex("P&rint Setup..."))->trigger();

    QList<QStringList> started;
    // Records each requested program start and reports success, so no process is launched.
    setProgramStarter([&](const QString &program, const QStringList &args) {
        started << (QStringList{program} + args);
        return true;
    });
    // With VISUAL set to sh, NotePad starts the full path of sh with no arguments.
    qputenv("VISUAL", "sh");
    frame->menuAction(itemIndex("&NotePad"))->trigger();
    QCOMPARE(started, QList<QStringList>{QStringList{QStandardPaths::findExecutable(QStringLiteral("sh"))}});
    // No editor at all: the user is told.
    setProgramStarter([](const QString &, const QStringList &) { return false; });
    m_script->answerMessage(QStringLiteral("Text Editor"), MessageAnswer::Ok);
    frame->toolAction(11)->trigger(); // "Windows Notepad"
    // Restores the default starter and environment so later tests launch programs normally.
    setProgramStarter({});
    qunsetenv("VISUAL");
    VERIFY_SCRIPT(*m_script);
}

void TestMainFrame::windowsMenuAndArrangement()
{
    MainFrame *frame = openFrame();
    startBrowse(frame, QStringLiteral("BrowseVendors"));
    startBrowse(frame, QStringLiteral("BrowseVendors"));
    QMenu *windows = frame->menu(5);
    // Emitting aboutToShow rebuilds the window list without opening the menu; each open window is
    // one checkable entry.
    emit windows->aboutToShow();
    int listed = 0;
    for (QAction *a : windows->actions())
        listed += a->isCheckable();
    QCOMPARE(listed, 2);

    frame->menuAction(itemIndex("T&ile"))->trigger();
    const QList<QMdiSubWindow *> subs = frame->mdiArea()->subWindowList();
    // After Tile the two windows do not overlap.
    QVERIFY(!subs.at(0)->geometry().intersects(subs.at(1)->geometry()));
    subs.at(0)->showMinimized();
    subs.at(1)->showMinimized();
    frame->menuAction(itemIndex("&Arrange Icons"))->trigger();
    const int bottom = frame->mdiArea()->viewport()->height();
    // QRect::bottom() is top plus height minus one, so adding one must equal the viewport height
    // for each minimized icon.
    QCOMPARE(subs.at(0)->geometry().bottom() + 1, bottom);
    QCOMPARE(subs.at(1)->geometry().bottom() + 1, bottom);
}

void TestMainFrame::frameKeysAndHelp()
{
    MainFrame *frame = openFrame();
    // No window open: F6 and F5 are the frame's own.
    frame->setFocus();
    m_script->answerCalendar(QString());
    QTest::keyClick(frame, Qt::Key_F6);
    m_script->answerCalculator(QString());
    QTest::keyClick(frame, Qt::Key_F5);
    VERIFY_SCRIPT(*m_script);
    // F6 was asked first, and with the same style 4 as tool 12.
    QCOMPARE(m_script->asked().first().calendar.style, 4);

    // F1 on a highlighted menu item shows its help; elsewhere the contents.
    QTest::keyClick(frame, Qt::Key_F1);
    QVERIFY(HelpWindow::current());
    QCOMPARE(HelpWindow::current()->keyword(), QStringLiteral("~Contents"));
    QMenu *reports = frame->menu(3);
    reports->popup(frame->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(reports));
    // The menu argument selects Vendors in Reports (menu 3), not the first "&Vendors", which lies
    // in Browse.
    reports->setActiveAction(frame->menuAction(itemIndex("&Vendors", 3)));
    QTest::keyClick(reports, Qt::Key_F1);
    QCOMPARE(HelpWindow::current()->keyword(), QStringLiteral("~RwSelectionDialog"));
    // An item without help of its own falls back to the contents.
    reports->setActiveAction(frame->menuAction(itemIndex("Products - &Full Description")));
    QTest::keyClick(reports, Qt::Key_F1);
    QCOMPARE(HelpWindow::current()->keyword(), QStringLiteral("~Contents"));
    reports->hide();
    delete HelpWindow::current();
}

void TestMainFrame::positionsComeBackAfterRestart()
{
    MainFrame *frame = openFrame();
    const QRect where(60, 50, 700, 500); // on the screen (800 x 600)
    frame->setGeometry(where);
    QTRY_COMPARE(frame->geometry(), where);
    frame->menuAction(itemIndex("&About Varnholt 32 Scrivet"))->trigger();
    auto *about = qobject_cast<SplashWindow2 *>(frame->host().activeWindow());
    QVERIFY(about);
    about->subWindow()->move(15, 25);
    const QRect aboutWhere = about->subWindow()->geometry();
    about->closeButton()->click();
    // Ending through Exit, Ok writes the frame and About positions so the next frame can restore
    // them.
    m_script->answerMessage(QStringLiteral("Exit Alert!"), MessageAnswer::Ok);
    frame->requestExit();
    QTRY_VERIFY(frame->isEnded());
    delete frame;

    // Resetting the counter makes the reopened frame choose the same first folder, where the saved
    // positions were written.
    m_chosen = 0;
    frame = openFrame();
    QCOMPARE(frame->geometry(), where);
    frame->menuAction(itemIndex("&About Varnholt 32 Scrivet"))->trigger();
    about = qobject_cast<SplashWindow2 *>(frame->host().activeWindow());
    QVERIFY(about);
    QCOMPARE(about->subWindow()->geometry(), aboutWhere);
    VERIFY_SCRIPT(*m_script);
}

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
