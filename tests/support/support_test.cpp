// Checks of the test support itself: a broken wait helper or server would make every GUI test
// meaningless.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <string>

#include "support/loopback_server.h"
#include "support/wait.h"

namespace {

// The test main's ProfileListener gives each test a TestProfile before the test body runs. The
// "brenvo-test-" check separates the test's folder from the process's own folder, made from
// "brenvo-tests-XXXXXX", which lacks that substring.
TEST(TestProfile, EachTestHasPrivateXdgFolders) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_NE(std::string(config).find("brenvo-test-"), std::string::npos);
  EXPECT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
  EXPECT_NE(std::getenv("XDG_CACHE_HOME"), nullptr);
}

TEST(WaitUntil, ReturnsFalseAtTheDeadlineAndTrueOnceDone) {
  // A predicate that never holds must give false once the 30 ms deadline passes, rather than hang.
  EXPECT_FALSE(brenvo_test::WaitUntil([] { return false; }, std::chrono::milliseconds(30)));
  bool fired = false;
  // The flag is set only by a main-loop timeout after 20 ms, so this passes only if WaitUntil runs
  // the default GLib context while it polls.
  g_timeout_add(
      20,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &fired);
  EXPECT_TRUE(brenvo_test::WaitUntil([&] { return fired; }));
}

TEST(WaitForTimerTicks, AnEarlierTimerOfTheSamePeriodHasFiredAsOften) {
  int earlier = 0;
  // Both timers have a 10 ms period and this one was added first. By the time WaitForTimerTicks
  // has seen three of its own ticks, this one has fired at least three times.
  const guint source = g_timeout_add(
      10,
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &earlier);
  ASSERT_TRUE(brenvo_test::WaitForTimerTicks(std::chrono::milliseconds(10), 3));
  EXPECT_GE(earlier, 3);
  // The source would otherwise stay registered and keep writing through a pointer to `earlier`
  // after the test returns.
  g_source_remove(source);
}

TEST(CallWhenReady, ActsOnceWhenReadyAndFailsTheTestAtTheDeadline) {
  int checks = 0, acts = 0;
  // The check succeeds on its third call, so the action is expected to run exactly once.
  brenvo_test::CallWhenReady([&] { return ++checks >= 3; }, [&] { ++acts; }, "never ready");
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return acts > 0; }));
  // Three more ticks give CallWhenReady time to check or act again; counts still at 3 and 1 show
  // it stopped after acting.
  ASSERT_TRUE(brenvo_test::WaitForTimerTicks(std::chrono::milliseconds(10), 3));
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(acts, 1);

  // The check that finds the deadline passed reports the failure.
  std::chrono::steady_clock::time_point last_check{}, end{};
  // EXPECT_NONFATAL_FAILURE requires exactly one nonfatal failure inside the block, and its
  // message must contain the given text.
  EXPECT_NONFATAL_FAILURE(
      {
        brenvo_test::CallWhenReady(
            [&] {
              last_check = std::chrono::steady_clock::now();
              return false;
            },
            [] {}, "the thing never came", std::chrono::milliseconds(30));
        end = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        EXPECT_TRUE(brenvo_test::WaitUntil([&] { return last_check >= end; }));
      },
      "the thing never came");
}

TEST(LoopbackServer, ServesPagesAndAnswers404ForOthers) {
  brenvo_test::LoopbackServer server;
  server.AddPage("/a.html", "<p>hello</p>");
  ASSERT_EQ(server.Url("/a.html").rfind("http://127.0.0.1:", 0), 0u);

  SoupSession* session = soup_session_new();
  struct Result {
    bool done = false;
    guint status = 0;
    std::string body;
  };
  // ASSERT_TRUE inside this void lambda returns only from the lambda, so a timed-out fetch leaves
  // status 0 and the test carries on. The status is read from the message after the wait, since
  // the callback does not see the message.
  auto fetch = [&](const std::string& url, Result& result) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    soup_session_send_and_read_async(
        session, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* async_result, gpointer data) {
          auto* r = static_cast<Result*>(data);
          GBytes* bytes =
              soup_session_send_and_read_finish(SOUP_SESSION(source), async_result, nullptr);
          // A transport error yields null bytes and leaves the body empty, but done is still set
          // so the wait ends.
          if (bytes) {
            gsize size = 0;
            const char* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            r->body.assign(raw, size);
            g_bytes_unref(bytes);
          }
          r->done = true;
        },
        &result);
    ASSERT_TRUE(brenvo_test::WaitUntil([&] { return result.done; }));
    result.status = soup_message_get_status(message);
    g_object_unref(message);
  };
  Result page;
  fetch(server.Url("/a.html"), page);
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.body, "<p>hello</p>");
  Result missing;
  fetch(server.Url("/missing"), missing);
  EXPECT_EQ(missing.status, 404u);
  // Only one request named "/a.html"; the second request went to "/missing".
  EXPECT_EQ(server.HitCount("/a.html"), 1);
  g_object_unref(session);
}

}  // namespace
