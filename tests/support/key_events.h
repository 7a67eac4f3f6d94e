#pragma once

#include <gdk/gdk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <string>

namespace brenvo_test {

// A key event for `window` as the display would make it: with the keyboard device and the
// key's hardware code. The caller frees it with gdk_event_free.
GdkEvent* NewKeyEvent(GdkWindow* window, GdkEventType type, guint keyval,
                      GdkModifierType state = GdkModifierType(0));

// Queues a key press for `window`, so that it travels through GTK's whole event path, modal
// dialogs and accelerators included, when the main loop next runs.
void PutKeyPress(GdkWindow* window, guint keyval, GdkModifierType state = GdkModifierType(0));
void PutKeyPress(Gtk::Window& window, guint keyval);

// The visible top-level dialog titled `title`, or null.
Gtk::Dialog* FindDialog(const std::string& title);

}  // namespace brenvo_test
