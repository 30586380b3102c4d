#pragma once

#include "appkit/appkit_export.h"

#include <QList>
#include <QString>

// The commands of a program's frame: its menus and toolbar, as data. The
// frame (appframe.h) builds its actions from a program's tables and
// dispatches on `command`.

enum class FrameCommand {
    Start,      // opens `procedure` on its own, beside the others
    Call,       // opens `procedure` as a call of the frame, which waits for it
    PrintSetup, // the printer set-up dialog
    Exit,       // the frame's close request (the close loop)
    Cut,        // clipboard actions on the focused control
    Copy,
    Paste,
    TextEditor, // the desktop's text editor
    Tile,       // arrangement of the open windows
    Cascade,
    ArrangeIcons,
    HelpContents, // the help's contents, index and how-to pages
    HelpSearch,
    HelpHowTo,
    About,          // the About window
    Calculator,     // the calculator on the frame
    GlobalCalendar, // F6 on the focused control of the active window
    SmallCalendar,  // the calendar on the frame
};

struct FrameMenu
{
    QString title;  // "&File"
    QString status; // status-line text of the menu itself; may be blank
};

struct FrameMenuItem
{
    int menu;       // index into frameMenus()
    QString text;   // "P&rint Setup..."
    QString status; // status-line message; may be blank
    FrameCommand command;
    QString procedure; // for Start and Call
    QString help;      // help keyword; blank: the frame's
    bool separatorBefore = false;
};

struct FrameToolButton
{
    QString tip;
    QString icon; // drawnIcon() name
    FrameCommand command;
    QString procedure; // for Start and Call
    QString help;      // help keyword; blank: the frame's
    bool separatorBefore = false;
};

// The menus every program's frame shares, around the program's own: "&File"
// and "&Edit" first, "&Windows" and "&Help" last, `own` between them.
APPKIT_EXPORT QList<FrameMenu> sharedFrameMenus(const QList<FrameMenu> &own);
// The items of those menus; `menu` is the menu's index in the program's
// frameMenus().
APPKIT_EXPORT QList<FrameMenuItem> fileMenuItems(int menu);
APPKIT_EXPORT QList<FrameMenuItem> editMenuItems(int menu);
APPKIT_EXPORT QList<FrameMenuItem> windowsMenuItems(int menu);
APPKIT_EXPORT QList<FrameMenuItem> helpMenuItems(int menu);
