#pragma once

#include "framework/framework_export.h"

#include "runtime/inifile.h"
#include "windowcodes.h"

#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <QRect>

class QDialog;
class QMdiSubWindow;
class QMenu;
class ProcedureWindow;

// Runs the procedure windows of a program in an MDI area: opens windows on
// their own (the frame's "start") or as blocking calls from another window,
// saves and restores their positions in the program's INI file, and closes
// them all, innermost callee first, when the program or the data path
// changes.
//
// A blocking call shows the callee as a subwindow and disables the caller's
// subwindow; when the callee closes, the caller is enabled and activated
// again (before the callee's subwindow finishes closing, so the MDI area
// does not activate some other window) and the caller's continuation runs
// afterwards, from the event loop, with a copy of the callee's result.
//
// A window larger than the workspace opens at the workspace's size, its
// contents scrolled inside it where its controls need more room, its row of
// buttons in view (scrollContents); so does a dialog larger than the
// screen's available area.
//
// A window with an open callee refuses to close and brings its innermost
// callee forward; so does a window while a question asked on its behalf is
// open. The Window menu's list and Ctrl+Tab go to a blocked window's
// innermost callee or skip it.
class FRAMEWORK_EXPORT WindowHost : public QObject
{
    Q_OBJECT
public:
    // The host works in `area` (not owned).
    explicit WindowHost(QMdiArea *area, QObject *parent = nullptr);
    ~WindowHost() override;

    QMdiArea *area() const { return m_area; }

    // The screen's available area the frame is placed in and may grow into
    // when a window opened for the first time needs more room, and that a
    // dialog must fit; a null rectangle, as at first, stands for the
    // available area of the screen of the window at hand (availableArea in
    // windowposition.h).
    void setScreenArea(const QRect &area) { m_screenArea = area; }
    // The area set, else the available area of `window`'s screen (of the
    // frame's when `window` is null).
    QRect screenArea(const QWidget *window = nullptr) const;
    // The area set, else the available areas of all screens.
    QList<QRect> screenAreas() const;

    // The program's INI file, where window positions are kept.
    void setIniFile(const IniFile &ini) { m_ini = ini; }
    IniFile &iniFile() { return m_ini; }

    // Opens `window` on its own, independent of any caller (takes
    // ownership). Runs its init(); returns false, deleting it, when init()
    // ends it.
    bool start(ProcedureWindow *window);

    // Calls `callee` on behalf of `caller` (null: the frame itself), taking
    // ownership of the callee; see ProcedureWindow::call. While a call of the
    // frame's runs, isFrameBlocked() is true and frameBlockedChanged() is
    // emitted, so the frame can disable its commands.
    bool call(ProcedureWindow *caller, ProcedureWindow *callee, Continuation then = {});

    // The open windows, in the order they were opened.
    QList<ProcedureWindow *> windows() const;
    // The window of the active subwindow, or null.
    ProcedureWindow *activeWindow() const;
    // The last callee in the chain of calls from `window` (itself when it
    // waits for none).
    ProcedureWindow *innermost(ProcedureWindow *window) const;
    bool isFrameBlocked() const { return m_frameCalls > 0; }

    // Closes every window, innermost callees first and newer windows before
    // older ones. Stops at the first window that declines (for example when
    // the user cancels "Save Record"), activating it, and returns false. A
    // close loop asked for while one runs or while a question is open is
    // refused (false).
    bool closeAll();
    bool isClosingAll() const { return m_closingAll; }

    // Activates `window`, or its innermost callee when it waits for one.
    void activate(ProcedureWindow *window);
    // Activates the next / previous window that is not blocked (Ctrl+Tab,
    // Ctrl+Shift+Tab).
    void activateNext();
    void activatePrevious();
    void tile();
    void cascade();
    // Lines the minimised windows up along the bottom of the area.
    void arrangeIcons();

    // Replaces the list of open windows at the end of `menu` (call it from
    // the menu's aboutToShow). Each entry activates its window as activate()
    // does; the active chain is checked.
    void fillWindowMenu(QMenu *menu);

signals:
    void windowOpened(ProcedureWindow *window);
    // The window has agreed to close; it is still alive.
    void windowClosed(ProcedureWindow *window);
    void frameBlockedChanged(bool blocked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ProcedureSubWindow;

    bool launch(ProcedureWindow *caller, bool byFrame, ProcedureWindow *callee, Continuation then);
    void show(ProcedureWindow *window);
    // The close gate and the return to the caller; false declines the close.
    bool prepareClose(ProcedureWindow *window);
    void keepInView(QMdiSubWindow *sub) const;
    void widenForLists(QMdiSubWindow *sub) const;
    QSize growFrameFor(QMdiSubWindow *sub) const;
    void holdToWorkspace(QMdiSubWindow *sub, QSize view) const;
    void fitDialog(QDialog *dialog) const;
    void returnToCaller(ProcedureWindow *callee, bool calleeWasActive);
    void cycle(int step);

    QPointer<QMdiArea> m_area;
    IniFile m_ini;
    QRect m_screenArea;
    int m_frameCalls = 0;
    bool m_closingAll = false;
};
