#include "mainframe.h"

#include "globals.h"
#include "pathstable.h"
#include "splashwindow.h"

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
    return s;
}

} // namespace

MainFrame::MainFrame(QWidget *parent) : AppFrame(mainFrameSetup(), parent)
{
    setPathChooser([](WindowHost &host, std::function<void(bool)> then) {
        OpenPathsTable(host, nullptr, std::move(then));
    });
    setSplashFactory([] { return new SplashWindow; });
    setAboutFactory([] { return new SplashWindow2; });
}

MainFrame *MainFrame::current() { return qobject_cast<MainFrame *>(AppFrame::current()); }

void Main()
{
    MainFrame frame;
    runFrame(frame);
}
