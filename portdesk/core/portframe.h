#pragma once

#include "appkit/appframe.h"

namespace portdesk {

// The import/export program's frame "Main": the program's frame
// (appframe.h) with the menus and toolbar of portcommands.h, titled
// "Varnholt 32 Scrivet Import/Export" and, once a path is chosen, "  - " and
// the data path; on the program's INI file "VRNHimx.ini" (Glo::ini). Its
// path table is "Choose/Create Path - Import/Export" (pathswindows.h), its
// splash SplashWindow and its About window SplashWindow2 (portsplash.h).
// The imports, exports and browses are there once their procedures are
// registered; until then their items and buttons are disabled.
class ImportExportFrame : public AppFrame
{
    Q_OBJECT
public:
    explicit ImportExportFrame(QWidget *parent = nullptr);

    // The open frame of the import/export program, or null.
    static ImportExportFrame *current();
};

// The procedure "Main": opens the frame and runs the program's event loop
// until the frame ends.
void Main();

} // namespace portdesk
