#include "platform/main_loop.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Quit request

bool quit_requested = false;
int quit_code = 0;
GMainLoop* running_loop = nullptr;

// ---------------------------------------------------------------------------------------------
// Idle processing

std::vector<std::function<void()>> idle_handlers;
guint idle_source = 0;

gboolean RunIdleHandlers(gpointer) {
  idle_source = 0;
  // Copies, because a handler may add handlers while it runs; those run from the next time.
  const std::vector<std::function<void()>> handlers = idle_handlers;
  for (const std::function<void()>& handler : handlers) handler();
  return G_SOURCE_REMOVE;
}

// ---------------------------------------------------------------------------------------------
// Posted calls: one source of the default context that runs one call per dispatch.

struct PostedCall {
  bool owned;
  std::weak_ptr<const void> owner;
  std::function<void()> call;
};
std::deque<PostedCall> posted_calls;
GSource* posted_source = nullptr;

gboolean PostedPrepare(GSource*, gint* timeout) {
  *timeout = -1;
  return !posted_calls.empty();
}

gboolean PostedCheck(GSource*) { return !posted_calls.empty(); }

gboolean PostedDispatch(GSource*, GSourceFunc, gpointer) {
  if (posted_calls.empty()) {
    return G_SOURCE_CONTINUE;
  }
  PostedCall next = std::move(posted_calls.front());
  posted_calls.pop_front();
  if (!next.owned || !next.owner.expired()) {
    next.call();
  }
  ScheduleIdle();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs posted_funcs = {PostedPrepare, PostedCheck, PostedDispatch, nullptr, nullptr, nullptr};

void EnsurePostedSource() {
  if (posted_source) {
    return;
  }
  posted_source = g_source_new(&posted_funcs, sizeof(GSource));
  g_source_set_priority(posted_source, G_PRIORITY_DEFAULT);
  g_source_set_name(posted_source, "brenvo posted calls");
  g_source_attach(posted_source, nullptr);
}

void Post(PostedCall entry) {
  EnsurePostedSource();
  posted_calls.push_back(std::move(entry));
  g_main_context_wakeup(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Input: the program's handler of every GDK event, in front of GTK's own.

InputPreFilter pre_filter;
std::vector<GtkWidget**> guarded_windows;  // The weak window pointers of the living guards.
bool event_handler_installed = false;

bool IsInputEvent(GdkEventType type) {
  switch (type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      return true;
    default:
      return false;
  }
}

// The events a guard drops. Releases and motion pass: without the press before them they start
// nothing, and a release that a widget waits for must not get lost.
bool IsGuardedEvent(GdkEventType type) {
  switch (type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_DELETE:
      return true;
    default:
      return false;
  }
}

bool IsGuardedTarget(GdkEvent* event) {
  if (guarded_windows.empty()) {
    return false;
  }
  GtkWidget* widget = gtk_get_event_widget(event);
  if (!widget) {
    return false;
  }
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  // A popup (a menu or a combo list) belongs to the window it is attached to.
  if (GTK_IS_WINDOW(top) && gtk_window_get_window_type(GTK_WINDOW(top)) == GTK_WINDOW_POPUP) {
    GtkWidget* owner = gtk_window_get_attached_to(GTK_WINDOW(top));
    if (!owner) {
      owner = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(top)));
    }
    if (owner) {
      top = gtk_widget_get_toplevel(owner);
    }
  }
  return InputGuard::IsGuarded(top);
}

bool TriggersIdle(GdkEventType type) {
  return (IsInputEvent(type) && type != GDK_MOTION_NOTIFY) || type == GDK_FOCUS_CHANGE ||
         type == GDK_DELETE || type == GDK_WINDOW_STATE;
}

void OnGdkEvent(GdkEvent* event, gpointer) {
  const GdkEventType type = event->type;
  if (IsGuardedEvent(type) && IsGuardedTarget(event)) {
    return;
  }
  if (IsInputEvent(type) && pre_filter) {
    // A copy: the filter may replace itself while it runs.
    InputPreFilter filter = pre_filter;
    if (filter(event)) {
      ScheduleIdle();
      return;
    }
  }
  gtk_main_do_event(event);
  if (TriggersIdle(type)) {
    ScheduleIdle();
  }
}

void EnsureEventHandler() {
  // GTK installs its own handler when it starts; ours wraps it and must come after it.
  if (event_handler_installed || !gdk_display_get_default()) {
    return;
  }
  gdk_event_handler_set(OnGdkEvent, nullptr, nullptr);
  event_handler_installed = true;
}

// ---------------------------------------------------------------------------------------------
// Wait cursor

int wait_depth = 0;

void SetCursorOnTopLevels(bool wait) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) {
    return;
  }
  GdkCursor* cursor = nullptr;
  if (wait) {
    cursor = gdk_cursor_new_from_name(display, "wait");
    if (!cursor) {
      cursor = gdk_cursor_new_for_display(display, GDK_WATCH);
    }
  }
  GList* tops = gtk_window_list_toplevels();
  for (GList* item = tops; item; item = item->next) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data));
    if (window) {
      gdk_window_set_cursor(window, cursor);
    }
  }
  g_list_free(tops);
  if (cursor) {
    g_object_unref(cursor);
  }
  gdk_display_flush(display);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Application run and quit

int RunApplication(const std::function<bool()>& init_instance,
                   const std::function<int()>& exit_instance) {
  if (!init_instance || init_instance()) {
    if (!quit_requested) {
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      GMainLoop* outer = running_loop;
      running_loop = loop;
      g_main_loop_run(loop);
      running_loop = outer;
      g_main_loop_unref(loop);
    }
  }
  const int code = ConsumeQuitRequest();
  return exit_instance ? exit_instance() : code;
}

void RequestQuit(int exit_code) {
  quit_requested = true;
  quit_code = exit_code;
  if (running_loop) {
    g_main_loop_quit(running_loop);
  }
}

bool IsQuitRequested() { return quit_requested; }

int ConsumeQuitRequest() {
  const int code = quit_requested ? quit_code : 0;
  quit_requested = false;
  quit_code = 0;
  return code;
}

// ---------------------------------------------------------------------------------------------
// Posted calls and pumping

void PostCall(std::function<void()> call) { Post({false, {}, std::move(call)}); }

void PostCall(const Lifeline& owner, std::function<void()> call) {
  Post({true, owner.Watch(), std::move(call)});
}

std::size_t PendingPostedCalls() { return posted_calls.size(); }

void PumpPendingMessages(int count) {
  if (quit_requested || !g_main_context_pending(nullptr)) {
    return;
  }
  for (;;) {
    g_main_context_iteration(nullptr, FALSE);
    if (count <= 0) {
      return;
    }
    --count;
    if (quit_requested || !g_main_context_pending(nullptr)) {
      return;
    }
  }
}

namespace {

struct UiCall {
  std::weak_ptr<const void> receiver;
  std::function<void()> call;
};

gboolean RunUiCall(gpointer data) {
  auto* ui_call = static_cast<UiCall*>(data);
  if (!ui_call->receiver.expired()) {
    ui_call->call();
  }
  ScheduleIdle();
  return G_SOURCE_REMOVE;
}

}  // namespace

void InvokeOnUiThread(std::weak_ptr<const void> receiver, std::function<void()> call) {
  // An idle source attached to the default context, rather than g_main_context_invoke: that one
  // runs the call at once on the calling thread whenever it can acquire the context, which a
  // worker thread can while the user-interface thread is between two iterations.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunUiCall, new UiCall{std::move(receiver), std::move(call)},
                        [](gpointer data) { delete static_cast<UiCall*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

// ---------------------------------------------------------------------------------------------
// Timers

struct TimerSet::Timer {
  unsigned id;
  guint source;
  std::shared_ptr<Callback> callback;
};

TimerSet::~TimerSet() { KillAll(); }

gboolean TimerSet::OnTick(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  // The callback may kill or replace this timer, or destroy the whole set; the copies keep what
  // the call needs alive.
  std::shared_ptr<Callback> callback = timer->callback;
  const unsigned id = timer->id;
  (*callback)(id);
  ScheduleIdle();
  return G_SOURCE_CONTINUE;
}

unsigned TimerSet::Set(unsigned id, unsigned interval_ms, Callback callback) {
  Kill(id);
  // Like the system timers the program was written for, intervals below 10 ms count as 10 ms.
  const unsigned interval = std::max(interval_ms, 10u);
  auto* timer = new Timer{id, 0, std::make_shared<Callback>(std::move(callback))};
  timer->source = g_timeout_add_full(G_PRIORITY_DEFAULT, interval, &TimerSet::OnTick, timer,
                                     [](gpointer data) { delete static_cast<Timer*>(data); });
  timers_[id] = timer;
  return id;
}

bool TimerSet::Kill(unsigned id) {
  auto found = timers_.find(id);
  if (found == timers_.end()) {
    return false;
  }
  const guint source = found->second->source;
  timers_.erase(found);
  g_source_remove(source);  // Frees the timer record.
  return true;
}

void TimerSet::KillAll() {
  while (!timers_.empty()) {
    Kill(timers_.begin()->first);
  }
}

bool TimerSet::IsSet(unsigned id) const { return timers_.count(id) != 0; }

// ---------------------------------------------------------------------------------------------
// Idle processing

void AddIdleHandler(std::function<void()> handler) {
  EnsureEventHandler();
  idle_handlers.push_back(std::move(handler));
}

void ScheduleIdle() {
  if (idle_source || idle_handlers.empty()) {
    return;
  }
  idle_source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunIdleHandlers, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Input

void SetInputPreFilter(InputPreFilter filter) {
  EnsureEventHandler();
  pre_filter = std::move(filter);
}

bool HandleWindowKeyEvent(GtkWindow* window, GdkEventKey* event) {
  if (gtk_window_propagate_key_event(window, event)) {
    return true;
  }
  if (gtk_window_activate_key(window, event)) {
    return true;
  }
  // The window's own key bindings (focus movement with Tab and the arrows) come last.
  return gtk_bindings_activate_event(G_OBJECT(window), event);
}

InputGuard::InputGuard(Gtk::Window& window) : InputGuard(window.gobj()) {}

InputGuard::InputGuard(GtkWindow* window) : window_(GTK_WIDGET(window)) {
  EnsureEventHandler();
  if (window_) {
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  guarded_windows.push_back(&window_);
}

InputGuard::~InputGuard() {
  if (window_) {
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  guarded_windows.erase(std::find(guarded_windows.begin(), guarded_windows.end(), &window_));
}

bool InputGuard::IsGuarded(GtkWidget* window) {
  if (!window) {
    return false;
  }
  return std::any_of(guarded_windows.begin(), guarded_windows.end(),
                     [window](GtkWidget** guarded) { return *guarded == window; });
}

WaitCursor::WaitCursor() {
  if (wait_depth++ == 0) {
    SetCursorOnTopLevels(true);
  }
}

WaitCursor::~WaitCursor() {
  if (--wait_depth == 0) {
    SetCursorOnTopLevels(false);
  }
}

bool WaitCursor::IsShown() { return wait_depth > 0; }
