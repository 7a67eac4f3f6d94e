#include "platform/main_loop.h"

#include <gtest/gtest.h>
#include <gtkmm/accelgroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/window_helpers.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::DrainEvents;
using brenvo_test::NewFocusEvent;
using brenvo_test::WaitUntil;

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    DrainEvents();
  }
  void TearDown() override {
    ConsumeQuitRequest();
    DrainEvents();
    SetInputPreFilter(nullptr);
  }

  // Posts `n` calls that count themselves in `ran`.
  static void PostCounted(int n, int& ran) {
    for (int i = 0; i < n; ++i) {
      PostCall([&ran] { ++ran; });
    }
  }
};

// Runs the loop until the program's 10 ms timers, had they still been running, would have
// fired several times over.
void RunPastTimers() {
  ASSERT_TRUE(brenvo_test::WaitForTimerTicks(std::chrono::milliseconds(10), 5));
}

TEST_F(MainLoopTest, PumpLetsAtMostCountPlusOneWaitingMessagesThrough) {
  struct Case {
    int count;
    int waiting;
    int expected;
  };
  const Case cases[] = {
      {0, 3, 1},      // Count 0 still lets the waiting message through.
      {50, 100, 51},  // The start-up and progress pumps.
      {5, 2, 2},      // Fewer waiting than allowed: all of them, then it stops.
      {-3, 4, 1},     // A negative count is taken as 0.
      {10, 0, 0},     // Nothing waiting: returns at once.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << ", waiting " << c.waiting);
    DrainEvents();
    int ran = 0;
    PostCounted(c.waiting, ran);
    PumpPendingMessages(c.count);
    EXPECT_EQ(ran, c.expected);
    EXPECT_EQ(PendingPostedCalls(), static_cast<std::size_t>(c.waiting - c.expected));
    DrainEvents();
    EXPECT_EQ(ran, c.waiting);
  }
}

TEST_F(MainLoopTest, PumpNeverTakesAPendingQuit) {
  int ran = 0;
  RequestQuit(5);
  PostCounted(3, ran);
  PumpPendingMessages(50);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(IsQuitRequested());

  // A quit requested by one of the messages stops the pump after that message.
  ConsumeQuitRequest();
  DrainEvents();
  ran = 0;
  PostCall([&ran] { ++ran; });
  PostCall([&ran] {
    ++ran;
    RequestQuit(9);
  });
  PostCounted(3, ran);
  PumpPendingMessages(50);
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_EQ(ConsumeQuitRequest(), 9);
  EXPECT_FALSE(IsQuitRequested());
  DrainEvents();  // The rest run now, while what they count still exists.
  EXPECT_EQ(ran, 5);
}

TEST_F(MainLoopTest, RunApplicationEndsOnQuitAndAlwaysRunsExit) {
  struct Case {
    bool init_succeeds;
    bool loop_call_expected;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.init_succeeds ? "init succeeds" : "init fails");
    bool loop_call_ran = false;
    bool nested_pump_ran_next = false;
    int exits = 0;
    const int result = RunApplication(
        [&] {
          PostCall([&] {
            loop_call_ran = true;
            RequestQuit(3);
            // A pump inside the quitting call neither runs the next message nor eats the quit.
            PumpPendingMessages(10);
          });
          PostCall([&] { nested_pump_ran_next = true; });
          return c.init_succeeds;
        },
        [&] {
          ++exits;
          EXPECT_FALSE(IsQuitRequested());  // The loop's end took the request.
          return 42;
        });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(loop_call_ran, c.loop_call_expected);
    EXPECT_FALSE(nested_pump_ran_next);
    DrainEvents();
    ConsumeQuitRequest();
  }
}

TEST_F(MainLoopTest, PostedCallsRunInOrderAndDieWithTheirOwner) {
  std::vector<int> order;
  auto owner = std::make_unique<Lifeline>();
  PostCall([&] { order.push_back(1); });
  PostCall(*owner, [&] { order.push_back(2); });
  PostCall([&] { order.push_back(3); });
  owner.reset();
  DrainEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(MainLoopTest, TimersTickUntilKilledOrTheirOwnerGoes) {
  struct Owner {
    int ticks = 0;
    TimerSet timers;
  };
  auto owner = std::make_unique<Owner>();
  Owner* raw = owner.get();
  owner->timers.Set(7, 15, [raw](unsigned id) {
    EXPECT_EQ(id, 7u);
    ++raw->ticks;
  });
  ASSERT_TRUE(WaitUntil([&] { return raw->ticks >= 3; }));
  EXPECT_TRUE(owner->timers.IsSet(7));

  // A one-shot timer kills itself in its callback; a replaced timer's old callback never runs.
  int one_shot = 0;
  int replaced = 0;
  int replacement = 0;
  owner->timers.Set(8, 10, [&, raw](unsigned id) {
    ++one_shot;
    raw->timers.Kill(id);
  });
  owner->timers.Set(9, 10, [&](unsigned) { ++replaced; });
  owner->timers.Set(9, 10, [&](unsigned) { ++replacement; });
  ASSERT_TRUE(WaitUntil([&] { return replacement >= 3; }));
  EXPECT_EQ(one_shot, 1);
  EXPECT_FALSE(owner->timers.IsSet(8));
  EXPECT_EQ(replaced, 0);

  // The owner goes: nothing of it ticks any more.
  const int replacement_before = replacement;
  owner.reset();
  RunPastTimers();
  EXPECT_EQ(replacement, replacement_before);
}

TEST_F(MainLoopTest, AnOwnerMayBeDestroyedByItsOwnTimer) {
  struct Owner {
    TimerSet timers;
  };
  auto* owner = new Owner;
  bool fired = false;
  owner->timers.Set(1, 10, [&](unsigned) {
    fired = true;
    delete owner;  // The set goes while its callback runs.
  });
  ASSERT_TRUE(WaitUntil([&] { return fired; }));
  RunPastTimers();
}

TEST_F(MainLoopTest, WorkerCallsRunOnTheUiThreadLaterAndOnlyForLivingReceivers) {
  const std::thread::id ui_thread = std::this_thread::get_id();
  auto receiver = std::make_unique<Lifeline>();
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  bool dropped_ran = false;
  std::weak_ptr<const void> watch = receiver->Watch();
  auto gone = std::make_unique<Lifeline>();
  std::weak_ptr<const void> gone_watch = gone->Watch();

  std::thread worker([&] {
    InvokeOnUiThread(watch, [&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
    InvokeOnUiThread(gone_watch, [&] { dropped_ran = true; });
  });
  worker.join();
  // The user-interface thread was not iterating while the worker called: nothing may have run
  // on the worker in the meantime.
  EXPECT_FALSE(ran);
  gone.reset();
  ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
  EXPECT_EQ(ran_on, ui_thread);
  DrainEvents();
  EXPECT_FALSE(dropped_ran);
}

// ---------------------------------------------------------------------------------------------
// Input

void SendKey(GtkWidget* widget, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  brenvo_test::PutKeyPress(gtk_widget_get_window(widget), keyval, state);
}

void SendDelete(GtkWidget* widget) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->any.send_event = TRUE;
  gdk_event_put(event);
  gdk_event_free(event);
}

// A shown window that counts the key presses and close requests it gets.
struct CountingWindow {
  explicit CountingWindow(Gtk::Window* window) : window(window) {
    window->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          keys.push_back(event->keyval);
          return true;
        },
        false);
    window->signal_delete_event().connect(
        [this](GdkEventAny*) {
          ++closes;
          return true;  // Stays open.
        },
        false);
    window->set_default_size(200, 100);
    window->show();
    EXPECT_TRUE(WaitUntil([window] { return window->get_mapped(); })) << "the window never showed";
  }
  Gtk::Window* window;
  std::vector<guint> keys;
  int closes = 0;
};

TEST_F(MainLoopTest, InputGuardDropsInputToItsWindowButNotToADialogOpenedUnderIt) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window main_window;
  CountingWindow main_counter(&main_window);
  {
    InputGuard guard(main_window);
    EXPECT_TRUE(InputGuard::IsGuarded(GTK_WIDGET(main_window.gobj())));
    SendKey(GTK_WIDGET(main_window.gobj()), GDK_KEY_a);
    SendDelete(GTK_WIDGET(main_window.gobj()));

    Gtk::Dialog dialog("Under the guard", main_window, true);
    CountingWindow dialog_counter(&dialog);
    SendKey(GTK_WIDGET(dialog.gobj()), GDK_KEY_b);
    ASSERT_TRUE(WaitUntil([&] { return !dialog_counter.keys.empty(); }));
    EXPECT_EQ(dialog_counter.keys, std::vector<guint>{GDK_KEY_b});
    DrainEvents();
    EXPECT_TRUE(main_counter.keys.empty());
    EXPECT_EQ(main_counter.closes, 0);
  }
  EXPECT_FALSE(InputGuard::IsGuarded(GTK_WIDGET(main_window.gobj())));
  SendKey(GTK_WIDGET(main_window.gobj()), GDK_KEY_c);
  SendDelete(GTK_WIDGET(main_window.gobj()));
  ASSERT_TRUE(WaitUntil([&] { return !main_counter.keys.empty() && main_counter.closes == 1; }));
  EXPECT_EQ(main_counter.keys, std::vector<guint>{GDK_KEY_c});
}

TEST_F(MainLoopTest, PreFilterSeesKeysFirstAndMayTakeThem) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window window;
  CountingWindow counter(&window);
  std::vector<guint> filtered;
  SetInputPreFilter([&](GdkEvent* event) {
    if (event->type != GDK_KEY_PRESS) {
      return false;
    }
    filtered.push_back(event->key.keyval);
    return event->key.keyval == GDK_KEY_x;  // Takes x, lets everything else through.
  });
  SendKey(GTK_WIDGET(window.gobj()), GDK_KEY_x);
  SendKey(GTK_WIDGET(window.gobj()), GDK_KEY_y);
  ASSERT_TRUE(WaitUntil([&] { return !counter.keys.empty(); }));
  EXPECT_EQ(filtered, (std::vector<guint>{GDK_KEY_x, GDK_KEY_y}));
  EXPECT_EQ(counter.keys, std::vector<guint>{GDK_KEY_y});

  // Input that a guard drops never reaches the filter either.
  filtered.clear();
  {
    InputGuard guard(window);
    SendKey(GTK_WIDGET(window.gobj()), GDK_KEY_z);
    DrainEvents();
  }
  EXPECT_TRUE(filtered.empty());
}

TEST_F(MainLoopTest, WindowKeysGoToTheFocusedWidgetBeforeTheAccelerators) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window frame;
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  Gtk::Entry address;
  Gtk::Button select_all("Select all");
  Gtk::Button refresh("Refresh");
  box.pack_start(address);
  box.pack_start(select_all);
  box.pack_start(refresh);
  frame.add(box);
  auto accelerators = Gtk::AccelGroup::create();
  frame.add_accel_group(accelerators);
  select_all.add_accelerator("clicked", accelerators, GDK_KEY_a, Gdk::CONTROL_MASK,
                             Gtk::ACCEL_VISIBLE);
  refresh.add_accelerator("clicked", accelerators, GDK_KEY_F5, Gdk::ModifierType(0),
                          Gtk::ACCEL_VISIBLE);
  std::vector<std::string> ran;
  select_all.signal_clicked().connect([&] { ran.push_back("select all"); });
  refresh.signal_clicked().connect([&] { ran.push_back("refresh"); });
  frame.signal_key_press_event().connect(
      [&frame](GdkEventKey* event) { return HandleWindowKeyEvent(frame.gobj(), event); }, false);
  frame.show_all();
  ASSERT_TRUE(WaitUntil([&] { return frame.get_mapped(); }));
  address.set_text("example.org");
  address.grab_focus();
  address.select_region(0, 0);
  // The entry's select-all binding is seen through the cursor moves it makes, not through the
  // selection it leaves: every test shares one display, and another test that selects text
  // takes the primary selection, which clears this entry's selection at any moment.
  struct CursorMoves {
    int extending = 0;
  } moves;
  g_signal_connect(address.gobj(), "move-cursor",
                   G_CALLBACK(+[](GtkEntry*, GtkMovementStep, gint, gboolean extend,
                                  CursorMoves* moves) { moves->extending += extend ? 1 : 0; }),
                   &moves);

  // Ctrl+A is the entry's own key (select all): the frame's accelerator for it does not run.
  SendKey(GTK_WIDGET(frame.gobj()), GDK_KEY_a, GDK_CONTROL_MASK);
  // F5 means nothing to the entry: the accelerator runs.
  SendKey(GTK_WIDGET(frame.gobj()), GDK_KEY_F5);
  ASSERT_TRUE(WaitUntil([&] { return !ran.empty(); }));
  DrainEvents();
  EXPECT_EQ(ran, std::vector<std::string>{"refresh"});
  EXPECT_EQ(moves.extending, 1);
  EXPECT_EQ(address.get_position(), 11);
}

TEST_F(MainLoopTest, WaitCursorCoversEveryTopLevelUntilTheOutermostGoes) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window first;
  Gtk::Window second;
  first.show();
  second.show();
  ASSERT_TRUE(WaitUntil([&] { return first.get_realized() && second.get_realized(); }));
  auto cursor_of = [](Gtk::Window& w) { return gdk_window_get_cursor(w.get_window()->gobj()); };
  {
    WaitCursor outer;
    EXPECT_NE(cursor_of(first), nullptr);
    EXPECT_NE(cursor_of(second), nullptr);
    { WaitCursor inner; }
    EXPECT_TRUE(WaitCursor::IsShown());
    EXPECT_NE(cursor_of(first), nullptr);
  }
  EXPECT_FALSE(WaitCursor::IsShown());
  EXPECT_EQ(cursor_of(first), nullptr);
  EXPECT_EQ(cursor_of(second), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Windows and the focus

void SendFocus(Gtk::Window& window, bool in) {
  GdkEvent* event = NewFocusEvent(window.get_window()->gobj(), in);
  gdk_event_put(event);
  gdk_event_free(event);
  DrainEvents();
}

// A frame with an address entry and a button, and a dialog that it owns.
struct FocusFixture {
  FocusFixture() {
    box.pack_start(entry);
    box.pack_start(button);
    frame.add(box);
    frame.show_all();
    dialog.add_button("_OK", 1);
    dialog.show_all();
    EXPECT_TRUE(WaitUntil([this] { return frame.get_mapped() && dialog.get_mapped(); }))
        << "the frame and its dialog never showed";
  }
  Gtk::Window frame;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
  Gtk::Entry entry;
  Gtk::Button button{"Go"};
  Gtk::Dialog dialog{"Owned", frame};
};

TEST_F(MainLoopTest, IsDescendantWindowFollowsParentsOnly) {
  BRENVO_REQUIRE_DISPLAY();
  FocusFixture f;
  Gtk::Widget* dialog_button = f.dialog.get_widget_for_response(1);
  struct Case {
    const char* name;
    const Gtk::Widget* window;
    const Gtk::Widget* ancestor;
    bool expected;
  };
  const Case cases[] = {
      {"entry in frame", &f.entry, &f.frame, true},
      {"entry in its box", &f.entry, &f.box, true},
      {"frame is itself", &f.frame, &f.frame, true},
      {"frame not in entry", &f.frame, &f.entry, false},
      {"sibling", &f.entry, &f.button, false},
      // A dialog the frame owns is a window of its own, not part of the frame.
      {"owned dialog", dialog_button, &f.frame, false},
      {"no window", nullptr, &f.frame, false},
      {"no ancestor", &f.entry, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDescendantWindow(c.window, c.ancestor), c.expected) << c.name;
  }
}

TEST_F(MainLoopTest, IsFocusWithinAsksTheActiveWindowsFocus) {
  BRENVO_REQUIRE_DISPLAY();
  FocusFixture f;
  SendFocus(f.frame, false);
  SendFocus(f.dialog, false);
  ASSERT_EQ(GetFocusWidget(), nullptr);
  f.entry.grab_focus();
  EXPECT_FALSE(IsFocusWithin(&f.frame));  // No window is active: nothing has the focus.

  SendFocus(f.frame, true);
  ASSERT_TRUE(f.frame.is_active());
  EXPECT_TRUE(IsFocusWithin(&f.frame));
  EXPECT_TRUE(IsFocusWithin(&f.box));
  EXPECT_TRUE(IsFocusWithin(&f.entry));
  EXPECT_FALSE(IsFocusWithin(&f.button));
  EXPECT_FALSE(IsFocusWithin(&f.dialog));

  // The dialog becomes the active window: the frame's own focus widget no longer counts.
  SendFocus(f.frame, false);
  SendFocus(f.dialog, true);
  EXPECT_FALSE(IsFocusWithin(&f.frame));
  EXPECT_TRUE(IsFocusWithin(&f.dialog));
  SendFocus(f.dialog, false);
}

}  // namespace
