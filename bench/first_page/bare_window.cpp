// The yardstick of the first-page benchmark: the least a gtkmm program does to show an address in
// a WebKitGTK view. One window, one view, the address of the command line loaded at once; no
// settings, no menus, no profile. With --sandbox before the address, the view's web process runs
// in the engine's sandbox, as the program's always does: the yardstick with the same security
// settings.
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <string>

int main(int argc, char* argv[]) {
  const bool sandboxed = argc > 1 && std::string(argv[1]) == "--sandbox";
  const int first = sandboxed ? 2 : 1;
  const std::string address = argc > first ? argv[first] : "about:blank";
  // Only the program's name goes to the toolkit, so the address is not taken for a file to open.
  int toolkit_argc = 1;
  auto app = Gtk::Application::create(toolkit_argc, argv, "org.brenvo.BareWebWindow",
                                      Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_default_size(1024, 768);
  GtkWidget* view;
  if (sandboxed) {
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    view = webkit_web_view_new_with_context(context);
  } else {
    view = webkit_web_view_new();
  }
  gtk_container_add(GTK_CONTAINER(window.gobj()), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  window.show_all();
  return app->run(window);
}
