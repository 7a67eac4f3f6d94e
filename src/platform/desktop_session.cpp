#include "platform/desktop_session.h"

#include <glib.h>

#include <cstdlib>

namespace {

bool IsSet(const char* value) { return value && *value; }

}  // namespace

bool SessionBusReachable(const EnvironmentLookup& lookup) {
  if (IsSet(lookup("DBUS_SESSION_BUS_ADDRESS"))) return true;
  // The bus of a systemd user session listens in the runtime folder.
  if (const char* runtime = lookup("XDG_RUNTIME_DIR"); IsSet(runtime)) {
    gchar* socket = g_build_filename(runtime, "bus", nullptr);
    const bool there = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    if (there) return true;
  }
  // GLib starts a bus of its own for an X display when "dbus-launch" can be found.
  if (IsSet(lookup("DISPLAY"))) {
    const char* path = lookup("PATH");
    if (IsSet(path)) {
      gchar** folders = g_strsplit(path, G_SEARCHPATH_SEPARATOR_S, -1);
      bool found = false;
      for (gchar** folder = folders; *folder && !found; ++folder) {
        if (!**folder) continue;
        gchar* program = g_build_filename(*folder, "dbus-launch", nullptr);
        found = g_file_test(program, G_FILE_TEST_IS_EXECUTABLE);
        g_free(program);
      }
      g_strfreev(folders);
      if (found) return true;
    }
  }
  return false;
}

bool QuietWithoutSessionBus() {
  if (SessionBusReachable([](const char* name) { return std::getenv(name); })) return false;
  // The last argument 0 keeps what the user set.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
  // The web processes take the accessibility bus's address from here when it is set, and look
  // for no bus when it is empty.
  setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
  return true;
}
