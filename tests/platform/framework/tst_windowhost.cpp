/*
 * Tests the host that runs procedure windows as subwindows of an MDI frame. They cover opening and
 * closing windows, blocking calls whose continuations run from the event loop, closing everything
 * innermost first, saving and restoring positions in an ini file, scrolling windows and dialogs
 * too large for their room, tiling, and the accessible state of page tabs. Each test gets a fresh
 * MdiFrame from init(), which cleanup() drops, so m_area and m_host are valid only between the
 * two. TestWindow writes its init and shutdown hooks into m_log so tests can compare their order,
 * and LargeWindow places its buttons in several layouts to show how scrolling treats each one.
 */
#include "dialogscript.h"
#include "drainevents.h"
#include "framework/procedurewindow.h"
#include "framework/windowhost.h"
#include "mdiframe.h"
#include "runtime/inifile.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A one-field table, so a Record can carry a name and a row id back from a callee in
// blockingCallReturnsToCaller.
TableDef g_table{QStringLiteral("Things"),
                 QStringLiteral("THG"),
                 {{QStringLiteral("Name"), FieldType::String, 20, 0}},
                 {},
                 {},
                 0,
                 0};

// A procedure window with two entries whose init and shutdown hooks append "init <name>" and
// "shutdown <name>" to a shared log. Its public fields let a test choose what init returns and
// whether closing asks a question.
class TestWindow : public ProcedureWindow
{
public:
    // The log is not owned and must outlive the window; every test passes the fixture's m_log.
    TestWindow(const QString &name, QStringList *log)
        : ProcedureWindow(name)
        , m_log(log)
    {
        setWindowTitle(name);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(first);
        layout->addWidget(second);
        resize(260, 140);
    }

    // What init() returns; set before the window is started or called, as calleeEndingInInit does
    // with OutcomeHandled and OutcomeFatal.
    int initOutcome = OutcomeProceed;
    // A response init() sets before returning; any negative value means it sets none.
    int initResponse = -1;
    // When true, closing for any reason but Finish asks the Save Record question.
    bool askOnClose = false;
    QLineEdit *first;
    QLineEdit *second;

protected:
    // Logs before anything else, so the entry appears whatever outcome is returned.
    int init() override
    {
        *m_log << QStringLiteral("init ") + procedureName();
        if (initResponse >= 0)
            setResponse(initResponse);
        return initOutcome;
    }
    // A finish always closes; otherwise, with askOnClose set, Yes or No lets the window close and
    // only Cancel keeps it open. The tests' dialog script supplies the answer.
    bool queryClose(CloseReason reason) override
    {
        if (!askOnClose || reason == CloseReason::Finish)
            return true;
        return ask(QStringLiteral("Save Record"), QStringLiteral("Do you want to save the changes to this record?"),
                   MessageAnswer::Yes | MessageAnswer::No | MessageAnswer::Cancel, MessageAnswer::Cancel)
               != MessageAnswer::Cancel;
    }
    // Always lets the shutdown go ahead; its only job here is the log entry.
    int shutdown() override
    {
        *m_log << QStringLiteral("shutdown ") + procedureName();
        return OutcomeProceed;
    }

private:
    QStringList *m_log;
};

// A window whose panel of two entries needs `content`, with OK, Cancel and
// Help laid out as `where` says: a row below the panel, a column beside it,
// a row inside a panel beside a picture (as the product form has them),
// standing in a grid among other controls, or a list's row below the panel
// that reads New, Close and Help.
enum class Buttons { Row, Column, InPanel, Loose, ListRow };

// A form named UpdateLarge whose panel of two entries has a minimum size chosen by the test, with
// three buttons placed as Buttons says. Used to check when the host wraps a window in a scroll
// area and where the buttons end up.
class LargeWindow : public ProcedureWindow
{
public:
    LargeWindow(Buttons where, QSize content)
        : ProcedureWindow(QStringLiteral("UpdateLarge"))
    {
        setWindowTitle(QStringLiteral("Large"));
        auto *panel = new QWidget;
        panel->setMinimumSize(content);
        auto *entries = new QVBoxLayout(panel);
        entries->addWidget(first = new QLineEdit);
        entries->addStretch(1);
        entries->addWidget(second = new QLineEdit);
        // In the list variant the first two buttons read New and Close and none is the default.
        const bool list = where == Buttons::ListRow;
        ok = new QPushButton(list ? QStringLiteral("&New") : QStringLiteral("OK"));
        ok->setDefault(!list);
        cancel = new QPushButton(list ? QStringLiteral("Close") : QStringLiteral("Cancel"));
        help = new QPushButton(QStringLiteral("Help"));
        // Appends a stretch, then OK, Cancel and Help in that order; the stretch pushes the
        // buttons to the far end of the row or column.
        const auto buttons = [&](QBoxLayout *box) {
            box->addStretch(1);
            box->addWidget(ok);
            box->addWidget(cancel);
            box->addWidget(help);
            return box;
        };
        switch (where) {
        case Buttons::Row:
        // A list's row is laid out like Row; only the button texts and the default differ.
        case Buttons::ListRow: {
            auto *layout = new QVBoxLayout(this);
            // Stretch factor 1 gives the panel all spare room, leaving the buttons at their size
            // hint.
            layout->addWidget(panel, 1);
            layout->addLayout(buttons(new QHBoxLayout));
            break;
        }
        case Buttons::Column: {
            auto *layout = new QHBoxLayout(this);
            layout->addWidget(panel, 1);
            layout->addLayout(buttons(new QVBoxLayout));
            break;
        }
        // The buttons share a side column with a Summary label next to a fixed 300 x 176 picture,
        // so they are not a row directly under the panel.
        case Buttons::InPanel: {
            auto *picture = new QLabel(QStringLiteral("Picture"));
            picture->setFixedSize(300, 176);
            auto *side = new QVBoxLayout;
            side->addWidget(new QLabel(QStringLiteral("Summary")), 1);
            side->addLayout(buttons(new QHBoxLayout));
            auto *below = new QHBoxLayout;
            below->addWidget(picture);
            below->addLayout(side, 1);
            auto *layout = new QVBoxLayout(this);
            layout->addWidget(panel, 1);
            layout->addLayout(below);
            break;
        }
        // OK, Cancel and Help share row 1 with an extra entry while the panel spans all four
        // columns above. This is the one layout where the test expects the buttons to scroll with
        // the contents.
        case Buttons::Loose: {
            auto *layout = new QGridLayout(this);
            layout->addWidget(panel, 0, 0, 1, 4);
            layout->addWidget(new QLineEdit, 1, 0);
            layout->addWidget(ok, 1, 1);
            layout->addWidget(cancel, 1, 2);
            layout->addWidget(help, 1, 3);
            break;
        }
        }
    }

    // Kept so the test can check each control's visibility, position and place in the Tab order.
    QLineEdit *first;
    QLineEdit *second;
    QPushButton *ok;
    QPushButton *cancel;
    QPushButton *help;
};

} // namespace

class TestWindowHost : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void blockingCallReturnsToCaller();
    void calleeEndingInInit_data();
    void calleeEndingInInit();
    void blockedCallerBringsCalleeForward();
    void frameCallBlocksFrame();
    void closeLoopClosesInnermostFirst();
    void closeLoopStopsWhenWindowDeclines();
    void windowDoesNotCloseUnderItsQuestion();
    void callerComesBackMaximised();
    void ctrlF4ClosesActiveWindow();
    void positionsSavedAndRestored_data();
    void positionsSavedAndRestored();
    void minimisedWindowSavesNothing();
    void windowOutsideTheAreaComesIntoView();
    void largeWindowScrollsInTheWorkspace_data();
    void largeWindowScrollsInTheWorkspace();
    void largeDialogScrollsOnTheScreen_data();
    void largeDialogScrollsOnTheScreen();
    void tileKeepsEveryWindowInside_data();
    void tileKeepsEveryWindowInside();
    void tabsSayWhichIsSelected();

private:
    // Starts a new TestWindow through the host and returns null when the host refuses it.
    TestWindow *open(const QString &name);
    QMdiSubWindow *active() const { return m_area->activeSubWindow(); }

    // One frame per test, made in init() and reset in cleanup(), so each test starts with a frame
    // of its own.
    std::unique_ptr<MdiFrame> m_frame;
    // Borrowed from m_frame; valid only between init() and cleanup().
    QMdiArea *m_area = nullptr;
    WindowHost *m_host = nullptr;
    // Filled by every TestWindow's hooks; cleared in init() and by tests that want only later
    // entries.
    QStringList m_log;
};

void TestWindowHost::init()
{
    m_log.clear();
    m_frame = std::make_unique<MdiFrame>();
    m_area = m_frame->area;
    m_host = &m_frame->host;
    // A QVERIFY in init fails the test before it runs if the frame cannot be shown active.
    QVERIFY(m_frame->showActive());
}

void TestWindowHost::cleanup()
{
    // The borrowed pointers are cleared once the frame is gone, so nothing reaches into the
    // deleted frame.
    m_frame.reset();
    m_host = nullptr;
    m_area = nullptr;
}

TestWindow *TestWindowHost::open(const QString &name)
{
    auto *w = new TestWindow(name, &m_log);
    if (!m_host->start(w))
        return nullptr;
    return w;
}

// Checks a blocking call. The callee becomes active while the caller is disabled and can neither
// close nor call again. On finish the caller is re-enabled, active and focused on the entry it
// had, and the continuation gets the response and the handed-back record from the event loop.
void TestWindowHost::blockingCallReturnsToCaller()
{
    TestWindow *browse = open(QStringLiteral("BrowseThings"));
    QVERIFY(browse);
    // Focus goes to the second entry so the test can check it returns there, not to the first,
    // after the callee finishes.
    browse->second->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), browse->second);

    auto *form = new TestWindow(QStringLiteral("UpdateThings"), &m_log);
    form->setRequest(RequestChange);
    int calls = 0;
    WindowResult got;
    // call returns true when the callee opened; the lambda is the continuation, run once with the
    // callee's result.
    QVERIFY(browse->call(form, [&](const WindowResult &r) {
        ++calls;
        got = r;
        // The caller is back before its continuation runs.
        QVERIFY(browse->subWindow()->isEnabled());
    }));

    QCOMPARE(active(), form->subWindow());
    QVERIFY(!browse->subWindow()->isEnabled());
    // Focus may sit on the subwindow itself rather than a child of the form, so either is
    // accepted.
    QVERIFY(form->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == form->subWindow());
    QCOMPARE(browse->callee(), form);
    QCOMPARE(form->caller(), browse);
    QCOMPARE(form->request(), int(RequestChange));
    // A caller with a callee open refuses to close.
    QVERIFY(!browse->requestClose());
    QVERIFY(!browse->call(new TestWindow(QStringLiteral("Second"), &m_log))); // one callee at a time

    Record chosen(&g_table);
    chosen.setText(0, u"Hammer");
    chosen.setRowId(7);
    // The record set here is what the continuation receives in WindowResult::record.
    form->setHandBack(chosen);
    QVERIFY(form->finish(ResponseCompleted));
    QVERIFY(browse->subWindow()->isEnabled());
    QCOMPARE(active(), browse->subWindow());
    QCOMPARE(calls, 0); // runs from the event loop, after the close
    QTRY_COMPARE(calls, 1);
    QCOMPARE(got.response, int(ResponseCompleted));
    QCOMPARE(got.record.text(0), QStringLiteral("Hammer"));
    QCOMPARE(got.record.rowId(), qint64(7));
    QTRY_COMPARE(QApplication::focusWidget(), browse->second);
    QCOMPARE(m_host->windows(), QList<ProcedureWindow *>{browse});
    // No shutdown for BrowseThings because it stays open; the callee's init runs when called and
    // its shutdown on finish.
    QCOMPARE(m_log, (QStringList{"init BrowseThings", "init UpdateThings", "shutdown UpdateThings"}));
}

// Two ways a callee ends inside init without opening: a handled outcome with a response it set
// itself, and a fatal outcome with none, which the caller receives as cancelled.
void TestWindowHost::calleeEndingInInit_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("response");
    QTest::addColumn<int>("expected");
    QTest::newRow("delete answered at once") << int(OutcomeHandled) << int(ResponseCompleted) << int(ResponseCompleted);
    QTest::newRow("refused") << int(OutcomeFatal) << -1 << int(ResponseCancelled);
}

// A callee whose init ends it makes call return false and leaves the caller enabled, with no
// callee and no extra subwindow. The continuation still gets a result later, the callee is
// deleted, and its shutdown is never logged.
void TestWindowHost::calleeEndingInInit()
{
    QFETCH(int, outcome);
    QFETCH(int, response);
    TestWindow *browse = open(QStringLiteral("BrowseThings"));
    auto *form = new TestWindow(QStringLiteral("UpdateThings"), &m_log);
    form->initOutcome = outcome;
    form->initResponse = response;
    // QPointer turns null once the callee is deleted, so the test can wait for that without
    // touching a dangling pointer.
    QPointer<TestWindow> formGuard(form);
    int got = -1;
    QVERIFY(!browse->call(form, [&](const WindowResult &r) { got = r.response; }));
    QVERIFY(browse->subWindow()->isEnabled());
    QCOMPARE(browse->callee(), nullptr);
    QCOMPARE(m_area->subWindowList().size(), 1);
    // The lambda, called at once, turns the expected column into an expression, since QFETCH
    // declares a variable.
    QTRY_COMPARE(got, [] {
        QFETCH(int, expected);
        return expected;
    }());
    QTRY_VERIFY(!formGuard);
    QVERIFY(!m_log.contains(QStringLiteral("shutdown UpdateThings")));
    // The caller can call again.
    QVERIFY(browse->call(new TestWindow(QStringLiteral("Again"), &m_log)));
}

// A calls B, B calls C, and Other is unrelated. Trying to close blocked A brings C forward
// instead. The Window menu lists all four windows and sends A's entry to C. Cycling and Ctrl+Tab
// skip A and B, and tiling or cascading leaves them disabled.
void TestWindowHost::blockedCallerBringsCalleeForward()
{
    TestWindow *a = open(QStringLiteral("A"));
    TestWindow *other = open(QStringLiteral("Other"));
    auto *b = new TestWindow(QStringLiteral("B"), &m_log);
    auto *c = new TestWindow(QStringLiteral("C"), &m_log);
    m_host->activate(a);
    QVERIFY(a->call(b));
    QVERIFY(b->call(c));
    // innermost follows the chain of callees from a window to its last one.
    QCOMPARE(m_host->innermost(a), c);

    m_host->activate(other);
    QCOMPARE(active(), other->subWindow());
    QVERIFY(!a->subWindow()->close()); // as the tabbed view's close button does
    QCOMPARE(active(), c->subWindow());
    QVERIFY(a->isOpened() && b->isOpened());

    // The Window menu goes to the innermost callee.
    m_host->activate(other);
    QMenu menu;
    m_host->fillWindowMenu(&menu);
    m_host->fillWindowMenu(&menu); // refilled, not doubled
    QList<QAction *> entries;
    for (QAction *act : menu.actions())
        if (act->isCheckable())
            entries << act;
    // One checkable entry per open window: A, Other, B and C.
    QCOMPARE(entries.size(), 4);
    QVERIFY(entries.at(0)->text().endsWith(QStringLiteral(" A")));
    // Triggering A's entry activates C, the end of A's chain.
    entries.at(0)->trigger();
    QCOMPARE(active(), c->subWindow());
    menu.clear();
    m_host->fillWindowMenu(&menu);
    int checked = 0;
    for (QAction *act : menu.actions())
        checked += act->isChecked();
    QCOMPARE(checked, 3); // the chains of A and B end in C, and C itself

    // Cycling skips the blocked windows A and B.
    QList<QMdiSubWindow *> seen;
    // With only Other and C reachable, four steps visit each of them twice.
    for (int i = 0; i < 4; ++i) {
        m_host->activateNext();
        seen << active();
    }
    QVERIFY(!seen.contains(a->subWindow()) && !seen.contains(b->subWindow()));
    QVERIFY(seen.contains(other->subWindow()) && seen.contains(c->subWindow()));
    // Ctrl+Tab from the focused widget must also land on one of the two reachable windows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(active() == other->subWindow() || active() == c->subWindow());

    // Tiling keeps the blocked windows blocked.
    m_host->tile();
    // Both arrangements run before the check, and neither may re-enable A or B.
    m_host->cascade();
    QVERIFY(!a->subWindow()->isEnabled() && !b->subWindow()->isEnabled());
}

// A call with no calling window blocks the whole frame until the callee finishes;
// frameBlockedChanged fires once on and once off.
void TestWindowHost::frameCallBlocksFrame()
{
    QList<bool> changes;
    connect(m_host, &WindowHost::frameBlockedChanged, this, [&](bool b) { changes << b; });
    auto *paths = new TestWindow(QStringLiteral("OpenPathsTable"), &m_log);
    int got = 0;
    // A null caller means the frame itself waits on the callee.
    QVERIFY(m_host->call(nullptr, paths, [&](const WindowResult &r) { got = r.response; }));
    QVERIFY(m_host->isFrameBlocked());
    QVERIFY(paths->finish(ResponseCompleted));
    QVERIFY(!m_host->isFrameBlocked());
    QTRY_COMPARE(got, int(ResponseCompleted));
    QCOMPARE(changes, (QList<bool>{true, false}));
}

// closeAll must shut each callee down before its caller, and the log expects C, B, D, A. Callers
// closed in the same loop get no continuation.
void TestWindowHost::closeLoopClosesInnermostFirst()
{
    TestWindow *a = open(QStringLiteral("A"));
    TestWindow *d = open(QStringLiteral("D"));
    auto *b = new TestWindow(QStringLiteral("B"), &m_log);
    auto *c = new TestWindow(QStringLiteral("C"), &m_log);
    bool aAnswered = false;
    bool bAnswered = false;
    QVERIFY(a->call(b, [&](const WindowResult &) { aAnswered = true; }));
    QVERIFY(b->call(c, [&](const WindowResult &) { bAnswered = true; }));
    // D only adds a second top-level window to the loop.
    Q_UNUSED(d);
    // Cleared so the log holds only the closing loop's shutdowns.
    m_log.clear();

    QVERIFY(m_host->closeAll());
    QCOMPARE(m_log, (QStringList{"shutdown C", "shutdown B", "shutdown D", "shutdown A"}));
    QVERIFY(m_host->windows().isEmpty());
    // Once the subwindows are deleted every continuation posted by their
    // closing has run: callers that closed in the same loop got no answer.
    QTRY_VERIFY(m_area->subWindowList().isEmpty());
    QVERIFY(!aAnswered && !bAnswered);
}

// When B's Save Record question is cancelled, closeAll returns false after closing only C, leaving
// B active and A still blocked. A nested closeAll started from inside the question is refused.
// Answering No on the next try closes all three.
void TestWindowHost::closeLoopStopsWhenWindowDeclines()
{
    DialogScript script;
    TestWindow *a = open(QStringLiteral("A"));
    auto *b = new TestWindow(QStringLiteral("B"), &m_log);
    auto *c = new TestWindow(QStringLiteral("C"), &m_log);
    b->askOnClose = true;
    QVERIFY(a->call(b));
    QVERIFY(b->call(c));
    m_log.clear();

    bool secondLoop = true;
    // The answer's action runs while the question is still open and records what a second closeAll
    // returns then.
    script.answerMessage(QStringLiteral("Save Record"), MessageAnswer::Cancel,
                         [&] { secondLoop = m_host->closeAll(); }); // refused while a question is open
    QVERIFY(!m_host->closeAll());
    VERIFY_SCRIPT(script);
    QVERIFY(!secondLoop);
    QCOMPARE(m_log, QStringList{"shutdown C"});
    QVERIFY(b->isOpened() && a->isOpened());
    QCOMPARE(active(), b->subWindow());
    QVERIFY(!a->subWindow()->isEnabled());
    // The question was asked on behalf of B, the window that declined.
    QCOMPARE(script.asked().at(0).message.asker, b);

    // Answered No this time: everything closes.
    script.answerMessage(QStringLiteral("Save Record"), MessageAnswer::No);
    QVERIFY(m_host->closeAll());
    VERIFY_SCRIPT(script);
    QCOMPARE(m_log, (QStringList{"shutdown C", "shutdown B", "shutdown A"}));
}

// A window refuses requestClose while one of its questions is open, then closes normally once it
// is answered.
void TestWindowHost::windowDoesNotCloseUnderItsQuestion()
{
    DialogScript script;
    TestWindow *a = open(QStringLiteral("A"));
    bool closed = true;
    // The action runs while the question is showing, tries to close A and stores the result.
    script.answerMessage(QStringLiteral("Question"), MessageAnswer::Yes, [&] { closed = a->requestClose(); });
    // Passing one of A's entries ties the question to A.
    QCOMPARE(askQuestion(QStringLiteral("Question"), QStringLiteral("Go on?"), MessageAnswer::Yes | MessageAnswer::No,
                         MessageAnswer::No, a->first),
             MessageAnswer::Yes);
    VERIFY_SCRIPT(script);
    QVERIFY(!closed);
    QVERIFY(a->isOpened());
    QVERIFY(a->requestClose()); // and closes once the question is answered
}

// A callee of a maximised caller opens maximised, and the caller is maximised again after the
// callee finishes.
void TestWindowHost::callerComesBackMaximised()
{
    TestWindow *a = open(QStringLiteral("A"));
    a->subWindow()->showMaximized();
    auto *b = new TestWindow(QStringLiteral("B"), &m_log);
    QVERIFY(a->call(b));
    QVERIFY(b->subWindow()->isMaximized());
    QVERIFY(b->finish(ResponseCancelled));
    QCOMPARE(active(), a->subWindow());
    QVERIFY(a->subWindow()->isMaximized());
}

// Ctrl+F4 pressed in a callee's entry closes the callee, runs its shutdown and hands activation
// back to its caller.
void TestWindowHost::ctrlF4ClosesActiveWindow()
{
    TestWindow *a = open(QStringLiteral("A"));
    auto *b = new TestWindow(QStringLiteral("B"), &m_log);
    QVERIFY(a->call(b));
    b->first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), b->first);
    QTest::keyClick(b->first, Qt::Key_F4, Qt::ControlModifier);
    QVERIFY(b->isClosed());
    QCOMPARE(active(), a->subWindow());
    QVERIFY(m_log.contains(QStringLiteral("shutdown B")));
}

void TestWindowHost::positionsSavedAndRestored_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

// Closing writes Maximize to a section named after the procedure, plus XPos, YPos, Height and
// Width only when not maximised. Reopening restores the maximised state or the geometry 30, 40,
// 300 x 200.
void TestWindowHost::positionsSavedAndRestored()
{
    QFETCH(bool, maximised);
    IniFile &ini = m_host->iniFile();
    TestWindow *w = open(QStringLiteral("UpdateThings"));
    QCOMPARE(ini.sections(), QStringList()); // a first opening writes nothing
    const QRect where(30, 40, 300, 200);
    w->subWindow()->setGeometry(where);
    if (maximised)
        w->subWindow()->showMaximized();
    QVERIFY(w->requestClose());

    QCOMPARE(ini.value(u"UpdateThings", u"Maximize"), maximised ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (maximised) {
        // A maximised window writes no position keys.
        QCOMPARE(ini.keys(u"UpdateThings"), QStringList{"Maximize"});
    } else {
        // Written in this order.
        QCOMPARE(ini.keys(u"UpdateThings"), (QStringList{"Maximize", "XPos", "YPos", "Height", "Width"}));
        QCOMPARE(ini.number(u"UpdateThings", u"XPos"), 30);
        QCOMPARE(ini.number(u"UpdateThings", u"Height"), 200);
    }

    TestWindow *again = open(QStringLiteral("UpdateThings"));
    QCOMPARE(again->subWindow()->isMaximized(), maximised);
    if (!maximised)
        QCOMPARE(again->subWindow()->geometry(), where);
}

// Closing a minimised window leaves the saved position untouched: the move to 100, 100 is never
// written and a reopen comes back at 11, 12, 310 x 210.
void TestWindowHost::minimisedWindowSavesNothing()
{
    IniFile &ini = m_host->iniFile();
    // Seeded by hand so the window opens at a known place.
    QVERIFY(ini.setValue(u"BrowseThings", u"Maximize", QStringLiteral("No")));
    QVERIFY(ini.setNumber(u"BrowseThings", u"XPos", 11));
    QVERIFY(ini.setNumber(u"BrowseThings", u"YPos", 12));
    QVERIFY(ini.setNumber(u"BrowseThings", u"Width", 310));
    QVERIFY(ini.setNumber(u"BrowseThings", u"Height", 210));
    TestWindow *w = open(QStringLiteral("BrowseThings"));
    QCOMPARE(w->subWindow()->geometry(), QRect(11, 12, 310, 210));
    w->subWindow()->move(100, 100);
    w->subWindow()->showMinimized();
    QVERIFY(w->requestClose());
    QCOMPARE(ini.number(u"BrowseThings", u"XPos"), 11);

    TestWindow *again = open(QStringLiteral("BrowseThings"));
    QCOMPARE(again->subWindow()->geometry(), QRect(11, 12, 310, 210));
}

// A saved position 500 past the viewport's right and bottom edges is moved so the whole window, at
// its saved 200 x 150, lies inside the viewport.
void TestWindowHost::windowOutsideTheAreaComesIntoView()
{
    // A position saved in a larger frame would put the window out of sight.
    IniFile &ini = m_host->iniFile();
    const QSize view = m_frame->area->viewport()->size();
    QVERIFY(ini.setValue(u"BrowseFar", u"Maximize", QStringLiteral("No")));
    QVERIFY(ini.setNumber(u"BrowseFar", u"XPos", view.width() + 500));
    QVERIFY(ini.setNumber(u"BrowseFar", u"YPos", view.height() + 500));
    QVERIFY(ini.setNumber(u"BrowseFar", u"Width", 200));
    QVERIFY(ini.setNumber(u"BrowseFar", u"Height", 150));
    TestWindow *w = open(QStringLiteral("BrowseFar"));
    const QRect g = w->subWindow()->geometry();
    QCOMPARE(g.size(), QSize(200, 150));
    QVERIFY(QRect(QPoint(0, 0), view).contains(g));
}

// Rows vary screen size, button layout and content size; saved seeds a 1100 x 900 entry for
// UpdateLarge, and scrolls says whether a scroll area must appear.
void TestWindowHost::largeWindowScrollsInTheWorkspace_data()
{
    QTest::addColumn<QRect>("screen"); // the available area the frame fills
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("saved"); // opened before, at its full size
    QTest::addColumn<bool>("scrolls");
    const QRect small(0, 0, 800, 600);
    const QRect scaled(0, 0, 640, 512); // 1280 x 1024 at a scale of 2
    const QSize large(900, 700);
    QTest::newRow("small screen, row below") << small << int(Buttons::Row) << large << false << true;
    QTest::newRow("scaled screen, row below") << scaled << int(Buttons::Row) << large << false << true;
    QTest::newRow("scaled screen, only too tall") << scaled << int(Buttons::Row) << QSize(300, 700) << false << true;
    QTest::newRow("scaled screen, column beside") << scaled << int(Buttons::Column) << large << false << true;
    QTest::newRow("scaled screen, row in a panel") << scaled << int(Buttons::InPanel) << large << false << true;
    QTest::newRow("small screen, row in a panel") << small << int(Buttons::InPanel) << QSize(500, 400) << false << true;
    QTest::newRow("scaled screen, a list's row below") << scaled << int(Buttons::ListRow) << large << false << true;
    QTest::newRow("scaled screen, buttons among entries") << scaled << int(Buttons::Loose) << large << false << true;
    // A saved size larger than the room is cut down to it, but contents this small need no scroll
    // area.
    QTest::newRow("scaled screen, saved larger, contents fit")
        << scaled << int(Buttons::Row) << QSize(200, 100) << true << false;
    QTest::newRow("scaled screen, saved larger, contents too") << scaled << int(Buttons::Row) << large << true << true;
    QTest::newRow("small screen, fits") << small << int(Buttons::Row) << QSize(300, 200) << false << false;
    QTest::newRow("large screen, fits") << QRect(0, 0, 1280, 1024) << int(Buttons::InPanel) << large << false << false;
}

// A window larger than the workspace opens at the workspace's size; where
// its controls need more room than that, it scrolls its contents itself, its
// OK, Cancel and Help in view outside the scrolled part where they stand in
// a row of their own, the Tab order as it was. One that fits opens as it is.
void TestWindowHost::largeWindowScrollsInTheWorkspace()
{
    QFETCH(QRect, screen);
    QFETCH(int, buttons);
    QFETCH(QSize, content);
    QFETCH(bool, saved);
    QFETCH(bool, scrolls);
    // The host gets the row's screen area, the main window is set to fill it, and the wait lets
    // that geometry apply before the window opens.
    m_host->setScreenArea(screen);
    m_frame->main.setGeometry(screen);
    QTRY_COMPARE(m_frame->main.geometry(), screen);
    if (saved) {
        IniFile &ini = m_host->iniFile();
        QVERIFY(ini.setValues(u"UpdateLarge", {{QStringLiteral("Maximize"), QStringLiteral("No")},
                                               {QStringLiteral("XPos"), QStringLiteral("10")},
                                               {QStringLiteral("YPos"), QStringLiteral("10")},
                                               {QStringLiteral("Height"), QStringLiteral("900")},
                                               {QStringLiteral("Width"), QStringLiteral("1100")}}));
    }
    auto *w = new LargeWindow(Buttons(buttons), content);
    // Taken before start, since the test later expects a scroll area inside the window that can
    // change its hint.
    const QSize natural = w->sizeHint();
    QVERIFY(m_host->start(w));
    // Pending events are processed before anything is measured.
    DRAIN_EVENTS();
    const QRect view = m_area->viewport()->rect();
    QMdiSubWindow *sub = w->subWindow();
    QVERIFY2(
        view.contains(sub->geometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height())));
    QCOMPARE(m_frame->main.geometry(), screen); // the frame did not grow past the screen
    // As large as the workspace lets it be.
    const QSize margins = sub->size() - w->size();
    QCOMPARE(sub->size(), (saved ? QSize(1100, 900) : natural + margins).boundedTo(view.size()));
    auto *scroll = w->findChild<QScrollArea *>();
    QCOMPARE(bool(scroll), scrolls);
    if (!scrolls)
        return;
    // Its contents whole in the scrolled part.
    QVERIFY(scroll->widget()->width() >= content.width() && scroll->widget()->height() >= content.height());
    QVERIFY(scroll->horizontalScrollBar()->maximum() > 0 || scroll->verticalScrollBar()->maximum() > 0);
    // Only the Loose layout keeps the buttons inside the scrolled part; every other layout must
    // leave them outside it and fully in view.
    const bool outside = Buttons(buttons) != Buttons::Loose;
    for (QPushButton *b : {w->ok, w->cancel, w->help}) {
        QVERIFY(b->isVisible());
        QCOMPARE(scroll->isAncestorOf(b), !outside);
        const QRect g(b->mapTo(m_area->viewport(), QPoint(0, 0)), b->size());
        if (outside)
            QVERIFY2(view.contains(g), qPrintable(b->text()));
        else
            QVERIFY(scroll->widget()->rect().contains(QRect(b->mapTo(scroll->widget(), QPoint(0, 0)), b->size())));
    }
    // The Tab order is the one the window was built with.
    QList<QWidget *> order;
    // Walks the focus chain from the first entry, keeping only the five controls of interest until
    // all five are found.
    for (QWidget *f = w->first; order.size() < 5; f = f->nextInFocusChain())
        if (f == w->first || f == w->second || f == w->ok || f == w->cancel || f == w->help)
            order << f;
    QCOMPARE(order, (QList<QWidget *>{w->first, w->second, w->ok, w->cancel, w->help}));
}

void TestWindowHost::largeDialogScrollsOnTheScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<bool>("scrolls");
    const QRect scaled(0, 0, 640, 512);
    QTest::newRow("scaled screen, larger") << scaled << QSize(900, 700) << true;
    QTest::newRow("scaled screen, only too tall") << scaled << QSize(300, 700) << true;
    QTest::newRow("small screen, fits") << QRect(0, 0, 800, 600) << QSize(500, 400) << false;
}

// A dialog larger than the screen's available area opens within it and
// scrolls its contents, its button box in view below them; one that fits
// opens as it is.
void TestWindowHost::largeDialogScrollsOnTheScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QSize, content);
    QFETCH(bool, scrolls);
    // The dialog is a top-level window, so only this screen area bounds it.
    m_host->setScreenArea(screen);
    QDialog dialog;
    auto *panel = new QWidget;
    panel->setMinimumSize(content);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(panel, 1);
    layout->addWidget(buttons);
    // Taken before show, before any scroll area appears inside the dialog.
    const QSize natural = dialog.sizeHint();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    DRAIN_EVENTS();
    auto *scroll = dialog.findChild<QScrollArea *>();
    QCOMPARE(bool(scroll), scrolls);
    // A 300 x 700 panel, for example, keeps its natural width and is cut to 512 tall.
    QCOMPARE(dialog.size(), natural.boundedTo(screen.size()));
    if (!scrolls)
        return;
    // The button box must stay outside the scroll area yet fully inside the dialog.
    QVERIFY(!scroll->isAncestorOf(buttons));
    QVERIFY(dialog.rect().contains(QRect(buttons->mapTo(&dialog, QPoint(0, 0)), buttons->size())));
    QVERIFY(scroll->widget()->width() >= content.width() && scroll->widget()->height() >= content.height());
}

void TestWindowHost::tileKeepsEveryWindowInside_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("two") << 2;
    QTest::newRow("eight") << 8;
    QTest::newRow("twenty") << 20;
}

// Tiling N windows, one maximised and one waiting on a callee, must leave all N + 1 subwindows
// inside the viewport, none maximised and none overlapping, with their areas summing exactly to
// the viewport's, despite the 600 x 360 minimum on each browse.
void TestWindowHost::tileKeepsEveryWindowInside()
{
    QFETCH(int, count);
    QList<TestWindow *> windows;
    for (int i = 0; i < count; ++i) {
        TestWindow *w = open(QStringLiteral("Browse%1").arg(i));
        QVERIFY(w);
        // Browses have a design size they are not made smaller than by hand.
        w->setMinimumSize(600, 360);
        windows << w;
    }
    // One window maximised, one waiting for a callee: both are tiled too.
    windows.first()->subWindow()->showMaximized();
    // The last window's callee adds one more subwindow, hence count + 1 below.
    QVERIFY(windows.last()->call(new TestWindow(QStringLiteral("UpdateThings"), &m_log)));
    m_host->tile();

    QList<QMdiSubWindow *> subs = m_area->subWindowList();
    QCOMPARE(subs.size(), count + 1);
    const QRect room = m_area->viewport()->rect();
    for (int i = 0; i < subs.size(); ++i) {
        const QRect g = subs.at(i)->geometry();
        QVERIFY2(room.contains(g), qPrintable(QStringLiteral("window %1 at %2,%3 %4x%5 outside %6x%7")
                                                  .arg(i)
                                                  .arg(g.x())
                                                  .arg(g.y())
                                                  .arg(g.width())
                                                  .arg(g.height())
                                                  .arg(room.width())
                                                  .arg(room.height())));
        QVERIFY(!subs.at(i)->isMaximized());
        for (int j = 0; j < i; ++j)
            QVERIFY(!g.intersects(subs.at(j)->geometry()));
    }
    // Together they fill the area.
    int area = 0;
    for (QMdiSubWindow *sub : subs)
        area += sub->width() * sub->height();
    // With none overlapping and all inside, an equal total area means no gap is left.
    QCOMPARE(area, room.width() * room.height());
}

// With accessibility on, the tab bar reports the page tab list role, each tab's selectable and
// selected state follows the current page, and a press through the action interface selects a tab
// without moving it.
void TestWindowHost::tabsSayWhichIsSelected()
{
    QAccessible::setActive(true);
    // A window with page tabs, as the browses have.
    TestWindow *w = open(QStringLiteral("BrowseTabs"));
    QVERIFY(w);
    auto *tabPages = new QTabWidget(w);
    QTabWidget &tabs = *tabPages;
    tabs.addTab(new QWidget, QStringLiteral("&Name"));
    tabs.addTab(new QWidget, QStringLiteral("&Company"));
    // Added to the window's layout so the tabs show inside the subwindow.
    w->layout()->addWidget(tabPages);
    QTRY_VERIFY(tabs.isVisible());
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabs.tabBar());
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::PageTabList);
    auto selectedTabs = [bar] {
        QStringList names;
        for (int i = 0; i < bar->childCount(); ++i) {
            QAccessibleInterface *tab = bar->child(i);
            // Only tabs both selectable and selected count; the expected names lack the & of the
            // tab texts.
            if (tab->role() == QAccessible::PageTab && tab->state().selectable && tab->state().selected)
                names << tab->text(QAccessible::Name);
        }
        return names;
    };
    QCOMPARE(selectedTabs(), QStringList{"Name"});
    tabs.setCurrentIndex(1);
    QCOMPARE(selectedTabs(), QStringList{"Company"});
    // A reader's press selects the tab.
    QAccessibleInterface *first = bar->child(0);
    QVERIFY(first->actionInterface());
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(tabs.currentIndex(), 0);
    // The pressed tab is still child 0 afterwards.
    QCOMPARE(bar->indexOfChild(first), 0);

    // Switched off again so the later tests run without accessibility.
    QAccessible::setActive(false);
}

// Runs every private slot as a test, with init() and cleanup() around each.
QTEST_MAIN(TestWindowHost)
#include "tst_windowhost.moc"
