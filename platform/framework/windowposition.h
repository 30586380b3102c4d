#pragma once

#include "framework/framework_export.h"

#include "runtime/result.h"

#include <QList>
#include <QRect>
#include <QStringView>

class IniFile;
class QWidget;

// Window positions in the program's INI file, one section per procedure:
// "Maximize" ("Yes"/"No"), and when not maximised "XPos", "YPos", "Height"
// and "Width" (the widget's geometry: for an MDI subwindow, in the MDI
// area's coordinates, in pixels). Without an INI file name nothing is read
// or written.

// The available area (QScreen::availableGeometry, in the device-independent
// pixels widgets are placed in) of the screen `window` is on, else of the
// primary screen; an empty rectangle when there is no screen.
FRAMEWORK_EXPORT QRect availableArea(const QWidget *window);
// The available areas of all screens.
FRAMEWORK_EXPORT QList<QRect> availableAreas();

// Where a top-level window that would stand at `wanted` (its geometry inside
// the window manager's frame) opens on screens whose available areas are
// `areas`:
// - where its top edge, where the title bar is grabbed, lies on one of them,
//   at `wanted`, except that a width or height larger than that area is cut
//   to the area's, the window then starting at the area's edge;
// - otherwise (a screen that is gone, a hand-edited value) on the nearest
//   area, moved there by the shortest way, cut as above where it does not
//   fit.
// `wanted` itself when `areas` holds no area that is not empty.
FRAMEWORK_EXPORT QRect reachableGeometry(const QRect &wanted, const QList<QRect> &areas);

// Where a top-level window of `size` opens the first time: in the middle of
// `area`, cut to the area's size where it is larger. `size` at `area`'s top
// left corner when `area` is empty.
FRAMEWORK_EXPORT QRect centredGeometry(const QSize &size, const QRect &area);

// Keeps the shown top-level `window` within `area` once the window system
// has put its frame (title bar, borders) around it, which it may do only
// after the window is shown; `placed` is where the window was placed before
// that (its geometry then). A window placed wholly inside the area stays
// there whole, frame and all: moved in, and where the frame is larger than
// the area, as large as the area, the window inside it as much smaller. One
// placed partly off the area (a position the user chose) keeps its place
// where its title bar can be reached (reachableGeometry). Nothing for a
// maximised, full-screen or hidden window.
FRAMEWORK_EXPORT void keepFrameOnScreen(QWidget *window, const QRect &area, const QRect &placed);

// Applies the saved position of `section` to `window`: nothing when
// "Maximize" holds neither "Yes" nor "No"; with "No" a maximised window is
// first shown normal; then the saved geometry when "XPos" is present. A
// top-level window is placed by reachableGeometry() on `areas` (the screens'
// available areas unless given): as saved where the user can reach it and
// it fits, else cut and moved onto a screen. An MDI subwindow is given the
// saved geometry as it stands (its host keeps it in view).
// Returns true when the window is to be shown maximised ("Yes"); showing it
// is the caller's part.
FRAMEWORK_EXPORT bool restoreWindowPosition(const IniFile &ini, QStringView section, QWidget *window,
                                            const QList<QRect> &areas = availableAreas());

// Saves `window`'s position in `section`. Nothing is written while the
// window is minimised. A failure, as IniFile::setValues() says, when the
// file could not be written.
FRAMEWORK_EXPORT Result<> saveWindowPosition(IniFile &ini, QStringView section, const QWidget *window);
