/*
 * Tests SessionBusReachable, which takes a lookup function in place of the process environment,
 * against eight environments. The fixtures sit under HOME: a runtime folder holding a file named
 * bus, one without it, a bin folder with an executable dbus-launch script and an empty bin folder,
 * so each case tests one way the bus can be found or started.
 */
#include "platform/desktop_session.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Whether the session bus counts as reachable for each kind of environment a start can have:
// only a bus that is there, or one GLib can start for the display, counts.
TEST(DesktopSession, TheSessionBusIsReachableOnlyWhereItIsOrCanBeStarted) {
  // All fixtures are created under HOME, so the test needs HOME set to a writable folder.
  const std::string home = g_getenv("HOME");
  const std::string with_bus = home + "/run-with-bus";
  const std::string without_bus = home + "/run-without-bus";
  const std::string launcher_bin = home + "/bin-with-launcher";
  const std::string empty_bin = home + "/bin-empty";
  for (const std::string& folder : {with_bus, without_bus, launcher_bin, empty_bin}) {
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  }
  // An empty file named bus is enough for the runtime-folder case to count as reachable.
  ASSERT_TRUE(g_file_set_contents((with_bus + "/bus").c_str(), "", 0, nullptr));
  const std::string launcher = launcher_bin + "/dbus-launch";
  // A length of -1 takes the script as NUL-terminated; mode 0700 makes it executable so a PATH
  // search can find it.
  ASSERT_TRUE(g_file_set_contents(launcher.c_str(), "#!/bin/sh\n", -1, nullptr));
  ASSERT_EQ(g_chmod(launcher.c_str(), 0700), 0);

  using Environment = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Environment environment;
    bool reachable;
  };
  // The empty bus address counts as unreachable, and the display-and-launcher case puts the empty
  // folder first in PATH, so the search must look past the first entry.
  const Case cases[] = {
      {"a bus address", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}}, true},
      {"an empty bus address", {{"DBUS_SESSION_BUS_ADDRESS", ""}}, false},
      {"the bus in the runtime folder", {{"XDG_RUNTIME_DIR", with_bus}}, true},
      {"a runtime folder without a bus", {{"XDG_RUNTIME_DIR", without_bus}}, false},
      {"a display and a bus launcher",
       {{"DISPLAY", ":9"}, {"PATH", empty_bin + ":" + launcher_bin}},
       true},
      {"a bus launcher without a display", {{"PATH", launcher_bin}}, false},
      {"a display without a bus launcher", {{"DISPLAY", ":9"}, {"PATH", empty_bin}}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    // Names missing from the case's map give null, as an unset variable would; the returned c_str
    // pointer stays valid because the map outlives the call.
    EXPECT_EQ(SessionBusReachable([&](const char* name) -> const char* {
                auto found = c.environment.find(name);
                return found == c.environment.end() ? nullptr : found->second.c_str();
              }),
              c.reachable)
        << c.what;
  }
}

}  // namespace
