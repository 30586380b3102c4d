#pragma once

#include "appkit/appframe.h"
#include "framecommands.h"

// The main program's frame "Main": the program's frame (appframe.h) with the
// menus and toolbar of framecommands.h, titled "Varnholt 32 Scrivet", on the
// program's INI file (Glo::ini). Its path table is mainPathsTable(), its
// splash SplashWindow and its About window SplashWindow2.
class MainFrame : public AppFrame
{
    Q_OBJECT
public:
    explicit MainFrame(QWidget *parent = nullptr);

    // The open frame of the main program, or null.
    static MainFrame *current();
};

// The main program's path table "Choose/Create Path" (pathswindows.h): when
// a path is selected, the report library also points at the definitions in
// that folder.
PathsTableSetup mainPathsTable();

// The procedure "Main": opens the frame and runs the program's event loop
// until the frame ends.
void Main();
