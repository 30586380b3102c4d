#include "mainframe.h"

#include "globals.h"
#include "programstart.h"
#include "splashwindow.h"

PathsTableSetup mainPathsTable()
{
    PathsTableSetup s;
    s.title = QStringLiteral("Choose/Create Path");
    s.locatorPrompt = QStringLiteral("Path Description");
    s.copyTip = QStringLiteral("Copy Highlighted Record");
    s.selected = [](const QString &path) { nameReportDefinitions(path + QStringLiteral("RWReport.tps")); };
    return s;
}

namespace {

FrameSetup mainFrameSetup()
{
    FrameSetup s;
    s.title = QStringLiteral("Varnholt 32 Scrivet");
    s.icon = QStringLiteral("~vrnhscrv.ico");
    s.menus = frameMenus();
    s.items = frameMenuItems();
    s.buttons = frameToolButtons();
    s.windowsMenu = 5;
    s.ini = &Glo::ini;
    s.paths = mainPathsTable();
    return s;
}

} // namespace

MainFrame::MainFrame(QWidget *parent)
    : AppFrame(mainFrameSetup(), parent)
{
    setSplashFactory([] { return new SplashWindow; });
    setAboutFactory([] { return new SplashWindow2; });
}

MainFrame *MainFrame::current() { return qobject_cast<MainFrame *>(AppFrame::current()); }

void Main()
{
    MainFrame frame;
    runFrame(frame);
}
