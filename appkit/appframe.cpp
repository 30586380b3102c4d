#include "appframe.h"

#include "dictionary/dictionary.h"
#include "framework/dialogservice.h"
#include "framework/drawnicons.h"
#include "framework/helpwindow.h"
#include "framework/kitcalls.h"
#include "framework/procedurewindow.h"
#include "framework/shell.h"
#include "framework/windowhost.h"
#include "framework/windowposition.h"
#include "procedures.h"
#include "programprinter.h"
#include "runtime/inifile.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString frameSection = QStringLiteral("Main");
const char *const helpProperty = "varnHelpKeyword";
const char *const commandProperty = "varnFrameCommand";
const char *const procedureProperty = "varnProcedure";

QPointer<AppFrame> g_current;

bool opensWindow(FrameCommand c)
{
    switch (c) {
    case FrameCommand::Start:
    case FrameCommand::Call:
    case FrameCommand::PrintSetup:
    case FrameCommand::About:
    case FrameCommand::Calculator:
    case FrameCommand::GlobalCalendar:
    case FrameCommand::SmallCalendar: return true;
    default: return false;
    }
}

} // namespace

AppFrame::AppFrame(const FrameSetup &setup, QWidget *parent)
    : QMainWindow(parent)
    , m_setup(setup)
{
    m_chooser = [this](WindowHost &host, std::function<void(bool)> then) {
        openPathsTable(host, nullptr, m_setup.paths, std::move(then), m_rememberedPath);
    };
    g_current = this;
    setObjectName(frameSection);
    setWindowTitle(m_setup.title);
    setWindowIcon(drawnIcon(m_setup.icon));

    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setAccessibleName(QStringLiteral("Windows"));
    m_area->setBackground(QColor(88, 108, 136));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);

    m_host = new WindowHost(m_area, this);
    if (m_setup.ini)
        m_host->setIniFile(*m_setup.ini);
    connect(m_host, &WindowHost::frameBlockedChanged, this, &AppFrame::updateCommands);

    buildMenus();
    buildToolBar();
    // Opening a menu takes the focus from the control the Edit commands act
    // on; the frame keeps track of it (see eventFilter()).
    qApp->installEventFilter(this);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    resize(1000, 700);
    updateCommands();
}

AppFrame::~AppFrame()
{
    qApp->removeEventFilter(this);
    for (const auto &c : std::as_const(m_sessionHooks))
        disconnect(c);
    if (m_pathsOpen && PathsRelations)
        PathsRelations->close();
}

AppFrame *AppFrame::current() { return g_current; }

void AppFrame::setScreenArea(const QRect &area) { m_host->setScreenArea(area); }

void AppFrame::buildMenus()
{
    for (const FrameMenu &m : std::as_const(m_setup.menus)) {
        QMenu *menu = menuBar()->addMenu(m.title);
        menu->menuAction()->setStatusTip(m.status);
        menu->installEventFilter(this);
        m_menus << menu;
    }
    for (const FrameMenuItem &item : std::as_const(m_setup.items)) {
        QMenu *menu = m_menus.at(item.menu);
        if (item.separatorBefore)
            menu->addSeparator();
        QAction *a = makeAction(item.text, item.command, item.procedure, item.help);
        a->setStatusTip(item.status);
        menu->addAction(a);
        m_itemActions << a;
    }
    // The Windows menu lists the open windows after its commands.
    QMenu *windows = m_menus.value(m_setup.windowsMenu);
    if (windows)
        connect(windows, &QMenu::aboutToShow, this, [this, windows] { m_host->fillWindowMenu(windows); });
}

void AppFrame::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setAccessibleName(QStringLiteral("Toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    for (const FrameToolButton &b : std::as_const(m_setup.buttons)) {
        if (b.separatorBefore)
            m_toolBar->addSeparator();
        QAction *a = makeAction(b.tip, b.command, b.procedure, b.help);
        a->setIcon(drawnIcon(b.icon));
        a->setToolTip(b.tip);
        a->setStatusTip(b.tip.trimmed());
        m_toolBar->addAction(a);
        if (QWidget *w = m_toolBar->widgetForAction(a))
            w->setAccessibleName(b.tip.trimmed());
        m_toolActions << a;
    }
    // The button that shows the buttons a narrow frame has no room for.
    if (auto *more = m_toolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(QStringLiteral("More Toolbar Buttons"));
        more->setToolTip(QStringLiteral("More Toolbar Buttons"));
    }
}

QAction *AppFrame::makeAction(const QString &text, FrameCommand command, const QString &procedure, const QString &help)
{
    auto *a = new QAction(text, this);
    a->setProperty(commandProperty, int(command));
    a->setProperty(procedureProperty, procedure);
    a->setProperty(helpProperty, help);
    connect(a, &QAction::triggered, this, [this, command, procedure] { run(command, procedure); });
    return a;
}

void AppFrame::updateCommands()
{
    const bool usable = m_ready && !m_ended && !m_choosingPath && !m_host->isFrameBlocked();
    auto update = [usable](QAction *a) {
        const auto command = FrameCommand(a->property(commandProperty).toInt());
        bool enabled = !opensWindow(command) || usable;
        if (command == FrameCommand::Start || command == FrameCommand::Call)
            enabled = enabled && hasProcedure(a->property(procedureProperty).toString());
        a->setEnabled(enabled);
    };
    for (QAction *a : std::as_const(m_itemActions))
        update(a);
    for (QAction *a : std::as_const(m_toolActions))
        update(a);
}

void AppFrame::retitle()
{
    const QString path = dataPath();
    setWindowTitle(path.isEmpty() ? m_setup.title : m_setup.title + QStringLiteral("  - ") + path);
}

void AppFrame::open()
{
    if (m_opened || m_ended)
        return;
    QApplication::setWindowIcon(drawnIcon(m_setup.icon));
    // Captured now if nobody did before: the folder the program started in.
    startupFolder();
    // Kept open while the frame lives: the data path is the selected record
    // of Paths.
    if (PathsRelations)
        m_pathsOpen = PathsRelations->open() == 0;

    // Placed before it is shown, so that it does not jump once the path is
    // chosen. The first time, it takes the middle of the screen.
    if (!m_host->iniFile().contains(frameSection, u"XPos")) {
        // Placed by its frame, so that the title bar the window manager puts
        // above it starts inside the area too.
        const QRect centred = centredGeometry(size(), m_host->screenArea(this));
        resize(centred.size());
        move(centred.topLeft());
    }
    const bool maximise = restoreWindowPosition(m_host->iniFile(), frameSection, this, m_host->screenAreas());
    if (maximise) {
        showMaximized();
    } else {
        m_placed = geometry();
        show();
        // The title bar and borders on the screen too: now where they are
        // known, else once the window manager has put them around the frame.
        keepFrameOnScreen(this, m_host->screenArea(this), m_placed);
        m_framePending = frameGeometry() == geometry();
    }
    m_opened = true;

    ProcedureWindow *splash = m_splash ? m_splash() : nullptr;
    if (!splash) {
        afterSplash();
        return;
    }
    QPointer<AppFrame> self(this);
    m_host->call(nullptr, splash, [self](const WindowResult &) {
        if (self)
            self->afterSplash();
    });
}

void AppFrame::afterSplash()
{
    if (m_ended)
        return;
    // The end of the desktop session closes the program.
    m_sessionHooks << connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        const bool interact = manager.allowsInteraction();
        if (!endSession(interact))
            manager.cancel();
        if (interact)
            manager.release();
    });
    // The last data path, if the INI file names one (the program never
    // writes it): the path table opens on it. It is only offered: its
    // folder may be gone since (a stick not plugged in), so nothing is
    // opened or made there until the user has selected a path.
    m_rememberedPath = m_host->iniFile().value(u"Path Settings", u"Data Path").trimmed();
    choosePath([this] {
        m_rememberedPath.clear();
        m_ready = true;
        retitle();
    });
}

void AppFrame::choosePath(std::function<void()> selected)
{
    m_choosingPath = true;
    updateCommands();
    QPointer<AppFrame> self(this);
    if (!m_chooser) {
        m_choosingPath = false;
        end();
        return;
    }
    m_chooser(*m_host, [self, selected = std::move(selected)](bool chosen) {
        if (!self)
            return;
        self->m_choosingPath = false;
        if (self->m_ended)
            return;
        if (!chosen) {
            self->end();
            return;
        }
        selected();
        self->updateCommands();
    });
}

bool AppFrame::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The first move or resize that comes with the window manager's frame
    // keeps the frame on the screen (a window system without frames sends
    // none of these, and nothing is changed).
    if (m_framePending && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible()
        && frameGeometry() != geometry()) {
        m_framePending = false;
        keepFrameOnScreen(this, m_host->screenArea(this), m_placed);
    }
    return handled;
}

void AppFrame::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    event->ignore();
    requestExit();
}

void AppFrame::requestExit() { QMetaObject::invokeMethod(this, &AppFrame::closeLoop, Qt::QueuedConnection); }

void AppFrame::closeLoop()
{
    // One close loop at a time: a second request while the question is open
    // is dropped.
    if (m_ended || m_closing)
        return;
    m_closing = true;
    if (!m_host->closeAll()) {
        // A window declined (its own question was cancelled): nothing is
        // lost and nothing more is asked.
        m_closing = false;
        return;
    }
    m_closing = false;
    if (!m_ready || m_choosingPath) {
        // Closed while opening (splash, first path choice) or while a new
        // path is chosen: there is no path to go on with, so the program
        // ends without the question.
        end();
        return;
    }
    m_closing = true;
    MessageRequest q;
    q.title = QStringLiteral("Exit Alert!");
    q.text = QStringLiteral("You may now exit the program, or choose/create another data path.");
    q.icon = m_setup.exitIcon;
    q.buttons = MessageAnswer::Ok | MessageAnswer::Yes;
    q.defaultButton = MessageAnswer::Ok;
    q.captions = {{int(MessageAnswer::Ok), QStringLiteral("Exit Program")},
                  {int(MessageAnswer::Yes), QStringLiteral("New Path")}};
    q.asker = this;
    QPointer<AppFrame> self(this);
    const MessageAnswer answer = messages().message(q);
    if (!self || m_ended)
        return;
    m_closing = false;
    if (answer == MessageAnswer::Yes)
        choosePath([this] { retitle(); });
    else
        end();
}

bool AppFrame::endSession(bool mayInteract)
{
    if (m_ended)
        return true;
    if (mayInteract && !m_host->closeAll())
        return false;
    end();
    return true;
}

void AppFrame::endProgram()
{
    if (m_ended)
        return;
    m_host->closeAll();
    end();
}

void AppFrame::end()
{
    if (m_ended)
        return;
    m_ended = true;
    for (const auto &c : std::as_const(m_sessionHooks))
        disconnect(c);
    m_sessionHooks.clear();
    if (m_pathsOpen && PathsRelations)
        PathsRelations->close();
    m_pathsOpen = false;
    if (m_opened)
        (void)saveWindowPosition(m_host->iniFile(), frameSection, this); // a position not kept costs the user nothing
    m_opened = false;
    updateCommands();
    close();
    emit ended();
}

void AppFrame::run(FrameCommand command, const QString &procedure)
{
    switch (command) {
    case FrameCommand::Start:
        if (ProcedureWindow *w = createProcedure(procedure))
            m_host->start(w);
        break;
    case FrameCommand::Call:
        if (ProcedureWindow *w = createProcedure(procedure))
            m_host->call(nullptr, w);
        break;
    case FrameCommand::PrintSetup: dialogs().printSetup(&programPrinter(), this); break;
    case FrameCommand::Exit: requestExit(); break;
    case FrameCommand::Cut:
    case FrameCommand::Copy:
    case FrameCommand::Paste: editFocused(command); break;
    case FrameCommand::TextEditor:
        // A graphical editor (a terminal one only in a terminal window); on
        // this desktop there may be none: say so rather than doing nothing.
        if (!startTextEditor())
            showMessage(
                QStringLiteral("Text Editor"),
                QStringLiteral("No text editor could be started.|Install a graphical text editor, or set VISUAL "
                               "to the one you use."),
                MessageIcon::Exclamation, this);
        update();
        break;
    case FrameCommand::Tile: m_host->tile(); break;
    case FrameCommand::Cascade: m_host->cascade(); break;
    case FrameCommand::ArrangeIcons: m_host->arrangeIcons(); break;
    case FrameCommand::HelpContents: HelpWindow::showKeyword(QStringLiteral("~Contents")); break;
    case FrameCommand::HelpSearch: HelpWindow::showIndex(); break;
    case FrameCommand::HelpHowTo: HelpWindow::showKeyword(QStringLiteral("~How_To_Use_Help")); break;
    case FrameCommand::About:
        if (ProcedureWindow *w = m_about ? m_about() : nullptr)
            m_host->call(nullptr, w);
        break;
    case FrameCommand::Calculator:
        Glo_calculatorresult = GCALC(QStringLiteral("0"), QStringLiteral("Calculator"), QString(), 0, 0, 0, 1, this);
        update();
        break;
    case FrameCommand::GlobalCalendar:
        // F6 on the window that has the keyboard focus: the active window,
        // else the frame itself.
        if (ProcedureWindow *w = m_host->innermost(m_host->activeWindow()))
            w->calendarKey();
        else
            calendarKey(QApplication::focusWidget(), this);
        update();
        break;
    case FrameCommand::SmallCalendar:
        Glo_calendarresult = GCAL(0, QStringLiteral("Calendar"), 3, Glo_calendaroption.toInt(), this);
        update();
        break;
    }
}

namespace {

// The text field of a control: itself, or the one inside a spin box, date
// entry or editable list.
QLineEdit *textFieldOf(QWidget *control)
{
    if (!control)
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit;
    if (qobject_cast<QAbstractSpinBox *>(control) || qobject_cast<QComboBox *>(control))
        return control->findChild<QLineEdit *>();
    return nullptr;
}

} // namespace

void AppFrame::keepEditTarget(QWidget *control)
{
    m_editTarget = control;
    m_editSelection = {};
    if (const QLineEdit *field = textFieldOf(control)) {
        m_editSelection.cursor = field->cursorPosition();
        if (field->hasSelectedText()) {
            m_editSelection.start = field->selectionStart();
            m_editSelection.length = int(field->selectedText().size());
        }
    }
}

void AppFrame::restoreEditTarget()
{
    QLineEdit *field = textFieldOf(m_editTarget);
    // A field that still shows a selection kept it (a popup menu leaves it).
    if (!field || field->hasSelectedText())
        return;
    const EditSelection &sel = m_editSelection;
    if (sel.start >= 0 && sel.length > 0) {
        // The cursor goes back to the end it was at.
        if (sel.cursor == sel.start)
            field->setSelection(sel.start + sel.length, -sel.length);
        else
            field->setSelection(sel.start, sel.length);
    } else if (sel.cursor >= 0) {
        field->setCursorPosition(sel.cursor);
    }
}

void AppFrame::editFocused(FrameCommand command)
{
    QWidget *w = QApplication::focusWidget();
    // Chosen from the menu: the control that had the focus when the menu
    // opened, with the selection it had then.
    if (m_editTarget
        && (!w || w == m_editTarget || w == this || qobject_cast<QMenuBar *>(w) || qobject_cast<QMenu *>(w))) {
        restoreEditTarget();
        w = m_editTarget;
    }
    m_editTarget = nullptr;
    if (!w)
        return;
    const char *slot = command == FrameCommand::Cut ? "cut" : command == FrameCommand::Copy ? "copy" : "paste";
    if (w->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0) {
        QMetaObject::invokeMethod(w, slot);
        return;
    }
    // Controls without such slots (spin boxes, date entries, editable
    // lists) take the standard key, which they pass to their text field.
    const auto key = command == FrameCommand::Cut    ? QKeySequence::Cut
                     : command == FrameCommand::Copy ? QKeySequence::Copy
                                                     : QKeySequence::Paste;
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty())
        return;
    const QKeyCombination combo = bindings.first()[0];
    QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void AppFrame::keyPressEvent(QKeyEvent *event)
{
    // Reached only when no window inside the frame took the key: the frame's
    // own F5, F6 and F1.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus))
        focus = nullptr;
    switch (event->key()) {
    case Qt::Key_F5: calculatorKey(focus, this); break;
    case Qt::Key_F6: calendarKey(focus, this); break;
    case Qt::Key_F1: showHelpFor(hoveredHelp()); break;
    default: QMainWindow::keyPressEvent(event); return;
    }
    event->accept();
}

bool AppFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A control of the frame that loses the focus to a menu drops its
    // selection: keep both for the Edit commands, and give the selection
    // back when the focus returns.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *control = qobject_cast<QWidget *>(watched);
        if ((reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason) && control && isAncestorOf(control)
            && textFieldOf(control))
            keepEditTarget(control);
    } else if (event->type() == QEvent::FocusIn && watched == m_editTarget) {
        restoreEditTarget();
        m_editTarget = nullptr;
    }
    // F1 on a highlighted menu item shows that item's help.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            const QAction *a = menu->activeAction();
            showHelpFor(a ? a->property(helpProperty).toString() : QString());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString AppFrame::hoveredHelp() const
{
    // The toolbar button under the mouse, if it has a help keyword.
    const auto *button = qobject_cast<QToolButton *>(QApplication::widgetAt(QCursor::pos()));
    if (button && button->parentWidget() == m_toolBar && button->defaultAction())
        return button->defaultAction()->property(helpProperty).toString();
    return QString();
}

void AppFrame::showHelpFor(const QString &keyword)
{
    HelpWindow::showKeyword(keyword.isEmpty() ? m_setup.helpKeyword : keyword);
}

void runFrame(AppFrame &frame)
{
    QObject::connect(&frame, &AppFrame::ended, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &frame, &AppFrame::end);
    frame.open();
    if (!frame.isEnded())
        QApplication::exec();
    frame.end();
}
