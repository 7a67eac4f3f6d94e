#include "shell/progress_monitor.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/main_loop.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

class ProgressMonitor : public ::testing::Test {
 protected:
  void SetUp() override { Gtk::Main::init_gtkmm_internals(); }
  void TearDown() override {
    DestroySplash();
    brenvo_test::DrainEvents();
  }
};

// Posts `n` calls that count themselves, as waiting messages.
struct WaitingCalls {
  int ran = 0;
  explicit WaitingCalls(int n) {
    for (int i = 0; i < n; ++i) PostCall([this] { ++ran; });
  }
  // Lets the calls that the test left waiting run, so that none runs in the next test.
  ~WaitingCalls() {
    EXPECT_TRUE(brenvo_test::WaitUntil([] { return PendingPostedCalls() == 0; }))
        << PendingPostedCalls() << " posted calls never ran";
  }
};

struct PumpCase {
  const char* name;
  std::function<void(CQV_ProgressMonitorDlg&)> call;
  int expectedRuns;  // of 200 waiting calls
};

TEST_F(ProgressMonitor, EveryChangeLetsWaitingMessagesThroughWhileAnOwnerIsSet) {
  const PumpCase cases[] = {
      {"status", [](auto& m) { m.SetStatusText("Reading"); }, 51},
      {"detail", [](auto& m) { m.SetDetailText("x"); }, 51},
      {"title", [](auto& m) { m.SetTitleText("Loading"); }, 51},
      {"range", [](auto& m) { m.SetRange(0, 10); }, 51},
      {"position", [](auto& m) { m.SetPos(3); }, 51},
      {"same position", [](auto& m) { m.SetPos(0); }, 51},
      {"reset (empties the detail line, then pumps again)", [](auto& m) { m.ResetBar(true); }, 102},
      {"count format (shows nothing)", [](auto& m) { m.SetCountFormat("%d", 5); }, 0},
      {"cancel flag", [](auto& m) { m.IsCancelled(true); }, 0},
  };
  for (bool owned : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (owned ? " with owner" : " without owner"));
      CQV_ProgressMonitorDlg monitor(nullptr);
      int marker = 0;
      monitor.SetOwner(owned ? static_cast<void*>(&marker) : nullptr);
      brenvo_test::DrainEvents();  // Only the posted calls are waiting now.
      WaitingCalls waiting(200);
      c.call(monitor);
      EXPECT_EQ(waiting.ran, owned ? c.expectedRuns : 0);
    }
  }
}

// Reporting the position lets waiting messages through at most once a millisecond, also when the
// position has not changed: a reader that reports every record of a large file stays fast. The
// calls run are counted against the time the reports took, so that a busy machine, which makes
// the reports slower, allows more of them and never fails the test.
TEST_F(ProgressMonitor, ThePositionLetsMessagesThroughAtMostOnceAMillisecond) {
  CQV_ProgressMonitorDlg monitor(nullptr);
  int marker = 0;
  monitor.SetOwner(&marker);
  monitor.SetRange(0, 10);
  monitor.SetPos(5);
  brenvo_test::DrainEvents();
  // The millisecond since the last report's messages has passed: the first report below lets
  // messages through.
  g_usleep(2000);
  WaitingCalls waiting(100'000);
  const gint64 start = g_get_monotonic_time();
  for (int i = 0; i < 10'000; ++i) EXPECT_FALSE(monitor.SetPos(5));
  const gint64 elapsed_ms = (g_get_monotonic_time() - start) / 1000;
  EXPECT_GE(waiting.ran, 1) << "the first report lets messages through";
  EXPECT_LE(waiting.ran, 51 * (elapsed_ms + 2)) << "in " << elapsed_ms << " ms";
}

struct CountStep {
  int pos;
  bool changed;
  const char* detail;
};

TEST_F(ProgressMonitor, CountLineAtMultiplesOfTheStep) {
  CQV_ProgressMonitorDlg monitor(nullptr);
  monitor.SetOwner(nullptr);
  monitor.SetRange(0, 100);
  monitor.SetCountFormat("", 10);  // "%d" when empty
  const CountStep steps[] = {
      {0, false, ""},  // Already there after SetRange: no "0".
      {5, true, ""},     {10, true, "10"}, {15, true, "10"},
      {15, false, "10"}, {20, true, "20"}, {0, true, "0"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.pos);
    EXPECT_EQ(monitor.SetPos(s.pos), s.changed);
    EXPECT_EQ(monitor.GetPos(), s.pos);
    EXPECT_EQ(monitor.GetDetailText(), s.detail);
  }

  // The format is text with one number filled in; anything else in it stays as written.
  monitor.SetCountFormat("Cabinets: %d of 100%% (%s)", 7);
  monitor.SetPos(14);
  EXPECT_EQ(monitor.GetDetailText(), "Cabinets: 14 of 100% (%s)");

  monitor.SetCountFormat("%d", 0);  // Step 0: no count line.
  monitor.SetDetailText("kept");
  monitor.SetPos(30);
  EXPECT_EQ(monitor.GetDetailText(), "kept");
}

TEST_F(ProgressMonitor, RangeResetAndCancelState) {
  CQV_ProgressMonitorDlg monitor(nullptr);
  monitor.SetOwner(nullptr);
  monitor.SetRange(5, 50);
  EXPECT_EQ(monitor.GetPos(), 5);
  EXPECT_EQ(monitor.GetRangeMax(), 50);
  monitor.SetPos(30);
  monitor.SetDetailText("Cabinet 3");
  monitor.ResetBar(true);
  EXPECT_EQ(monitor.GetPos(), 5);
  EXPECT_EQ(monitor.GetDetailText(), "");
  EXPECT_TRUE(monitor.IsBarShown());
  monitor.ResetBar(false);
  EXPECT_FALSE(monitor.IsBarShown());

  EXPECT_EQ(monitor.GetLoadCancelPrompt(), "Cancel \"Load Library\"?");
  EXPECT_EQ(monitor.GetSaveCancelPrompt(), "Cancel \"Save Library\"?");
  EXPECT_FALSE(monitor.IsCancelled(false));
  monitor.Cancel();
  EXPECT_TRUE(monitor.IsCancelled(false));
  EXPECT_TRUE(monitor.IsCancelled(true));  // Reads and clears.
  EXPECT_FALSE(monitor.IsCancelled(false));
  monitor.OnCancel();
  EXPECT_TRUE(monitor.IsCancelled(true));

  monitor.SetTitleText(44045u);  // An id is loaded.
  EXPECT_EQ(monitor.GetTitleText(), "Cancel \"Load Library\"?");
}

// The monitor belongs to whoever made it: destroying its window, or the splash window that
// hosts it, leaves the object to its owner, and the owner's delete takes it out of its host.
TEST_F(ProgressMonitor, ItsWindowGoesWhileTheOwnerKeepsIt) {
  BRENVO_REQUIRE_DISPLAY();
  auto monitor = std::make_unique<CQV_ProgressMonitorDlg>(nullptr);
  ASSERT_TRUE(monitor->Create(nullptr));
  EXPECT_FALSE(monitor->Create(nullptr));
  monitor->DestroyWindow();
  EXPECT_FALSE(monitor->IsWindowCreated());
  ASSERT_TRUE(monitor->Create(nullptr));  // A window again, for the same monitor.

  CreateSplash(nullptr, false);
  ASSERT_NE(TheSplash, nullptr);
  TheSplash->HostChild(*monitor);
  DestroySplash();
  EXPECT_FALSE(monitor->IsWindowCreated());
  EXPECT_EQ(monitor->get_parent(), nullptr);
  monitor->SetTitleText("Still here");
  EXPECT_EQ(monitor->GetTitleText(), "Still here");

  ASSERT_TRUE(monitor->Create(nullptr));
  CreateSplash(nullptr, false);
  ASSERT_NE(TheSplash, nullptr);
  TheSplash->HostChild(*monitor);
  monitor.reset();
  EXPECT_EQ(TheSplash->GetHostedChild(), nullptr);
}

// Queues the pointer's entry, a press and a release for `button`.
void Click(Gtk::Button& button) {
  for (GdkEventType type : {GDK_ENTER_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
    brenvo_test::PutButtonEvent(button, type);
}

// While a long operation holds the main window's input guard, the monitor's pumping keeps the
// Cancel button working but brings no click to the main window.
TEST_F(ProgressMonitor, PumpingKeepsCancelAliveButNotTheGuardedMainWindow) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window main;
  main.set_default_size(700, 500);
  main.move(0, 0);
  Gtk::Button command("Close Library");
  command.set_halign(Gtk::ALIGN_START);
  command.set_valign(Gtk::ALIGN_START);
  int commands = 0;
  command.signal_clicked().connect([&] { ++commands; });
  main.add(command);
  main.show_all();
  ASSERT_TRUE(WaitUntil([&] { return main.get_mapped() && command.get_mapped(); }));

  CQV_ProgressMonitorDlg monitor(&main);
  ASSERT_TRUE(monitor.Create(&main));
  monitor.EnableCancel(true);
  monitor.SetRange(0, 1'000'000);
  monitor.ResetBar(true);
  monitor.Show(true);
  ASSERT_TRUE(WaitUntil([&] { return monitor.CancelButton().get_mapped(); }));
  brenvo_test::DrainEvents();

  {
    InputGuard guard(main);
    Click(command);
    Click(monitor.CancelButton());
    // The operation: only the monitor's own pumping lets events through.
    const auto deadline = std::chrono::steady_clock::now() + brenvo_test::kWaitDeadline;
    int pos = 0;
    while (!monitor.IsCancelled(false) && std::chrono::steady_clock::now() < deadline)
      monitor.SetPos(++pos);
    EXPECT_TRUE(monitor.IsCancelled(true));
    // Whatever else is waiting is let through while the guard still holds.
    for (int i = 0; i < 20; ++i) monitor.SetPos(++pos);
    EXPECT_EQ(commands, 0);
  }
  // The same click reaches the main window once the guard is gone, so it was the guard that
  // kept it out.
  Click(command);
  EXPECT_TRUE(WaitUntil([&] { return commands == 1; }));
}

TEST_F(ProgressMonitor, ScreenCatchesUpWithoutAnUpdatePerCall) {
  BRENVO_REQUIRE_DISPLAY();
  CQV_ProgressMonitorDlg monitor(nullptr);
  ASSERT_TRUE(monitor.Create(nullptr));
  monitor.SetRange(0, 100'000);
  monitor.ResetBar(true);
  monitor.Show(true);
  int updates = 0;
  monitor.Bar().property_fraction().signal_changed().connect([&] { ++updates; });
  const gint64 start = g_get_monotonic_time();
  for (int i = 1; i <= 100'000; ++i) monitor.SetPos(i);
  const gint64 elapsed = g_get_monotonic_time() - start;
  EXPECT_LE(updates, elapsed / CQV_ProgressMonitorDlg::kRedrawIntervalUs + 2);
  // The last position still reaches the screen.
  EXPECT_TRUE(WaitUntil([&] { return monitor.Bar().get_fraction() == 1.0; }));
}

}  // namespace
