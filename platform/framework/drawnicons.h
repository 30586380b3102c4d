#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn at run time for this project: toolbar and
// button icons, list icons and the splash picture. Names are the resource
// names the windows use ("product5g.gif", "~SmallTik.Ico", "chgdir2.ico");
// a leading "~", the extension and letter case do not matter. An unknown
// name gives a neutral square, never a null icon.
QIcon drawnIcon(QStringView name);

// The large picture of the splash and About windows.
QPixmap drawnSplashPicture(const QSize &size, const QString &caption);
