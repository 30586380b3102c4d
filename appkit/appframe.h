#pragma once

#include "appkit/appkit_export.h"

#include "appkit/pathswindows.h"
#include "frametables.h"
#include "framework/dialogservice.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class IniFile;
class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class ProcedureWindow;
class WindowHost;

// What tells one program's frame from the other's: its title, icon, menus,
// toolbar and the windows it opens itself. Everything else is the frame's.
struct FrameSetup
{
    QString title;                                     // "Varnholt 32 Scrivet"; the data path follows "  - "
    QString icon;                                      // drawnIcon() name of the program and the frame
    QString helpKeyword = QStringLiteral("~Contents"); // F1 on the frame itself
    QList<FrameMenu> menus;
    QList<FrameMenuItem> items;
    QList<FrameToolButton> buttons;
    int windowsMenu = -1;                         // index of the menu that lists the open windows
    IniFile *ini = nullptr;                       // window positions and "Path Settings"
    MessageIcon exitIcon = MessageIcon::Question; // of the "Exit Alert!" question
    PathsTableSetup paths;                        // the path table the frame has the user choose a data path in
};

// A program's MDI frame "Main": the menus and toolbar of its FrameSetup, from
// which the user opens the program's windows. Its windows run in its
// WindowHost.
//
// open() shows it, calls the splash window, reads the last data path from
// "Path Settings"/"Data Path" of the program's INI file and has the user
// choose a data path, offering that one (which is not the data path until
// chosen); then the frame is ready and titled with the program's title,
// "  - " and the data path.
//
// Its close request (close box, "E&xit") closes the other windows first,
// innermost first; when one declines (say "Save Record" is cancelled)
// nothing else happens. Otherwise it asks "Exit Alert!": "Exit Program" ends
// the frame, "New Path" has the user choose a data path again and the frame
// goes on with it. The end of the desktop session ends the frame too.
//
// Commands whose procedure is not registered (procedures.h) stay disabled.
// While a window called by the frame is open (splash, path table, About,
// custom reports) the commands that open windows are disabled.
class APPKIT_EXPORT AppFrame : public QMainWindow
{
    Q_OBJECT
public:
    // How the frame has the user choose a data path; `then(true)` when one
    // was chosen (the data path and the data-file names are then set),
    // `then(false)` when the choice was ended by the program's close-down.
    using PathChooser = std::function<void(WindowHost &host, std::function<void(bool selected)> then)>;
    // The splash window, the About window; null shows none.
    using WindowFactory = std::function<ProcedureWindow *()>;
    using SplashFactory = WindowFactory;

    // The INI file is the setup's (the program's); the path chooser is the
    // setup's path table (openPathsTable); the program sets the splash and
    // the About window.
    explicit AppFrame(const FrameSetup &setup, QWidget *parent = nullptr);
    ~AppFrame() override;

    // The open frame, or null (one per process).
    static AppFrame *current();

    const FrameSetup &setup() const { return m_setup; }
    // In place of the setup's path table (a test's stand-in).
    void setPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }
    void setSplashFactory(SplashFactory factory) { m_splash = std::move(factory); }
    void setAboutFactory(WindowFactory factory) { m_about = std::move(factory); }

    WindowHost &host() const { return *m_host; }
    QMdiArea *mdiArea() const { return m_area; }
    QToolBar *toolBar() const { return m_toolBar; }
    // The menu of setup().menus[index].
    QMenu *menu(int index) const { return m_menus.value(index); }
    // The action of a menu item (setup().items order) or a toolbar button
    // (setup().buttons order).
    QAction *menuAction(int item) const { return m_itemActions.value(item); }
    QAction *toolAction(int button) const { return m_toolActions.value(button); }

    // The available area of the screen the frame opens in and its windows
    // may grow it to; a null rectangle (the default) stands for that of the
    // screen it is on (availableArea in framework/windowposition.h). Set
    // before open(). Held by the host (WindowHost::setScreenArea).
    void setScreenArea(const QRect &area);

    // Opens the frame (see the class comment). It opens within the screen's
    // available area: the first time at its default size in the middle of
    // it, cut to it where the area is smaller; later where it was last
    // closed as long as that lies on a screen, cut to fit
    // (restoreWindowPosition). Returns at once; the rest
    // goes on as the splash and the path choice end.
    void open();
    // A data path has been chosen at opening.
    bool isReady() const { return m_ready; }
    // The frame has ended (Exit Program, the session's end, a fatal error).
    bool isEnded() const { return m_ended; }
    // A data path is being chosen (at opening or after "New Path").
    bool isChoosingPath() const { return m_choosingPath; }

    // The close request: runs the close loop (from the event loop).
    void requestExit();
    // The end of the desktop session. With `mayInteract` the windows are
    // closed as the user would close them and a window that declines keeps
    // the session (false); otherwise the frame ends at once. True when the
    // frame has ended.
    bool endSession(bool mayInteract);
    // After a fatal error: closes the windows (a window that declines is
    // closed with the frame all the same) and ends the frame.
    void endProgram();
    // Ends the frame: closes Paths, saves the frame's position in section
    // "Main" and emits ended(). Does nothing the second time.
    void end();

    // Runs a command of the tables (what its action does when triggered).
    void run(FrameCommand command, const QString &procedure = QString());

signals:
    void ended();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    QAction *makeAction(const QString &text, FrameCommand command, const QString &procedure, const QString &help);
    void updateCommands();
    void retitle();
    void afterSplash();
    // Has the user choose a path; `selected` runs when one was chosen, else
    // the frame ends.
    void choosePath(std::function<void()> selected);
    void closeLoop();
    void editFocused(FrameCommand command);
    // The control the Edit commands act on while a menu has the focus, and
    // its selection then (start -1: none).
    void keepEditTarget(QWidget *control);
    void restoreEditTarget();
    void showHelpFor(const QString &keyword);
    QString hoveredHelp() const;

    WindowHost *m_host = nullptr;
    QMdiArea *m_area = nullptr;
    QToolBar *m_toolBar = nullptr;
    QList<QMenu *> m_menus;
    QList<QAction *> m_itemActions;
    QList<QAction *> m_toolActions;
    FrameSetup m_setup;
    PathChooser m_chooser;
    SplashFactory m_splash;
    WindowFactory m_about;
    // "Path Settings"/"Data Path" of the INI file, offered by the first
    // path choice.
    QString m_rememberedPath;
    QList<QMetaObject::Connection> m_sessionHooks;
    struct EditSelection
    {
        int start = -1;
        int length = 0;
        int cursor = -1;
    };
    QPointer<QWidget> m_editTarget;
    EditSelection m_editSelection;
    // Where the frame was placed as it was shown, and whether the window
    // manager's frame around it is still to come.
    QRect m_placed;
    bool m_framePending = false;
    bool m_opened = false;
    bool m_ready = false;
    bool m_ended = false;
    bool m_closing = false;
    bool m_choosingPath = false;
    bool m_pathsOpen = false;
};

// Opens `frame` and runs the program's event loop until the frame ends.
APPKIT_EXPORT void runFrame(AppFrame &frame);
