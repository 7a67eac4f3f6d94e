#pragma once

// The program's message loop on the GLib main context of the user-interface thread: the
// application run, posted calls, timers, calls from worker threads, the input pre-filter, the
// input guard of long operations and the wait cursor.
//
// Everything here runs on the user-interface thread, except InvokeOnUiThread, which any thread
// may call.

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>

namespace Gtk {
class Window;
}

// ---------------------------------------------------------------------------------------------
// Lifetimes

// The lifetime of an object as seen by the calls that are scheduled for it. An object that
// receives posted calls, timer ticks or results from workers holds a Lifeline member; once the
// member is gone, every call still scheduled for the object is dropped instead of run.
class Lifeline {
 public:
  Lifeline() : token_(std::make_shared<char>(0)) {}
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  // A weak reference to this lifetime. It may be copied to other threads; it expires when the
  // Lifeline is destroyed.
  std::weak_ptr<const void> Watch() const { return token_; }

 private:
  std::shared_ptr<const char> token_;
};

// ---------------------------------------------------------------------------------------------
// The application run and the quit request

// Runs `init_instance`; when it returns true, runs the main loop until a quit is requested.
// `exit_instance` runs in every case (also when the initialisation failed) and its result is
// returned. Either function may be empty.
int RunApplication(const std::function<bool()>& init_instance,
                   const std::function<int()>& exit_instance);

// Asks the main loop to end with `exit_code`. The request is a flag: nested loops (modal
// dialogs) keep running, PumpPendingMessages never takes it, and the main loop of
// RunApplication ends once control is back in it.
void RequestQuit(int exit_code = 0);
bool IsQuitRequested();
// Clears the quit request and returns its exit code (0 when none was pending). Only the end of
// the main loop does this in the program.
int ConsumeQuitRequest();

// ---------------------------------------------------------------------------------------------
// Posted calls and pumping

// Queues `call` to run later on the user-interface thread. Posted calls run in order through
// one own source of the main context, one call per main-loop iteration, so each one counts as
// one waiting message for PumpPendingMessages.
void PostCall(std::function<void()> call);
// As above; the call is dropped when `owner` is gone by the time it would run.
void PostCall(const Lifeline& owner, std::function<void()> call);
// The number of posted calls still waiting.
std::size_t PendingPostedCalls();

// Lets waiting messages of the user-interface thread through: when anything is pending and no
// quit is requested, runs one non-blocking main-loop iteration, then up to `count` more while
// something is still pending and no quit is requested (at most count + 1 in all; a count below
// 0 counts as 0). A quit request is never consumed here.
void PumpPendingMessages(int count);

// Runs `call` on the user-interface thread during a later iteration of the main loop, unless
// `receiver` has expired by then. Safe from any thread; the call is never run on the calling
// thread, not even when the caller is the user-interface thread itself.
void InvokeOnUiThread(std::weak_ptr<const void> receiver, std::function<void()> call);

// ---------------------------------------------------------------------------------------------
// Timers

// The timers of one owner, by id. Setting an id that runs replaces it; each tick calls the
// callback once (ticks that fall due while the loop is busy do not pile up). The owner holds the
// set as a member, so its timers stop when it is destroyed.
class TimerSet {
 public:
  using Callback = std::function<void(unsigned id)>;

  TimerSet() = default;
  ~TimerSet();
  TimerSet(const TimerSet&) = delete;
  TimerSet& operator=(const TimerSet&) = delete;

  // Starts (or restarts) timer `id` with the given interval. Returns `id`.
  unsigned Set(unsigned id, unsigned interval_ms, Callback callback);
  // Stops timer `id`; false when it was not running. A callback may kill its own timer.
  bool Kill(unsigned id);
  void KillAll();
  bool IsSet(unsigned id) const;

 private:
  struct Timer;
  static gboolean OnTick(gpointer data);
  std::map<unsigned, Timer*> timers_;
};

// ---------------------------------------------------------------------------------------------
// Idle processing

// Idle handlers run once, at low priority, after the loop has handled input events, posted calls,
// timer ticks or calls from workers (the moment the program brings its command states up to
// date). A handler stays for the rest of the run.
void AddIdleHandler(std::function<void()> handler);
// Asks for one run of the idle handlers as soon as the loop is idle.
void ScheduleIdle();

// ---------------------------------------------------------------------------------------------
// Input

// The pre-filter sees every input event of the user-interface thread (keys, mouse buttons,
// motion and scrolling, for every window, dialogs included) before any widget, key binding or
// accelerator. Returning true takes the event: nothing else sees it. An empty function removes
// the filter.
using InputPreFilter = std::function<bool(GdkEvent* event)>;
void SetInputPreFilter(InputPreFilter filter);

// The key handling of a top-level window after the pre-filter: first the focused widget and its
// parents (so that a page gets its keys before the frame), then the window's mnemonics and
// accelerators. A frame calls this from its key-press handler and returns its result.
bool HandleWindowKeyEvent(GtkWindow* window, GdkEventKey* event);

// While a guard of a window lives, key presses, mouse clicks, scrolling, touches and close
// requests aimed at that window are dropped before they reach the pre-filter or a widget.
// Painting, timers and posted calls go on, and other windows (dialogs opened meanwhile among
// them) get their input. Guards nest.
class InputGuard {
 public:
  explicit InputGuard(Gtk::Window& window);
  explicit InputGuard(GtkWindow* window);
  ~InputGuard();
  InputGuard(const InputGuard&) = delete;
  InputGuard& operator=(const InputGuard&) = delete;

  // Whether some guard of `window` is alive.
  static bool IsGuarded(GtkWidget* window);

 private:
  GtkWidget* window_ = nullptr;  // Weak: cleared when the window is finalised.
};

// The wait cursor on every top-level window while an object lives; nested objects keep it until
// the outermost one goes. The change is flushed to the display at once.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

  static bool IsShown();
};
