#pragma once

// The context menus of the Cabinet workspace, kept as data in the form of the main menu
// (res/menus.h): menu 197 over the Drawer and Section tab rows, menu 172 over a Page-Tab and
// menu 758 after a right-button drop on the Page-Tab bar.

#include <span>

#include "res/menus.h"

// Menu 197: closing Sections, the tab rows and the Page-Tab bar, the Cabinets and the settings.
// Its "Select Cabinet" submenu holds the Cabinets placeholder, filled each time it opens.
std::span<const MenuEntry> TabRowMenuEntries();

// Menu 172: the Page-Tab commands, acting on the Page-Tab the menu was opened over.
std::span<const MenuEntry> PageTabMenuEntries();

// Menu 758: what to do with a drop made with the right mouse button.
std::span<const MenuEntry> DropMenuEntries();
