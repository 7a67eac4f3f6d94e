// Brenvo's entry point. The application object grows with the program; for now it opens the
// main window.
#include <gtkmm.h>

int main(int argc, char** argv) {
  // Popup windows place themselves by screen position, which only X11 honours.
  gdk_set_allowed_backends("x11,*");
  auto app = Gtk::Application::create("org.corvanta.Brenvo", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_title("Brenvo");
  window.set_default_size(1024, 720);
  return app->run(window, argc, argv);
}
