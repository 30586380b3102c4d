#pragma once

#include "appkit/pathswindows.h"

namespace portdesk {

// The import/export program's path table "Choose/Create Path -
// Import/Export" over the shared Paths file (pathswindows.h), with its
// description locator "Locator" and the shared "Update Form for Paths".
void OpenPathsTable(WindowHost &host, ProcedureWindow *caller, std::function<void(bool selected)> then);

// The path table's window itself (what OpenPathsTable calls).
ProcedureWindow *OpenPathsTableWindow();

} // namespace portdesk
