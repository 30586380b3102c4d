#pragma once

#include "appkit/frametables.h"

// The import/export program's frame commands: its menus and toolbar, as data.
namespace portdesk {

// The menus in menu-bar order.
const QList<FrameMenu> &frameMenus();
// The menu items in menu order.
const QList<FrameMenuItem> &frameMenuItems();
// The toolbar buttons, left to right.
const QList<FrameToolButton> &frameToolButtons();

// Index of "&Windows" in frameMenus().
inline constexpr int windowsMenu = 5;

} // namespace portdesk
