#pragma once

#include "framework/framework_export.h"

#include "runtime/result.h"

#include <QStringView>

class IniFile;
class QWidget;

// Window positions in the program's INI file, one section per procedure:
// "Maximize" ("Yes"/"No"), and when not maximised "XPos", "YPos", "Height"
// and "Width" (the widget's geometry: for an MDI subwindow, in the MDI
// area's coordinates, in pixels). Without an INI file name nothing is read
// or written.

// Applies the saved position of `section` to `window`: nothing when
// "Maximize" holds neither "Yes" nor "No"; with "No" a maximised window is
// first shown normal; then the saved geometry when "XPos" is present. A
// top-level window that would open where the user cannot reach it (its top
// edge, where the title bar is grabbed, on no screen: a screen that is gone,
// a hand-edited value) is moved onto the nearest screen's available area by
// the shortest way, keeping its size where it fits; one that can be reached
// opens as saved.
// Returns true when the window is to be shown maximised ("Yes"); showing it
// is the caller's part.
FRAMEWORK_EXPORT bool restoreWindowPosition(const IniFile &ini, QStringView section, QWidget *window);

// Saves `window`'s position in `section`. Nothing is written while the
// window is minimised. A failure, as IniFile::setValues() says, when the
// file could not be written.
FRAMEWORK_EXPORT Result<> saveWindowPosition(IniFile &ini, QStringView section, const QWidget *window);
