#pragma once

#include "framework/framework_export.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QStringView>

#include <functional>

class QPainter;

// The program's pictures, drawn at run time for this project, in one
// registry that the framework and the libraries add their drawings to:
// toolbar and button icons, list icons, the preview's pictures. Names are
// the resource names the windows use ("product5g.gif", "~SmallTik.Ico",
// "PV_FRSTP.ICO"); a leading "~", the extension and letter case do not
// matter (pictureKey()). An unknown name gives a neutral square, never a
// null icon.

// Draws a picture in its own units (its design size, see addPicture()).
using PictureDrawing = std::function<void(QPainter &)>;

// The name as the registry knows it: lower case, without a leading "~" and
// without the extension ("~PV_FLAG1.ICO" -> "pv_flag1").
FRAMEWORK_EXPORT QString pictureKey(QStringView name);

// Adds the drawing of `name`, made on a canvas of `design` units. Each name
// has one drawing: false, and nothing changed, when the name has one already
// (or the name or size is empty).
FRAMEWORK_EXPORT bool addPicture(QStringView name, QSize design, PictureDrawing draw);
// True when `name` has a drawing (it is not shown as the neutral square).
FRAMEWORK_EXPORT bool hasPicture(QStringView name);

// The picture as an icon, drawn sharp at whatever size it is shown, kept to
// its proportions; drawn faint when disabled.
FRAMEWORK_EXPORT QIcon drawnIcon(QStringView name);
// The picture drawn at `size` (kept to its proportions); at its design size
// when `size` is empty.
QPixmap drawnPixmap(QStringView name, QSize size = QSize());

// The large picture of the splash and About windows.
FRAMEWORK_EXPORT QPixmap drawnSplashPicture(const QSize &size, const QString &caption);
