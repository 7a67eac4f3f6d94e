// The program as its user starts it: the executable of the build, in a process of its own.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/app_services.h"
#include "platform/history_store.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "shell/desktop.h"
#include "support/library_writer.h"
#include "support/test_profile.h"
#include "support/tool_run.h"
#include "support/wait.h"

namespace {

using brenvo_test::ProgramPath;
using brenvo_test::ReadWholeFile;

// A desktop can have the toolkit load modules of its own as it starts (an accessibility or a
// menu module, named in GTK_MODULES); the program loads the web engine's libraries on a thread
// at the same moment. Both go through the system's loader, and the engine's network library
// goes through GLib's module loader too, each with a lock of its own: taken in opposite orders,
// the start would stop for good before the main window ever appeared. Any loadable module shows
// it; the toolkit opens it, finds no module entry, warns and goes on.
TEST(ProgramStart, TheMainWindowComesUpWhileTheToolkitLoadsAModuleBesideTheEngine) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string program = ProgramPath();
  ASSERT_TRUE(g_file_test(program.c_str(), G_FILE_TEST_IS_EXECUTABLE)) << program;
  // Several starts, since the start of the engine's loading thread and the toolkit's module
  // load race each other; the private profile of the test is every start's.
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    // The messages go to a file of the test's private profile.
    const std::string log = std::string(g_getenv("XDG_CACHE_HOME")) + "/program-start-" +
                            std::to_string(start) + ".log";
    GSubprocessLauncher* launcher = brenvo_test::NewProgramLauncher(log);
    g_subprocess_launcher_setenv(launcher, "GTK_MODULES", BRENVO_TEST_TOOLKIT_MODULE, TRUE);
    // The program reports when its main window has been drawn, and closes itself then.
    g_subprocess_launcher_setenv(launcher, "BRENVO_REPORT_SHOWN", "1", TRUE);
    brenvo_test::ProgramProcess process(launcher, {});
    g_object_unref(launcher);
    ASSERT_TRUE(process.started()) << process.error();

    // A start that hangs never ends: the wait gives it as long as the slowest start of the
    // program under the sanitizers on a busy machine could take.
    if (!process.WaitForEnd(std::chrono::minutes(4))) {
      EXPECT_TRUE(process.Stop()) << "the program outlived its kill";
      FAIL() << "the program did not come up and close; its messages:\n" << ReadWholeFile(log);
    }
    const std::string messages = ReadWholeFile(log);
    EXPECT_NE(messages.find("brenvo: shown at"), std::string::npos) << messages;
    EXPECT_EQ(process.ExitStatus(), 0) << messages;
  }
}

// A clean exit leaves each store in its file alone: the program moves the settings' journal into
// their file and deletes it as it ends, as it does with the history's, so that nothing it wrote
// stays behind in a journal beside the file.
TEST(ProgramStart, ACleanExitLeavesEachStoreInItsFileAlone) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string home = g_getenv("HOME");
  const std::string library = home + "/Kept.bvl";
  ASSERT_TRUE(brenvo_test::WriteBytesToFile(
      library, brenvo_test::WriteLibraryBytes(
                   "<LIBRARY><BOOK name=\"C\"><CHAPTER name=\"D\"><PAGE name=\"S\"/></CHAPTER>"
                   "</BOOK></LIBRARY>")));
  // A connection of the test's own to the profile's settings would keep their journal.
  CloseSettingsStore();
  const std::string log = std::string(g_getenv("XDG_CACHE_HOME")) + "/clean-exit.log";
  GSubprocessLauncher* launcher = brenvo_test::NewProgramLauncher(log);
  // The program closes itself, as its Exit command does, once its main window has been drawn.
  g_subprocess_launcher_setenv(launcher, "BRENVO_REPORT_SHOWN", "1", TRUE);
  brenvo_test::ProgramProcess process(launcher, {library});
  g_object_unref(launcher);
  ASSERT_TRUE(process.started()) << process.error();
  if (!process.WaitForEnd(std::chrono::minutes(4))) {
    EXPECT_TRUE(process.Stop()) << "the program outlived its kill";
    FAIL() << "the program did not come up and close; its messages:\n" << ReadWholeFile(log);
  }
  ASSERT_EQ(process.ExitStatus(), 0) << ReadWholeFile(log);

  for (const std::string& store : {SettingsStoreFilePath(), HistoryStoreFilePath()}) {
    SCOPED_TRACE(store);
    EXPECT_TRUE(g_file_test(store.c_str(), G_FILE_TEST_IS_REGULAR));
    for (const char* journal : {"-wal", "-shm"}) {
      EXPECT_FALSE(g_file_test((store + journal).c_str(), G_FILE_TEST_EXISTS)) << journal;
    }
  }
  // With no journal beside it, the settings file itself holds what the program wrote: the
  // Library it opened at the head of the recent list, and the state it saved as it closed.
  SetRegistryKey("Corvanta");
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), library);
  std::uint32_t type = 0;
  std::string state;
  std::uint32_t length = 1u << 20;
  EXPECT_TRUE(
      RegReadValue(HKEY_CURRENT_USER, kOptionsKeyPath, kDesktopValueName, &type, &state, &length));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_FALSE(state.empty());
  CloseSettingsStore();
}

}  // namespace
