#include "pathstable.h"

#include "programstart.h"

namespace {

PathsTableSetup pathsTableSetup()
{
    PathsTableSetup s;
    s.title = QStringLiteral("Choose/Create Path");
    s.locatorPrompt = QStringLiteral("Path Description");
    s.copyTip = QStringLiteral("Copy Highlighted Record");
    s.selected = [](const QString &path) { nameReportDefinitions(path + QStringLiteral("RWReport.tps")); };
    return s;
}

} // namespace

ProcedureWindow *OpenPathsTableWindow() { return makePathsTableWindow(pathsTableSetup()); }

void OpenPathsTable(WindowHost &host, ProcedureWindow *caller, std::function<void(bool selected)> then)
{
    openPathsTable(host, caller, pathsTableSetup(), std::move(then));
}
