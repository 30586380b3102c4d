#include "windowposition.h"

#include "runtime/inifile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// How much of a window's top edge, where its title bar is grabbed, must lie
// on a screen for the user to reach it; a narrower or lower window must lie
// there whole.
constexpr int ReachWidth = 100;
constexpr int ReachHeight = 30;

bool reachable(const QRect &window, const QRect &area)
{
    const QRect grip(window.left(), window.top(), window.width(), std::min(window.height(), ReachHeight));
    const QRect onScreen = grip.intersected(area);
    return onScreen.height() == grip.height() && onScreen.width() >= std::min(grip.width(), ReachWidth);
}

// The area of `areas` nearest to `window`; empty when none is.
QRect nearestArea(const QRect &window, const QList<QRect> &areas)
{
    QRect best;
    qint64 bestDistance = -1;
    for (const QRect &area : areas) {
        if (area.isEmpty())
            continue;
        const QPoint c = window.center();
        const qint64 dx = std::max({qint64(area.left()) - c.x(), qint64(c.x()) - area.right(), qint64(0)});
        const qint64 dy = std::max({qint64(area.top()) - c.y(), qint64(c.y()) - area.bottom(), qint64(0)});
        const qint64 distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            best = area;
            bestDistance = distance;
        }
    }
    return best;
}

// `r` with a width or height larger than `area`'s cut to it, starting at
// the area's edge.
QRect cutTo(QRect r, const QRect &area)
{
    if (r.width() > area.width()) {
        r.moveLeft(area.left());
        r.setWidth(area.width());
    }
    if (r.height() > area.height()) {
        r.moveTop(area.top());
        r.setHeight(area.height());
    }
    return r;
}

// `r` moved into `area` by the shortest way, cut only where it does not fit.
QRect within(const QRect &r, const QRect &area)
{
    QRect in = cutTo(r, area);
    in.moveLeft(std::clamp(in.left(), area.left(), area.right() - in.width() + 1));
    in.moveTop(std::clamp(in.top(), area.top(), area.bottom() - in.height() + 1));
    return in;
}

} // namespace

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen *s : QGuiApplication::screens())
        areas << s->availableGeometry();
    return areas;
}

QRect reachableGeometry(const QRect &wanted, const QList<QRect> &areas)
{
    for (const QRect &area : areas)
        if (!area.isEmpty() && reachable(wanted, area))
            return cutTo(wanted, area);
    const QRect area = nearestArea(wanted, areas);
    return area.isEmpty() ? wanted : within(wanted, area);
}

QRect centredGeometry(const QSize &size, const QRect &area)
{
    if (area.isEmpty())
        return QRect(area.topLeft(), size);
    QRect r(QPoint(0, 0), size.boundedTo(area.size()));
    r.moveCenter(area.center());
    return r;
}

void keepFrameOnScreen(QWidget *window, const QRect &area, const QRect &placed)
{
    if (area.isEmpty() || !window->isWindow() || !window->isVisible() || window->isMaximized()
        || window->isFullScreen())
        return;
    const QRect outer = window->frameGeometry();
    const QRect kept = area.contains(placed) ? within(outer, area) : reachableGeometry(outer, {area});
    if (kept == outer)
        return;
    window->resize(kept.size() - (outer.size() - window->size()));
    window->move(kept.topLeft());
}

bool restoreWindowPosition(const IniFile &ini, QStringView section, QWidget *window, const QList<QRect> &areas)
{
    if (ini.path().isEmpty())
        return false;
    const QString max = ini.value(section, u"Maximize").trimmed();
    const bool yes = max.compare(u"Yes", Qt::CaseInsensitive) == 0;
    const bool no = max.compare(u"No", Qt::CaseInsensitive) == 0;
    if (!yes && !no)
        return false;
    if (no && window->isMaximized())
        window->showNormal();
    if (ini.contains(section, u"XPos")) {
        // Far beyond any screen, yet small enough that a rectangle's edges
        // stay whole numbers the window system takes.
        constexpr long long Far = 1 << 24;
        const auto read = [&](QStringView key, long long fallback) {
            return int(std::clamp(ini.number(section, key, fallback), -Far, Far));
        };
        const QRect r(read(u"XPos", 0), read(u"YPos", 0), read(u"Width", window->width()),
                      read(u"Height", window->height()));
        // An MDI window is kept inside its area by its host; a top-level
        // window saved on a screen that is gone, placed out of reach by hand
        // or larger than its screen is now comes back onto a screen.
        if (r.width() > 0 && r.height() > 0) {
            const QRect placed = window->isWindow() ? reachableGeometry(r, areas) : r;
            if (placed == r) {
                window->setGeometry(r);
            } else {
                // Moved: placed by its frame, so that the title bar the
                // window manager adds above it lies on the screen too
                // (setGeometry() places what lies inside the frame).
                window->resize(placed.size());
                window->move(placed.topLeft());
            }
        }
    }
    return yes;
}

Result<> saveWindowPosition(IniFile &ini, QStringView section, const QWidget *window)
{
    if (window->isMinimized() || ini.path().isEmpty())
        return {};
    const bool max = window->isMaximized();
    QList<std::pair<QString, QString>> entries{
        {QStringLiteral("Maximize"), max ? QStringLiteral("Yes") : QStringLiteral("No")}};
    if (!max) {
        const QRect g = window->geometry();
        entries.append({{QStringLiteral("XPos"), QString::number(g.x())},
                        {QStringLiteral("YPos"), QString::number(g.y())},
                        {QStringLiteral("Height"), QString::number(g.height())},
                        {QStringLiteral("Width"), QString::number(g.width())}});
    }
    // One write: every write of the file waits for the disk.
    return ini.setValues(section, entries);
}
