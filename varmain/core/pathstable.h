#pragma once

#include "appkit/pathswindows.h"

// The main program's path table "Choose/Create Path" (pathswindows.h): when a
// path is selected, the report library also points at the definitions in
// that folder.
void OpenPathsTable(WindowHost &host, ProcedureWindow *caller, std::function<void(bool selected)> then);

// The path table's window itself (what OpenPathsTable calls).
ProcedureWindow *OpenPathsTableWindow();
