#pragma once

// Input events for tests, made as the display would make them: key events, and the pointer's
// button and crossing events.

#include <gdk/gdk.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include <string>

namespace brenvo_test {

// A key event for `window` as the display would make it: with the keyboard device and the
// key's hardware code. The caller frees it with gdk_event_free.
GdkEvent* NewKeyEvent(GdkWindow* window, GdkEventType type, guint keyval,
                      GdkModifierType state = GdkModifierType(0));

// A change of the keyboard focus to (`in`) or away from `window`, as the display would make it:
// with the keyboard device. The caller frees it with gdk_event_free.
GdkEvent* NewFocusEvent(GdkWindow* window, bool in);

// Queues a key press for `window`, so that it travels through GTK's whole event path, modal
// dialogs and accelerators included, when the main loop next runs.
void PutKeyPress(GdkWindow* window, guint keyval, GdkModifierType state = GdkModifierType(0));
void PutKeyPress(Gtk::Window& window, guint keyval);

// A pointer event for `window` as the display would make it, with the pointer device, at (x, y)
// in the window: a press or release of `button` (a release with the button held in its state),
// an enter or leave crossing, or a motion of the pointer with no button held. The caller frees it with gdk_event_free.
GdkEvent* NewPointerEvent(GdkWindow* window, GdkEventType type, double x, double y,
                          guint button = 1);

// Hands such an event to `widget` at once, through its own window.
void SendPointerEvent(GtkWidget* widget, GdkEventType type, double x, double y, guint button = 1);

// Queues such an event for the middle of `button`'s input window, as the display server would
// deliver it: it waits there until the main loop (or a pump) dispatches it.
void PutButtonEvent(Gtk::Button& button, GdkEventType type);

// Hands a press of the first button to `title`, a title of a shown menu bar, through the
// title's own input window, as a click on it arrives: the toolkit opens the title's menu at
// once. Fails the test when the title has no input window.
void PressMenuTitle(Gtk::MenuItem& title);

// Queues a click of the first button (a press, then a release) in the middle of `item`, a
// mapped item of a shown menu, through the item's own input window, as the display server
// delivers a click on it: the toolkit handles it when the main loop next runs. Fails the test
// when the item has no input window.
void PutMenuItemClick(Gtk::MenuItem& item);

// Moves the pointer onto `item`, an item of a shown menu, through the item's own input window,
// as the pointer arrives there: the menu selects the item and opens its submenu, if it has one.
// Fails the test when the item has no input window.
void PointAtMenuItem(Gtk::MenuItem& item);

// The visible top-level dialog titled `title`, or null.
Gtk::Dialog* FindDialog(const std::string& title);

}  // namespace brenvo_test
