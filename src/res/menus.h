#pragma once

// The main window's menu bar (menu 128) and its accelerator table (table 128), kept as data.
//
// A menu is a flat list of entries in reading order; `depth` says how deep each entry sits
// (0 for the titles of the menu bar). An entry with id 0 and a text opens a submenu made of the
// deeper entries that follow it; an entry with id 0 and no text is a separator. Texts use the
// '&' mnemonic convention. A submenu whose only entry is a placeholder id is filled by its
// owner each time it opens.

#include <cstddef>
#include <span>

struct MenuEntry {
  int depth;
  unsigned id;
  const char* text;    // Null for a separator.
  bool check = false;  // The item can show a check mark (its state comes from update-UI).
};

// The entries of menu 128.
std::span<const MenuEntry> MainMenuEntries();

// The entries of the first submenu of menu 131 (depth 0): the switches of the main window's bars.
std::span<const MenuEntry> ToolbarsMenuEntries();

// Modifier bits of an accelerator.
inline constexpr unsigned kAccelCtrl = 0x1;
inline constexpr unsigned kAccelShift = 0x2;
inline constexpr unsigned kAccelAlt = 0x4;

// One accelerator: the key (an X keysym value: the upper-case letter for letters), its modifier
// bits and the command it sends.
struct AccelEntry {
  unsigned key;
  unsigned modifiers;
  unsigned id;
};

// The entries of accelerator table 128. Keys the desktop's own key table takes (F4, F11 and
// its Ctrl and Ctrl+Shift letters) are not repeated here, so no key sends two commands.
std::span<const AccelEntry> MainAcceleratorEntries();

// The desktop's own key table: the keys it reads from the main window before the accelerators,
// its Ctrl and Ctrl+Shift letters and keypad keys (key: the upper-case letter), and F11. F4,
// which has no menu item, is the desktop's too, with any modifiers.
std::span<const AccelEntry> DesktopKeyEntries();

// Every key of the main window, the accelerators first, then the desktop's: what the items of
// its menus show beside them. A command with several keys shows the first.
std::span<const AccelEntry> MainWindowKeys();
