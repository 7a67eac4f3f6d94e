#pragma once

// Tests on windows and the keyboard focus.

#include <gtk/gtk.h>

namespace Gtk {
class Widget;
}

// False unless both are given; true when `window` is `ancestor` or `ancestor` lies in its chain
// of parent widgets. The chain ends at the window's top level: a dialog owned by a frame is not
// inside the frame.
bool IsDescendantWindow(const Gtk::Widget* window, const Gtk::Widget* ancestor);
bool IsDescendantWindow(GtkWidget* window, GtkWidget* ancestor);

// The widget that has the keyboard focus: the focus widget of the active top-level window, or
// null when no window is active or the active one has no focus widget.
GtkWidget* GetFocusWidget();

// True when the focus widget is `window` or lies inside it; false when nothing has the focus.
bool IsFocusWithin(const Gtk::Widget* window);
bool IsFocusWithin(GtkWidget* window);
