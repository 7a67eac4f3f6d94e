/*
 * Puts a time limit on each test of a gtest process through an event listener that watches the
 * clock from a thread of its own. InstallTestTimeLimit reads the limits from the environment and
 * appends the listener. OnTestStart records the test's name and deadline under the mutex and wakes
 * the watcher, and OnTestEnd clears the name. The watcher sleeps on the condition variable until
 * the deadline and ends the process when the same test still runs. The destructor sets stopping_,
 * wakes the watcher and joins it.
 */
#include "support/test_time_limit.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace brenvo_test {
namespace {

// Accepts only a whole, positive number: "30" gives 30, while "30s", "0", "-5" and "" give
// nothing; stoi throws on text without digits or out of the range of int.
std::optional<int> ReadSeconds(const std::string& text) {
  try {
    std::size_t used = 0;
    const int seconds = std::stoi(text, &used);
    if (used == text.size() && seconds > 0) return seconds;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Watches the test that runs from a thread of its own: a hung test holds the main thread, so no
// timer of the main loop could end it.
class TimeLimitListener : public ::testing::EmptyTestEventListener {
 public:
  TimeLimitListener(int seconds, std::map<std::string, int> long_limits)
      : seconds_(seconds), long_limits_(std::move(long_limits)), watcher_([this] { Watch(); }) {}
  ~TimeLimitListener() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }
  TimeLimitListener(const TimeLimitListener&) = delete;
  TimeLimitListener& operator=(const TimeLimitListener&) = delete;

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    const auto found = long_limits_.find(name);
    // Only an exact "Suite.Test" entry gives a test its longer limit; every other test gets
    // seconds_.
    const int seconds = found != long_limits_.end() ? found->second : seconds_;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = std::move(name);
      limit_ = seconds;
      deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    }
    changed_.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_.clear();
    }
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      if (running_.empty()) {
        changed_.wait(lock);
        continue;
      }
      // Copied because the wait below releases the lock, and OnTestStart may replace both
      // meanwhile.
      const std::string watched = running_;
      const auto deadline = deadline_;
      // After a timeout, the name and the deadline are checked again, so that a test that has
      // ended, or a next test that has started, is not blamed. A spurious wake-up just loops and
      // waits again.
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && !stopping_ &&
          running_ == watched && std::chrono::steady_clock::now() >= deadline_) {
        // The process ends here, with the name of the hung test as its last words; the main
        // thread is stuck and cannot say it.
        std::fprintf(stderr, "\n[  HUNG    ] %s ran past its limit of %d s and was ended\n",
                     watched.c_str(), limit_);
        std::fflush(stderr);
        std::fflush(stdout);
        // _Exit runs no destructors or atexit handlers, which could block on the stuck main
        // thread; this is why both streams are flushed first.
        std::_Exit(EXIT_FAILURE);
      }
    }
  }

  const int seconds_;
  const std::map<std::string, int> long_limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;
  int limit_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  bool stopping_ = false;
  std::thread watcher_;  // last: it starts once everything it reads is made
};

}  // namespace

void InstallTestTimeLimit(::testing::TestEventListeners& listeners) {
  const char* limit = std::getenv("BRENVO_TEST_TIME_LIMIT");
  const std::optional<int> seconds = limit ? ReadSeconds(limit) : std::nullopt;
  if (!seconds) return;
  std::map<std::string, int> long_limits;
  const char* longer = std::getenv("BRENVO_TEST_LONG_LIMITS");
  std::istringstream entries(longer ? longer : "");
  // "A.B=600,junk,C.D=x" gives {A.B: 600}. Entries without '=', or with a bad number, are skipped,
  // and a repeated name keeps its last value.
  for (std::string entry; std::getline(entries, entry, ',');) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    if (const std::optional<int> value = ReadSeconds(entry.substr(equals + 1)))
      long_limits[entry.substr(0, equals)] = *value;
  }
  listeners.Append(new TimeLimitListener(*seconds, std::move(long_limits)));
}

}  // namespace brenvo_test
