#pragma once

#include <QCursor>
#include <QIcon>
#include <QString>
#include <QStringView>

#include "pvbase/pvbase_export.h"

// The preview manager's pictures, added to the program's pictures
// (drawnicons.h) whenever this library is loaded: the toolbar buttons
// ("PV_FRSTP.ICO", "~PV_PGS_1.ICO", ...), the window's icon ("PV_.ICO"),
// the flags, the printer and file pictures, the waste bins, the page layouts
// and collations of the printing options, the printing window's sheets and
// the cursors. The preview's windows ask for them here, so the drawings are
// there whichever way the library is linked.
PVBASE_EXPORT QIcon previewIcon(QStringView name);

// The cursors of the page area: the magnifier ("PV_MAG.CUR") and the pop-up
// strip ("PV_POPUP.CUR").
PVBASE_EXPORT QCursor previewCursor(QStringView name);

// The names of the printing options' pictures. `up` 1, 2 or 3 (1up, 2up,
// 4up); `landscape` the report's orientation; `border` 1 none, 2 boxed, 3
// separated. A 2up sheet turns the report's orientation: "~2LD_BOX.ICO",
// "~4L__SEP.ICO", "~1P.ICO".
PVBASE_EXPORT QString layoutPictureName(int up, bool landscape, bool duplex, int border);
// "~COLL0.BMP", "~COLL1.BMP", "~COLL0REV.BMP", "~COLL1REV.BMP".
PVBASE_EXPORT QString collationPictureName(bool collated, bool reversed);
// The printing window's sheet of 2 or 4 pages: "2LS.ICO", "~2PS.ICO",
// "~4LS.ICO", "4PS.ICO".
PVBASE_EXPORT QString sheetPictureName(int perSheet, bool landscape);
