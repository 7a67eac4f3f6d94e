#include "support/own_process.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "support/wait.h"

namespace brenvo_test {

namespace {

// The variable that tells a test program which part it runs.
constexpr const char* kPartVariable = "BRENVO_TEST_OWN_PROCESS";

// A part starts the program and waits for it as a whole test does; it has a few of the
// deadlines of one wait to do so.
constexpr std::chrono::milliseconds kPartDeadline = 8 * kWaitDeadline;

struct Answer {
  bool done = false;
  bool abandoned = false;
  std::string output;
};

}  // namespace

std::string OwnProcessPart() {
  const char* part = std::getenv(kPartVariable);
  return part ? part : "";
}

void RunPartInItsOwnProcess(const std::string& part) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  ASSERT_NE(test, nullptr);
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  ASSERT_NE(self, nullptr);
  const std::string program = self;
  g_free(self);

  GSubprocessLauncher* launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE));
  g_subprocess_launcher_setenv(launcher, kPartVariable, part.c_str(), TRUE);
  // The part runs the one test, whatever share of the suite this process was given, and writes
  // no report of its own over this process's.
  for (const char* variable : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE",
                               "GTEST_FILTER", "GTEST_OUTPUT", "XML_OUTPUT_FILE"}) {
    g_subprocess_launcher_unsetenv(launcher, variable);
  }
  const std::string filter = "--gtest_filter=" + name;
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawn(launcher, &error, program.c_str(),
                                                     filter.c_str(), nullptr);
  g_object_unref(launcher);
  if (!process) {
    ADD_FAILURE() << "cannot start " << program << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return;
  }
  // The answer outlives this call when the part cannot be waited for: its callback then frees it.
  auto* answer = new Answer;
  GCancellable* cancellable = g_cancellable_new();
  g_subprocess_communicate_utf8_async(
      process, nullptr, cancellable,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        gchar* out = nullptr;
        if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr,
                                                 nullptr)) {
          answer->output = out ? out : "";
        }
        g_free(out);
        answer->done = true;
        if (answer->abandoned) delete answer;
      },
      answer);
  const bool ended = WaitUntil([&] { return answer->done; }, kPartDeadline);
  if (!ended) {
    // The part hangs: it is ended, and what it wrote is no longer waited for.
    g_subprocess_force_exit(process);
    g_cancellable_cancel(cancellable);
    const bool given_up = WaitUntil([&] { return answer->done; });
    EXPECT_TRUE(given_up) << "the wait for part \"" << part << "\" was not given up";
  }
  g_object_unref(cancellable);
  const std::string output = answer->output;
  if (answer->done) {
    delete answer;
  } else {
    answer->abandoned = true;
  }
  const bool passed = ended && g_subprocess_get_if_exited(process) &&
                      g_subprocess_get_exit_status(process) == 0 &&
                      output.find("[       OK ] " + name) != std::string::npos;
  g_object_unref(process);
  EXPECT_TRUE(passed) << "part \"" << part << "\" of " << name
                      << (ended ? " failed" : " did not end in time") << ":\n"
                      << output;
}

}  // namespace brenvo_test
