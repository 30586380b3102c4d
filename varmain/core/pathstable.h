#pragma once

#include <QString>
#include <functional>

class ProcedureWindow;
class WindowHost;

// The path table "Choose/Create Path". It is called on behalf of `caller`
// (null: the frame itself) and blocks it. It can be left only by selecting a
// non-blank path: then the data path is the selected record's path,
// SetDataFileNames has run, the report library points at the definitions in
// that folder, and `then(true)` runs. `then(false)` runs only when the table
// was closed by the program's close-down.
void OpenPathsTable(WindowHost &host, ProcedureWindow *caller, std::function<void(bool selected)> then);

// Tests that `path` names an existing folder and creates its missing levels
// when it does not: mode 1 asks "Path Not Found" first, any other mode creates
// without asking. True when the folder exists afterwards; false when the user
// declined or a folder could not be created.
bool EnsurePathExists(QString path, int mode);
