#include "windowhost.h"

#include "accessibility.h"
#include "accessibleinterfaces.h"
#include "browseview.h"
#include "dialogservice.h"
#include "procedurewindow.h"
#include "scrolledcontents.h"
#include "windowposition.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>

#include <algorithm>
#include <cmath>

// The subwindow around a procedure window: its close event is the one gate
// every close passes (close box, Ctrl+F4, the tabbed view's close button,
// close() from code, the close loop).
class ProcedureSubWindow : public QMdiSubWindow
{
public:
    explicit ProcedureSubWindow(WindowHost *host)
        : m_host(host)
    { }

    ProcedureWindow *procedure() const { return qobject_cast<ProcedureWindow *>(widget()); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The window's keys also while the subwindow's frame has the focus.
        if (ProcedureWindow *w = procedure(); w && w->windowKey(event))
            return;
        QMdiSubWindow::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        ProcedureWindow *w = procedure();
        if (w && !w->isClosed() && m_host && !m_host->prepareClose(w)) {
            event->ignore();
            return;
        }
        QMdiSubWindow::closeEvent(event);
    }

private:
    QPointer<WindowHost> m_host;
};

namespace {

ProcedureWindow *procedureOf(QMdiSubWindow *sub)
{
    return sub ? qobject_cast<ProcedureWindow *>(sub->widget()) : nullptr;
}

const char *const windowListProperty = "varnWindowList";

} // namespace

WindowHost::WindowHost(QMdiArea *area, QObject *parent)
    : QObject(parent)
    , m_area(area)
{
    qApp->installEventFilter(this);
    installAccessibleInterfaces();
}

WindowHost::~WindowHost() = default;

bool WindowHost::start(ProcedureWindow *window) { return launch(nullptr, false, window, {}); }

bool WindowHost::call(ProcedureWindow *caller, ProcedureWindow *callee, Continuation then)
{
    return launch(caller, caller == nullptr, callee, std::move(then));
}

bool WindowHost::launch(ProcedureWindow *caller, bool byFrame, ProcedureWindow *callee, Continuation then)
{
    if (!callee)
        return false;
    if (!m_area || (caller && (caller->m_callee || caller->m_closed))) {
        delete callee;
        return false;
    }
    callee->m_host = this;
    callee->m_caller = caller;
    callee->m_calledByFrame = byFrame;
    callee->m_then = std::move(then);
    if (caller) {
        // Blocked from here on: the caller cannot close or call again while
        // the callee's init() asks its questions.
        callee->m_callerFocus = caller->focusedControl();
        caller->m_callee = callee;
    }
    if (byFrame && ++m_frameCalls == 1)
        emit frameBlockedChanged(true);

    QPointer<ProcedureWindow> guard(callee);
    const int outcome = callee->init();
    if (!guard)
        return false;
    if (outcome != OutcomeProceed) {
        callee->m_closed = true;
        returnToCaller(callee, false);
        callee->deleteLater();
        return false;
    }
    show(callee);
    // Disabled only now: the callee has taken the focus from it.
    if (caller && caller->subWindow())
        caller->subWindow()->setEnabled(false);
    return true;
}

// Moves a subwindow that would stand partly outside the area (placed by the
// area after others, or at a position saved in a larger frame) back into
// view; one larger than the area goes to its top left corner.
void WindowHost::keepInView(QMdiSubWindow *sub) const
{
    const QRect view = m_area->viewport()->rect();
    if (view.isEmpty())
        return;
    QRect g = sub->geometry();
    g.moveLeft(std::max(0, std::min(g.left(), view.width() - g.width())));
    g.moveTop(std::max(0, std::min(g.top(), view.height() - g.height())));
    if (g.topLeft() != sub->pos())
        sub->move(g.topLeft());
}

// A window opened for the first time (no saved size) grows, up to the
// area's width, until its lists show every column without a horizontal
// scroll bar; a maximum width the window's code set does not stop it.
void WindowHost::widenForLists(QMdiSubWindow *sub) const
{
    int extra = 0;
    for (BrowseView *view : sub->findChildren<BrowseView *>())
        if (view->isVisibleTo(sub))
            extra = std::max(extra, view->neededWidth() - view->width());
    QWidget *window = sub->widget();
    if (extra <= 0 || !window)
        return;
    const int margins = sub->width() - sub->contentsRect().width();
    const int room = m_area->viewport()->width() - margins;
    const int width = std::min(window->width() + extra, std::max(room, window->width()));
    if (width <= window->width())
        return;
    if (window->maximumWidth() < width)
        window->setMaximumWidth(width);
    if (sub->width() < width + margins)
        sub->resize(width + margins, sub->height());
    else
        window->resize(width, window->height());
}

QRect WindowHost::screenArea(const QWidget *window) const
{
    if (!m_screenArea.isNull())
        return m_screenArea;
    if (!window && m_area)
        window = m_area->window();
    return window ? availableArea(window) : QRect();
}

QList<QRect> WindowHost::screenAreas() const
{
    return m_screenArea.isNull() ? availableAreas() : QList<QRect>{m_screenArea};
}

// A window opened for the first time that is larger than the workspace
// makes the frame grow, as far as the screen's available area allows (the
// frame never shrinks). Returns the workspace's size after that.
QSize WindowHost::growFrameFor(QMdiSubWindow *sub) const
{
    QWidget *frame = m_area->window();
    const QSize view = m_area->viewport()->size();
    const QSize need = sub->size();
    if (view.isEmpty() || (need.width() <= view.width() && need.height() <= view.height()))
        return view;
    if (frame == m_area || !frame->isVisible() || frame->isMaximized() || frame->isFullScreen())
        return view;
    const QRect free = screenArea();
    if (free.isEmpty())
        return view;
    const QSize decoration = frame->frameGeometry().size() - frame->size();
    const QSize before = frame->size();
    const QSize wanted = before + (need - view).expandedTo(QSize(0, 0));
    const QSize size = wanted.boundedTo(free.size() - decoration).expandedTo(before);
    if (size == before)
        return view;
    frame->resize(size);
    // Kept on the screen: a frame that grew past its edge moves back.
    QRect outer(frame->frameGeometry().topLeft(), size + decoration);
    outer.moveLeft(std::max(free.left(), std::min(outer.left(), free.right() + 1 - outer.width())));
    outer.moveTop(std::max(free.top(), std::min(outer.top(), free.bottom() + 1 - outer.height())));
    if (outer.topLeft() != frame->frameGeometry().topLeft())
        frame->move(outer.topLeft());
    if (QLayout *layout = frame->layout())
        layout->activate();
    return view + (size - before);
}

// A window larger than the workspace `view` is held to the workspace; one
// whose controls need more room than that scrolls its contents itself, its
// row of buttons in view. One that fits is left as it is; a maximised
// window keeps its size.
void WindowHost::holdToWorkspace(QMdiSubWindow *sub, QSize view) const
{
    const auto fits = [&](QSize size) { return size.width() <= view.width() && size.height() <= view.height(); };
    ProcedureWindow *window = procedureOf(sub);
    const bool maximised = sub->isMaximized();
    const QSize least = sub->minimumSizeHint();
    const QSize need = maximised ? least : sub->size().expandedTo(least);
    if (!window || view.isEmpty() || fits(need))
        return;
    if (!fits(least))
        scrollContents(window, window->m_escapeButton);
    if (!maximised)
        sub->resize(need.boundedTo(view));
}

void WindowHost::show(ProcedureWindow *window)
{
    // A size the window's code gave it is its size on first opening.
    const bool sized = window->testAttribute(Qt::WA_Resized);
    const QSize size = window->size();
    auto *sub = new ProcedureSubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(window);
    sub->setObjectName(window->procedureName() + QStringLiteral("SubWindow"));
    m_area->addSubWindow(sub);
    if (sized)
        sub->resize(size + (sub->sizeHint() - window->sizeHint()));

    // Ctrl+F4 is bound here only (not on the frame, not in the subwindow's
    // system menu, where some keyboard schemes put it): two bindings of one
    // key cancel out and nothing closes.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    if (QMenu *system = sub->systemMenu()) {
        for (QAction *a : system->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            if (keys.removeAll(ctrlF4) > 0)
                a->setShortcuts(keys);
        }
    }
    auto *closeKey = new QShortcut(ctrlF4, sub);
    closeKey->setContext(Qt::WidgetWithChildrenShortcut);
    QPointer<ProcedureWindow> w(window);
    connect(closeKey, &QShortcut::activated, window, [w] {
        if (w)
            w->requestClose();
    });

    applyAccessibleNames(window);
    const bool placedBefore = m_ini.contains(window->procedureName(), u"Width");
    const bool maximise = restoreWindowPosition(m_ini, window->procedureName(), sub);
    if (maximise) {
        sub->showMaximized();
        holdToWorkspace(sub, m_area->viewport()->size());
    } else {
        sub->show();
        QSize view = m_area->viewport()->size();
        if (!placedBefore) {
            widenForLists(sub);
            view = growFrameFor(sub);
        } else if (window->maximumWidth() < sub->contentsRect().width()) {
            // The saved size is one the window had after it was widened
            // for its lists: it fills that size again.
            window->setMaximumWidth(sub->contentsRect().width());
        }
        holdToWorkspace(sub, view);
        keepInView(sub);
    }
    m_area->setActiveSubWindow(sub);
    window->m_opened = true;
    emit windowOpened(window);
}

bool WindowHost::prepareClose(ProcedureWindow *window)
{
    QMdiSubWindow *sub = window->subWindow();
    if (window->m_callee) {
        activate(window);
        return false;
    }
    if (isAsking(sub ? static_cast<QWidget *>(sub) : window))
        return false;
    const ProcedureWindow::CloseReason reason = window->m_closeReason;
    window->m_closeReason = ProcedureWindow::CloseReason::User;
    if (!window->queryClose(reason))
        return false;
    // Its questions may have let it call another window.
    if (window->m_callee || window->m_closed)
        return false;
    window->m_closed = true;
    const bool wasActive = m_area && sub && m_area->activeSubWindow() == sub;
    if (window->shutdown() == OutcomeProceed && window->m_opened && sub)
        (void)saveWindowPosition(m_ini, window->procedureName(), sub); // a position not kept costs the user nothing
    window->m_opened = false;
    emit windowClosed(window);
    returnToCaller(window, wasActive);
    return true;
}

void WindowHost::returnToCaller(ProcedureWindow *callee, bool calleeWasActive)
{
    const WindowResult result{callee->m_response, callee->m_handBack};
    Continuation then = std::move(callee->m_then);
    callee->m_then = {};
    const QPointer<ProcedureWindow> caller = callee->m_caller;
    const bool byFrame = callee->m_calledByFrame;
    callee->m_calledByFrame = false;

    if (caller) {
        caller->m_callee = nullptr;
        if (QMdiSubWindow *cs = caller->subWindow()) {
            cs->setEnabled(true);
            if (calleeWasActive && m_area)
                m_area->setActiveSubWindow(cs);
            if (callee->m_callerFocus && calleeWasActive)
                callee->m_callerFocus->setFocus();
        }
    }
    if (byFrame && --m_frameCalls == 0)
        emit frameBlockedChanged(false);

    if (!then || (!caller && !byFrame))
        return;
    // Later, from the event loop: the callee's subwindow is still closing.
    // A caller that has closed meanwhile gets no answer.
    QMetaObject::invokeMethod(
        this,
        [caller, byFrame, then = std::move(then), result] {
            if (byFrame || (caller && !caller->m_closed))
                then(result);
        },
        Qt::QueuedConnection);
}

QList<ProcedureWindow *> WindowHost::windows() const
{
    QList<ProcedureWindow *> list;
    if (!m_area)
        return list;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder))
        if (ProcedureWindow *w = procedureOf(sub); w && !w->m_closed)
            list << w;
    return list;
}

ProcedureWindow *WindowHost::activeWindow() const { return m_area ? procedureOf(m_area->activeSubWindow()) : nullptr; }

ProcedureWindow *WindowHost::innermost(ProcedureWindow *window) const
{
    while (window && window->m_callee && window->m_callee->subWindow())
        window = window->m_callee;
    return window;
}

bool WindowHost::closeAll()
{
    if (m_closingAll || messages().openQuestions() > 0 || !m_area)
        return false;
    m_closingAll = true;
    bool allClosed = true;
    for (;;) {
        const QList<QMdiSubWindow *> subs = m_area->subWindowList(QMdiArea::CreationOrder);
        QMdiSubWindow *pick = nullptr;
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            ProcedureWindow *w = procedureOf(*it);
            if (w ? (w->m_closed || w->m_callee) : !(*it)->isVisible())
                continue;
            pick = *it;
            break;
        }
        if (!pick)
            break;
        ProcedureWindow *w = procedureOf(pick);
        if (w)
            w->m_closeReason = ProcedureWindow::CloseReason::Program;
        if (!pick->close()) {
            allClosed = false;
            if (w) {
                w->m_closeReason = ProcedureWindow::CloseReason::User;
                activate(w);
            }
            break;
        }
    }
    m_closingAll = false;
    return allClosed;
}

void WindowHost::activate(ProcedureWindow *window)
{
    ProcedureWindow *target = innermost(window);
    QMdiSubWindow *sub = target ? target->subWindow() : nullptr;
    if (!sub || !m_area)
        return;
    if (sub->isMinimized())
        sub->showNormal();
    m_area->setActiveSubWindow(sub);
}

void WindowHost::activateNext() { cycle(1); }

void WindowHost::activatePrevious() { cycle(-1); }

void WindowHost::cycle(int step)
{
    if (!m_area)
        return;
    QList<QMdiSubWindow *> usable;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && sub->isEnabled())
            usable << sub;
    if (usable.isEmpty())
        return;
    const qsizetype n = usable.size();
    qsizetype i = usable.indexOf(m_area->activeSubWindow());
    if (i < 0)
        i = step > 0 ? n - 1 : 0;
    m_area->setActiveSubWindow(usable.at(((i + step) % n + n) % n));
}

void WindowHost::tile()
{
    if (!m_area)
        return;
    QList<QMdiSubWindow *> tiled;
    int iconRow = 0;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible())
            continue;
        if (sub->isMinimized())
            iconRow = std::max(iconRow, sub->height());
        else
            tiled << sub;
    }
    if (tiled.isEmpty())
        return;
    // A grid as square as the count allows; the last row shares its width
    // among the windows it holds. Room is kept for a row of minimised
    // windows along the bottom.
    QRect room = m_area->viewport()->rect();
    room.setBottom(room.bottom() - iconRow);
    const int n = int(tiled.size());
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = tiled.at(i);
        const int row = i / columns;
        const int inRow = row == rows - 1 ? n - row * columns : columns;
        const int column = i % columns;
        const int left = room.left() + room.width() * column / inRow;
        const int right = room.left() + room.width() * (column + 1) / inRow;
        const int top = room.top() + room.height() * row / rows;
        const int bottom = room.top() + room.height() * (row + 1) / rows;
        if (sub->isMaximized())
            sub->showNormal();
        // A window smaller than its design size shows the top left of its
        // controls; the user enlarges or maximises the one to work in.
        sub->setMinimumSize(1, 1);
        sub->setGeometry(left, top, right - left, bottom - top);
    }
}

void WindowHost::cascade()
{
    if (!m_area)
        return;
    // Windows that a tile made smaller than their design size get it back.
    for (QMdiSubWindow *sub : m_area->subWindowList())
        sub->setMinimumSize(0, 0);
    m_area->cascadeSubWindows();
}

void WindowHost::arrangeIcons()
{
    if (!m_area)
        return;
    const QSize room = m_area->viewport()->size();
    int x = 0;
    int bottom = room.height();
    int rowHeight = 0;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() || !sub->isMinimized())
            continue;
        const QSize s = sub->size();
        if (x > 0 && x + s.width() > room.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        sub->move(x, bottom - s.height());
        x += s.width();
        rowHeight = qMax(rowHeight, s.height());
    }
}

void WindowHost::fillWindowMenu(QMenu *menu)
{
    for (QAction *a : menu->actions())
        if (a->property(windowListProperty).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<ProcedureWindow *> list = windows();
    if (list.isEmpty())
        return;
    QAction *separator = menu->addSeparator();
    separator->setProperty(windowListProperty, true);
    ProcedureWindow *active = activeWindow();
    for (qsizetype i = 0; i < list.size(); ++i) {
        ProcedureWindow *w = list.at(i);
        QString title = w->windowTitle();
        title.replace(u'&', QStringLiteral("&&"));
        const QString text
            = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title) : QStringLiteral("%1 %2").arg(i + 1).arg(title);
        QAction *a = menu->addAction(text);
        a->setProperty(windowListProperty, true);
        a->setCheckable(true);
        a->setChecked(active && innermost(w) == active);
        QPointer<ProcedureWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target && !target->isClosed())
                activate(target);
        });
    }
}

// A dialog of the program's (a question, a file dialog, a preview's window)
// larger than the screen's available area opens as large as the area, and
// scrolls its contents itself where its controls need more room than
// that, its buttons in view; the dialog places itself on the screen as it
// is shown.
void WindowHost::fitDialog(QDialog *dialog) const
{
    const QRect area = screenArea(dialog);
    const auto fits = [&](QSize size) { return size.width() <= area.width() && size.height() <= area.height(); };
    if (area.isEmpty() || fits(dialog->size()) || dialog->isMaximized() || dialog->isFullScreen())
        return;
    if (!fits(dialog->minimumSizeHint().expandedTo(dialog->minimumSize())))
        scrollContents(dialog);
    dialog->resize(dialog->size().boundedTo(area.size()));
}

bool WindowHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
            fitDialog(dialog);
    }
    if (event->type() == QEvent::KeyPress && m_area) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && (w == m_area || m_area->isAncestorOf(w))) {
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                cycle(back ? -1 : 1);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
