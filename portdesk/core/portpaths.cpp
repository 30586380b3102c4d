/*
 * Gives the shared paths-table functions the program's title and locator prompt through one setup,
 * so both entry points open matching windows.
 */
#include "portpaths.h"

namespace portdesk {

namespace {

PathsTableSetup pathsTableSetup()
{
    PathsTableSetup s;
    s.title = QStringLiteral("Choose/Create Path - Import/Export");
    s.locatorPrompt = QStringLiteral("Locator");
    return s;
}

} // namespace

ProcedureWindow *OpenPathsTableWindow() { return makePathsTableWindow(pathsTableSetup()); }

void OpenPathsTable(WindowHost &host, ProcedureWindow *caller, std::function<void(bool selected)> then)
{
    openPathsTable(host, caller, pathsTableSetup(), std::move(then));
}

} // namespace portdesk
