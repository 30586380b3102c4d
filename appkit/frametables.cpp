#include "frametables.h"

using namespace Qt::StringLiterals;

QList<FrameMenu> sharedFrameMenus(const QList<FrameMenu> &own)
{
    return QList<FrameMenu>{{u"&File"_s, {}}, {u"&Edit"_s, {}}} + own
           + QList<FrameMenu>{{u"&Windows"_s, u"Create and Arrange Windows"_s}, {u"&Help"_s, u"Windows Help"_s}};
}

QList<FrameMenuItem> fileMenuItems(int menu)
{
    using C = FrameCommand;
    return {
        {menu, u"P&rint Setup..."_s, u"Setup Printer"_s, C::PrintSetup, {}, {}},
        {menu, u"E&xit"_s, u"Exit this application"_s, C::Exit, {}, {}, true},
    };
}

QList<FrameMenuItem> editMenuItems(int menu)
{
    using C = FrameCommand;
    return {
        {menu, u"Cu&t"_s, u"Remove item to Windows Clipboard"_s, C::Cut, {}, {}},
        {menu, u"&Copy"_s, u"Copy item to Windows Clipboard"_s, C::Copy, {}, {}},
        {menu, u"&Paste"_s, u"Paste contents to Windows Clipboard"_s, C::Paste, {}, {}},
    };
}

QList<FrameMenuItem> windowsMenuItems(int menu)
{
    using C = FrameCommand;
    return {
        {menu, u"T&ile"_s, u"Make all open windows visible"_s, C::Tile, {}, {}},
        {menu, u"&Cascade"_s, u"Stack all open Windows"_s, C::Cascade, {}, {}},
        {menu, u"&Arrange Icons"_s, u"Align all window icons"_s, C::ArrangeIcons, {}, {}},
    };
}

QList<FrameMenuItem> helpMenuItems(int menu)
{
    using C = FrameCommand;
    return {
        {menu, u"&Contents"_s, u"View the contents of the help file"_s, C::HelpContents, {}, {}},
        {menu, u"&Search for Help On..."_s, u"Search for help on a subject"_s, C::HelpSearch, {}, {}},
        {menu, u"&How to Use Help"_s, u"How to use Windows Help"_s, C::HelpHowTo, {}, {}},
        {menu, u"&About Varnholt 32 Scrivet"_s, {}, C::About, {}, {}, true},
    };
}
