// Brenvo's entry point: starts the toolkit and runs the application object.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/web_browser.h"
#include "platform/desktop_session.h"
#include "platform/frame_window.h"
#include "platform/main_loop.h"
#include "shell/app.h"
#include "shell/main_frame.h"

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // Before any thread, the toolkit or the engine reads the environment: without a session bus
  // the toolkit's settings stay in memory and no accessibility bus is looked for, so neither
  // warns at every turn (the web processes take the same environment).
  QuietWithoutSessionBus();
  // The web engine's libraries are the largest part of the start: they load on a thread of their
  // own from the first moment, while the toolkit starts and the main window is built.
  PreloadWebEngine();
  // Popup windows place themselves by screen position, which only X11 honours.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "brenvo: cannot open the display\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  g_set_application_name("Brenvo");

  CQV_App app;
  // The start-up benchmark asks, through the environment, to hear when the main window has been
  // drawn and to close the program right after. The wall-clock time lets it count from the
  // moment it started the process, loading the shared libraries included.
  if (std::getenv("BRENVO_REPORT_SHOWN")) {
    app.SetShownCallback([&app, started] {
      const auto elapsed = std::chrono::steady_clock::now() - started;
      const auto wall = std::chrono::system_clock::now().time_since_epoch();
      std::fprintf(stderr, "brenvo: shown at %lld us, %lld ms after main\n",
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::microseconds>(wall).count()),
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
      std::fflush(stderr);
      if (app.GetMainFrame()) app.GetMainFrame()->PostSysCommand(SC_CLOSE);
    });
  }
  bool started_ok = false;
  const int code = RunApplication([&] { return started_ok = app.InitInstance(argc, argv); },
                                  [&] { return app.ExitInstance(); });
  return started_ok ? code : 1;
}
