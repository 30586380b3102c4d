#pragma once

#include "appkit/frametables.h"

// The main program's frame commands: its menus and toolbar, as data.

// The menus in menu-bar order.
const QList<FrameMenu> &frameMenus();
// The menu items in menu order.
const QList<FrameMenuItem> &frameMenuItems();
// The toolbar buttons, left to right.
const QList<FrameToolButton> &frameToolButtons();
