#pragma once

// The popup browser window's resources, kept as data in the form of the main menu
// (res/menus.h): its menu bar (menu 714), its keys (accelerator table 714) and the menu of its
// bars (the first submenu of menu 132).

#include <span>

#include "res/menus.h"

std::span<const MenuEntry> PopupMenuEntries();
std::span<const AccelEntry> PopupAcceleratorEntries();
std::span<const MenuEntry> PopupBarMenuEntries();
