#include "platform/desktop_launch.h"

#include <fcntl.h>
#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

namespace {

void SetError(std::string* error, GError* reason, const char* otherwise) {
  if (error) *error = reason && reason->message ? reason->message : otherwise;
}

}  // namespace

bool OpenWithDesktop(const std::string& uri, std::string* error) {
  // The handler is chosen as GIO's own launcher chooses it: by the scheme, then by the content
  // type of the file or folder.
  GFile* file = g_file_new_for_uri(uri.c_str());
  GError* reason = nullptr;
  GAppInfo* handler = g_file_query_default_handler(file, nullptr, &reason);
  g_object_unref(file);
  if (!handler) {
    SetError(error, reason, "No program of the desktop opens it.");
    g_clear_error(&reason);
    return false;
  }
  // The display's launch context tells the program which display to use and lets the desktop
  // show that it is starting.
  GdkDisplay* display = gdk_display_get_default();
  GAppLaunchContext* context =
      display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  bool started = false;
  if (G_IS_DESKTOP_APP_INFO(handler)) {
    // The program is started with /dev/null for its input and both outputs.
    const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere < 0) {
      SetError(error, nullptr, "/dev/null could not be opened.");
    } else {
      started = g_desktop_app_info_launch_uris_as_manager_with_fds(
          G_DESKTOP_APP_INFO(handler), &uris, context, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
          nullptr, nullptr, nowhere, nowhere, nowhere, &reason);
      close(nowhere);
      if (!started) SetError(error, reason, "The program could not be started.");
    }
  } else {
    // Only desktop entries name programs on this platform; anything else is not started, as
    // its output could not be kept from this program's.
    SetError(error, nullptr, "The desktop names no program that can be started for it.");
  }
  g_clear_error(&reason);
  if (context) g_object_unref(context);
  g_object_unref(handler);
  return started;
}
