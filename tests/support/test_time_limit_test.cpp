// The time limit that a shard of a suite puts on each of its tests: the suite's own program is
// run again on a test made to outlast it.
#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Not run with the suite: the test below runs them in a process of their own. One runs far past
// any limit a check here sets; the other a little past its suite's limit but within its own.
TEST(TimeLimitSubject, DISABLED_Hangs) { std::this_thread::sleep_for(std::chrono::minutes(1)); }
TEST(TimeLimitSubject, DISABLED_TakesLongerThanMost) {
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

struct SubjectRun {
  int status = -1;
  std::string errors;
};

SubjectRun RunSubject(const std::string& test, const std::string& limit, const std::string& longer) {
  SubjectRun run;
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  EXPECT_NE(self, nullptr);
  if (!self) return run;
  const std::string filter = "--gtest_filter=TimeLimitSubject." + test;
  gchar* argv[] = {self, const_cast<gchar*>(filter.c_str()),
                   const_cast<gchar*>("--gtest_also_run_disabled_tests"), nullptr};
  gchar** environment = g_get_environ();
  environment = g_environ_setenv(environment, "BRENVO_TEST_TIME_LIMIT", limit.c_str(), TRUE);
  environment = g_environ_setenv(environment, "BRENVO_TEST_LONG_LIMITS", longer.c_str(), TRUE);
  gchar* errors = nullptr;
  gint wait_status = 0;
  GError* error = nullptr;
  if (g_spawn_sync(nullptr, argv, environment, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                   nullptr, &errors, &wait_status, &error)) {
    run.status = g_spawn_check_wait_status(wait_status, nullptr) ? 0 : 1;
    run.errors = errors ? errors : "";
  } else {
    ADD_FAILURE() << "the test program did not start: " << error->message;
    g_error_free(error);
  }
  g_free(errors);
  g_strfreev(environment);
  g_free(self);
  return run;
}

TEST(TestTimeLimit, AHungTestEndsItsProcessAndNamesItselfUnlessItsOwnLimitIsLonger) {
  struct Case {
    const char* test;
    const char* limit;
    const char* longer;
    bool ended;
  };
  const Case cases[] = {
      {"DISABLED_Hangs", "1", "", true},
      // Another test's longer limit is not this one's.
      {"DISABLED_Hangs", "1", "TimeLimitSubject.DISABLED_TakesLongerThanMost=600", true},
      {"DISABLED_TakesLongerThanMost", "1", "TimeLimitSubject.DISABLED_TakesLongerThanMost=600",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.test) + " with the limits " + c.limit + " [" + c.longer + "]");
    const SubjectRun run = RunSubject(c.test, c.limit, c.longer);
    const std::string named =
        std::string("[  HUNG    ] TimeLimitSubject.") + c.test + " ran past its limit of 1 s";
    EXPECT_EQ(run.status != 0, c.ended) << run.errors;
    EXPECT_EQ(run.errors.find(named) != std::string::npos, c.ended) << run.errors;
  }
}

}  // namespace
