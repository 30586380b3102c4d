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

// The available area of the screen nearest to `window`.
QRect nearestArea(const QRect &window)
{
    QRect best;
    qint64 bestDistance = -1;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect area = s->availableGeometry();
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

// `saved`, or where a window saved there comes on the screen.
QRect reachableGeometry(const QRect &saved)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (std::any_of(screens.begin(), screens.end(),
                    [&](const QScreen *s) { return reachable(saved, s->availableGeometry()); }))
        return saved;
    const QRect area = nearestArea(saved);
    if (area.isEmpty())
        return saved;
    // Onto the screen by the shortest way, shrunk only where it does not fit.
    QRect r(saved.topLeft(), saved.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

} // namespace

bool restoreWindowPosition(const IniFile &ini, QStringView section, QWidget *window)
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
        // window saved on a screen that is gone, or placed out of reach by
        // hand, comes back onto a screen.
        if (r.width() > 0 && r.height() > 0) {
            const QRect placed = window->isWindow() ? reachableGeometry(r) : r;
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
