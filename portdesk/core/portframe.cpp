#include "portframe.h"

#include "appkit/appglobals.h"
#include "portcommands.h"
#include "portsplash.h"

// The help pages of the program's own windows live in this static library.
static void initPortdeskHelp()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(portdeskhelp);
        return true;
    }();
    Q_UNUSED(done);
}

namespace portdesk {

namespace {

FrameSetup importExportSetup()
{
    FrameSetup s;
    s.title = QStringLiteral("Varnholt 32 Scrivet Import/Export");
    s.icon = QStringLiteral("~vrnhimx.ico");
    s.helpKeyword = QStringLiteral("~Import_Export_Overview");
    s.menus = frameMenus();
    s.items = frameMenuItems();
    s.buttons = frameToolButtons();
    s.windowsMenu = windowsMenu;
    s.ini = &Glo::ini;
    s.exitIcon = MessageIcon::Exclamation;
    // The shared Paths file under the program's own title and locator prompt.
    s.paths.title = QStringLiteral("Choose/Create Path - Import/Export");
    s.paths.locatorPrompt = QStringLiteral("Locator");
    return s;
}

} // namespace

ImportExportFrame::ImportExportFrame(QWidget *parent)
    : AppFrame(importExportSetup(), parent)
{
    initPortdeskHelp();
    setSplashFactory([] { return new SplashWindow; });
    setAboutFactory([] { return new SplashWindow2; });
}

ImportExportFrame *ImportExportFrame::current() { return qobject_cast<ImportExportFrame *>(AppFrame::current()); }

void Main()
{
    ImportExportFrame frame;
    runFrame(frame);
}

} // namespace portdesk
