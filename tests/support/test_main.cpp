// The GoogleTest main of every test suite. GTK starts inside a test environment rather than in
// main(), so that listing the tests (which CTest does before running them) needs no display.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "support/own_process.h"
#include "support/test_desktop.h"
#include "support/test_profile.h"
#include "support/test_time_limit.h"
#include "support/wait.h"

namespace {

class GtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Many test processes and their web processes share one virtual display; under load the
    // server can refuse a connection for a while, so a failed start is tried again until the
    // deadline of every other wait.
    bool available = gtk_init_check(nullptr, nullptr);
    const auto end = std::chrono::steady_clock::now() + brenvo_test::kWaitDeadline;
    while (!available && std::getenv("DISPLAY") && std::chrono::steady_clock::now() < end) {
      g_usleep(250 * 1000);
      available = gtk_init_check(nullptr, nullptr);
    }
    brenvo_test::SetDisplayAvailable(available);
    // The program gets the gtkmm wrappers from its application object; tests that wrap GTK
    // objects in gtkmm need them registered too.
    if (available) Gtk::Main::init_gtkmm_internals();
    // The toolkit's list of recently used files, which its file chooser adds to, is made once
    // per process, in the data folder of the moment, and written out whenever it changes. It is
    // made now, in the folders of this process, which last as long as it does: made during one
    // test of a process that runs many, it would go on writing into that test's profile after
    // the profile is gone, and the toolkit would warn at every write.
    if (available) gtk_recent_manager_get_default();
    if (available) WatchForDisplayGrabs();
  }

 private:
  // A menu or a drop-down list that opens grabs the pointer and the keyboard of the display that
  // every test shares, and the toolkit closes it again at once when another test's popup holds
  // the grab then. The tests that open them take turns (tests/display_grab_tests.cmake); one that
  // is not listed there fails only now and then, on a busy machine. So in a process of the tests
  // that run side by side (CTest says which in BRENVO_TEST_TAKES_TURNS), a popup that would grab
  // the display fails the test that opened it, at once, with where it belongs.
  static void WatchForDisplayGrabs() {
    const char* turns = std::getenv("BRENVO_TEST_TAKES_TURNS");
    if (!turns || std::strcmp(turns, "0") != 0) return;
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, FailOnGrabbingPopup,
                               nullptr, nullptr);
  }

  static gboolean FailOnGrabbingPopup(GSignalInvocationHint*, guint count, const GValue* values,
                                      gpointer) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (count == 0 || !test) return TRUE;
    // Once for each test is enough to say where it belongs.
    static const ::testing::TestInfo* reported = nullptr;
    if (test != reported && GrabsTheDisplay(GTK_WIDGET(g_value_get_object(&values[0])))) {
      reported = test;
      ADD_FAILURE() << "a menu or a drop-down list opened, which grabs the display that the "
                       "tests share: list this test in tests/display_grab_tests.cmake";
    }
    return TRUE;  // stays connected
  }

  // The windows of menus and of the toolkit's drop-down lists and completions grab the display
  // while they show; tooltips and other popup windows do not.
  static bool GrabsTheDisplay(GtkWidget* widget) {
    if (!GTK_IS_WINDOW(widget)) return false;
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_get_window_type(window) != GTK_WINDOW_POPUP) return false;
    switch (gtk_window_get_type_hint(window)) {
      case GDK_WINDOW_TYPE_HINT_COMBO:
      case GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU:
      case GDK_WINDOW_TYPE_HINT_POPUP_MENU:
        return true;
      default:
        return false;
    }
  }
};

// Every test gets its own XDG folders, so no test reads or writes a real profile and no test
// sees what another one left behind.
class ProfileListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    // A part of a test run in a process of its own has the test's profile already.
    if (brenvo_test::OwnProcessPart().empty()) {
      profile_ = std::make_unique<brenvo_test::TestProfile>();
      brenvo_test::RecordDesktopLaunchesIn(profile_->root());
    }
    // The toolkit's own transitions are switched off: a widget then shows its new state at once,
    // so what a test reads or pictures does not depend on how far a transition has come, and the
    // toolkit's transition of a calc() length, which loses one of the values it computes at each
    // step, cannot leave leaks in the leak checker's report that no code of ours allocated. The
    // settings object is asked for only now, once the test has its private profile: making it
    // has GLib settle the home folder for good.
    if (brenvo_test::DisplayAvailable()) {
      g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    }
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // A program of the desktop that a test started is part of what it did: the test looks at
    // what it was asked.
    for (const brenvo_test::DesktopLaunch& launch : brenvo_test::TakeDesktopLaunches()) {
      std::string args;
      for (const std::string& arg : launch.args) args += " \"" + arg + "\"";
      ADD_FAILURE() << "the test started the desktop's program with" << args
                    << " and did not look at what it was asked";
    }
    profile_.reset();
  }

 private:
  std::unique_ptr<brenvo_test::TestProfile> profile_;
};

}  // namespace

// The toolkit and GIO read the user's configuration and data folders once, when first asked,
// which happens as the toolkit starts, before any test has its private profile. They are given
// folders of this test program's own, so that what they read (the desktop's default programs,
// for one) never comes from the profile of whoever runs the tests.
class ProcessFolders {
 public:
  ProcessFolders() {
    char* dir = g_dir_make_tmp("brenvo-tests-XXXXXX", nullptr);
    if (!dir) return;
    root_ = dir;
    g_free(dir);
    const std::string config = root_ + "/config";
    const std::string data = root_ + "/data";
    g_mkdir_with_parents(config.c_str(), 0700);
    g_mkdir_with_parents(data.c_str(), 0700);
    g_setenv("XDG_CONFIG_HOME", config.c_str(), TRUE);
    g_setenv("XDG_DATA_HOME", data.c_str(), TRUE);
  }
  ~ProcessFolders() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ProcessFolders(const ProcessFolders&) = delete;
  ProcessFolders& operator=(const ProcessFolders&) = delete;

 private:
  std::string root_;
};

namespace {

// Messages of the system's libraries that they print on their own, whatever the program does;
// every other critical or warning fails the test that was running.
struct ExpectedMessage {
  const char* domain;
  const char* text;  // a part of the message
};
constexpr ExpectedMessage kSystemMessages[] = {
    // The toolkit's printing (CUPS) back end looks for network printers on the system's message
    // bus whenever a print dialog opens; a machine without that bus (a container, CI) has it
    // say so.
    {"", "Couldn't connect to D-Bus system bus"},
};

bool IsSystemMessage(const char* domain, const char* message) {
  for (const ExpectedMessage& expected : kSystemMessages) {
    if (std::strcmp(domain ? domain : "", expected.domain) == 0 &&
        std::strstr(message ? message : "", expected.text)) {
      return true;
    }
  }
  return false;
}

// A toolkit critical or warning is a fault, as under GLib's own test harness: it fails the test
// that was running, with the calls that led to it, or ends the process outside any test.
GLogWriterOutput FailOnCriticalsAndWarnings(GLogLevelFlags level, const GLogField* fields,
                                            gsize count, gpointer data) {
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
        domain = static_cast<const char*>(fields[i].value);
      } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
        message = static_cast<const char*>(fields[i].value);
      }
    }
    if (!IsSystemMessage(domain, message)) {
      std::string text = std::string(domain ? domain : "") +
                         ((level & G_LOG_LEVEL_CRITICAL) ? "-CRITICAL: " : "-WARNING: ") +
                         (message ? message : "");
      void* frames[32];
      const int depth = backtrace(frames, 32);
      if (char** names = backtrace_symbols(frames, depth)) {
        for (int i = 1; i < depth; ++i) text += std::string("\n    ") + names[i];
        std::free(names);
      }
      if (::testing::UnitTest::GetInstance()->current_test_info()) {
        ADD_FAILURE() << text;
      } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::abort();
      }
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

int main(int argc, char** argv) {
  g_log_set_writer_func(FailOnCriticalsAndWarnings, nullptr, nullptr);
  // A part of a test run in a process of its own keeps the folders of the test's profile, which
  // its environment names: those are the ones GIO and the toolkit are to read.
  std::optional<ProcessFolders> folders;
  std::optional<brenvo_test::TestDesktop> desktop;
  if (brenvo_test::OwnProcessPart().empty()) {
    folders.emplace();
    desktop.emplace();
  }
  // The toolkit keeps its own settings (the file chooser's, for one) in the desktop's settings
  // service, which it reaches over a session bus. Tests must not write the settings of whoever
  // runs them, and the virtual display has no session bus: without this, every file dialog
  // warns many times that it cannot reach the service.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  // No accessibility bus runs under the virtual display either; unless one is named, neither the
  // toolkit nor the engine's web processes look for it (each would warn that it is missing).
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
  g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", FALSE);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GtkEnvironment);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProfileListener);
  brenvo_test::InstallTestTimeLimit(::testing::UnitTest::GetInstance()->listeners());
  return RUN_ALL_TESTS();
}
