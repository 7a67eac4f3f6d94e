#pragma once

// Moving a toolbar's items with the pointer: the user presses the first button on an item with
// Alt down, drags it along the toolbar to another place or off the toolbar, and lets go. While
// the program is in customize mode the same drag needs no Alt, since some desktops keep
// Alt+drag for moving windows and never pass it on. The press runs no command.

#include <gtkmm/toolbar.h>

#include <functional>

// Where a dragged item was let go: `to` is the index the item takes among the others (its own
// index when it did not move), or -1 when it was let go off the toolbar.
using ToolbarItemMoved = std::function<void(int from, int to)>;

// Lets the user drag `toolbar`'s items with Alt held, or without it while `customizing` (when
// given) says the program is in customize mode; at other times a press without Alt reaches the
// item as ever. `moved` is called from the main loop after the button was let go, never inside
// the pointer's events, so it may rebuild the toolbar. Calling it again replaces both functions.
void EnableDragCustomizing(Gtk::Toolbar& toolbar, ToolbarItemMoved moved,
                           std::function<bool()> customizing = {});
