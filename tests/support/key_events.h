#pragma once

#include <gtkmm/window.h>

namespace brenvo_test {

// Queues a key press for `window` as the display would deliver it (with the keyboard device
// and the key's hardware code), so that it travels through GTK's whole event path, modal
// dialogs and accelerators included, when the main loop next runs.
void PutKeyPress(Gtk::Window& window, guint keyval);

}  // namespace brenvo_test
