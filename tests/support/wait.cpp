#include "support/wait.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/web_browser.h"

namespace brenvo_test {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) {
      return done();
    }
    // A short timeout source keeps the blocking iteration from sleeping past the deadline.
    GSource* tick = g_timeout_source_new(10);
    g_source_set_callback(
        tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  return true;
}

bool OpenUntilShown(const std::function<void()>& open, const std::function<bool()>& shown,
                    std::chrono::milliseconds deadline) {
  // A popup that gets its grab is shown at once; one that does not is never shown, so a second
  // is not a wait for it but the pause a user makes before trying again.
  constexpr std::chrono::milliseconds kRetry = std::chrono::seconds(1);
  const auto end = std::chrono::steady_clock::now() + deadline;
  do {
    open();
    if (WaitUntil(shown, kRetry)) return true;
  } while (std::chrono::steady_clock::now() < end);
  return shown();
}

void DrainEvents() {
  while (g_main_context_pending(nullptr)) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

bool WaitForIdle(std::chrono::milliseconds deadline) {
  // The loop dispatches a source only when none of a higher priority is ready, and an idle call
  // is ready as long as it is there: this one runs once every idle call of the default idle
  // priority, and every one those calls added in turn, has run.
  bool ran = false;
  const guint witness = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &ran, nullptr);
  const bool passed = WaitUntil([&] { return ran; }, deadline);
  if (!passed) g_source_remove(witness);
  return passed;
}

bool WaitForTimerTicks(std::chrono::milliseconds period, int ticks) {
  int fired = 0;
  // The same priority as the program's timers, so that both are dispatched in the same turns.
  const guint witness = g_timeout_add(
      static_cast<guint>(period.count()),
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &fired);
  const bool passed = WaitUntil([&] { return fired >= ticks; });
  g_source_remove(witness);
  return passed;
}

sigc::connection CallWhenReady(std::function<bool()> ready, std::function<void()> act,
                               std::string what, std::chrono::milliseconds deadline,
                               std::function<void()> give_up) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // Below the toolkit's layout and drawing, so that on a busy machine, where every check comes
  // late and is due at once, the checks never hold back the painting they may be waiting for.
  return Glib::signal_timeout().connect(
      [ready = std::move(ready), act = std::move(act), what = std::move(what), end,
       give_up = std::move(give_up)] {
        if (ready()) {
          act();
          return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
          ADD_FAILURE() << what;
          if (give_up) give_up();
          return false;
        }
        return true;
      },
      10, G_PRIORITY_DEFAULT_IDLE);
}

bool WaitForPageFrame(WebBrowser& browser) {
  // Two animation frames: the first one's callbacks run before it is drawn, the second one's
  // after it has been.
  auto rendered = std::make_shared<bool>(false);
  browser.CallFunction(
      "if (document.visibilityState !== 'visible') return 1;"
      "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))));",
      {}, [rendered](bool, const std::string&) { *rendered = true; });
  const bool done = WaitUntil([&] { return *rendered; });
  DrainEvents();
  return done;
}

std::string EvaluateScript(WebBrowser& browser, const std::string& script) {
  // The answer is shared with the callback, which may come after this call has given up.
  auto answer = std::make_shared<std::pair<bool, std::string>>(false, "");
  browser.RunScript(script, [answer](bool, const std::string& result) {
    *answer = {true, result};
  });
  EXPECT_TRUE(WaitUntil([&] { return answer->first; })) << "the page answers " << script;
  return answer->second;
}

}  // namespace brenvo_test
