#pragma once

#include <QCursor>
#include <QIcon>
#include <QStringView>

#ifndef PVBASE_EXPORT
#define PVBASE_EXPORT __attribute__((visibility("default")))
#endif

// The preview manager's pictures, drawn here at whatever size they are shown
// (so they stay sharp on any screen): the toolbar buttons ("PV_FRSTP.ICO",
// "~PV_PGS_1.ICO", ...), the window's icon ("PV_.ICO") and the flags. A
// leading "~", the extension and letter case do not matter; an unknown name
// gives a plain page.
PVBASE_EXPORT QIcon previewIcon(QStringView name);

// The cursors of the page area: the magnifier ("PV_MAG.CUR") and the pop-up
// strip ("PV_POPUP.CUR").
PVBASE_EXPORT QCursor previewCursor(QStringView name);
