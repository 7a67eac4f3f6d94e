// Opens a popup window with a small local page from a page's window.open, side by side with a
// bare WebKitGTK window opened the same way by a related view, and reports the time from the
// request until the popup's page has loaded and its window is shown.
//
// PopupWindowSideBySide takes one bare and one program window in every iteration, in turns
// (the side that goes first changes each time), so that a busy machine weighs on both alike;
// it reports both medians, their ratio and the UI thread's processor time of each side as
// counters, and for each side when the engine asked for the window (create), when it said the
// window may show (ready) and when the window was mapped (shown), as medians from the request.
// BarePopupWindow and ProgramPopup take one side alone, for profiling.
//
// Run under a display, e.g. with three repetitions and their medians:
//   xvfb-run -a build/bench/bench_popup_window --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browser/new_window_policy.h"
#include "browser/page_tab_view.h"
#include "browser/popup_view.h"
#include "engine/web_engine.h"
#include "shell/command_manager.h"
#include "shell/popup_frame.h"
#include "shell/popup_manager.h"

namespace {

using bench::RunUntil;

// The opener and the popup's page, as files of one folder.
const std::string& Folder() {
  static const std::string folder = [] {
    const std::string made = bench::TemporaryFolder("popup");
    if (made.empty()) return std::string();
    std::ofstream(made + "/opener.html") << "<html><head><title>Opener</title></head>"
                                         << "<body>opener</body></html>";
    std::ofstream(made + "/popup.html") << "<html><head><title>Popup</title></head><body>"
                                        << "<h1>Popup</h1><p>A small local page.</p></body>"
                                        << "</html>";
    return made;
  }();
  return folder;
}

const std::string& PopupUri() {
  static const std::string uri = "file://" + Folder() + "/popup.html";
  return uri;
}

// Every window gets a name of its own: a window.open with the name of a window that is still
// going would load the page into that window instead of opening one.
std::string OpenScript() {
  static unsigned serial = 0;
  return "window.open('" + PopupUri() + "', 'p" + std::to_string(++serial) +
         "', 'width=400,height=300'); 1";
}

// The engine views whose page has finished loading, whoever owns them. Both sides are judged
// by this one record of the engine's own signal, so they end at the same point.
std::set<WebKitWebView*>& FinishedViews() {
  static std::set<WebKitWebView*> views;
  return views;
}

// When the engine last asked for a new window, and when a top-level window was last mapped,
// so that each sample also tells how long the request took to reach the program and how long
// until the window showed.
std::chrono::steady_clock::time_point& CreateMark() {
  static std::chrono::steady_clock::time_point mark;
  return mark;
}
std::chrono::steady_clock::time_point& MapMark() {
  static std::chrono::steady_clock::time_point mark;
  return mark;
}
std::chrono::steady_clock::time_point& ReadyMark() {
  static std::chrono::steady_clock::time_point mark;
  return mark;
}

// How many times a window has been painted.
unsigned& Paints() {
  static unsigned paints = 0;
  return paints;
}

// Lets the display finish what the last step left it: the windows that a closed window uncovered,
// or that were raised, are drawn before the next sample starts, so that no sample pays for the
// drawing that another one caused. The display is asked to answer first, so that its events
// have all arrived; then the loop runs until two frames' time passes without a paint.
void Settle() {
  gdk_display_sync(gdk_display_get_default());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    RunUntil([] { return !g_main_context_pending(nullptr); });
    const unsigned before = Paints();
    if (!RunUntil([before] { return Paints() != before; }, 0.04)) return;
  }
}

// Sets the time `mark` points to whenever an engine view emits `signal`. The view class must
// exist.
void StampOn(const char* signal, std::chrono::steady_clock::time_point* mark) {
  g_signal_add_emission_hook(
      g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW), 0,
      +[](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
        *static_cast<std::chrono::steady_clock::time_point*>(data) =
            std::chrono::steady_clock::now();
        return TRUE;
      },
      mark, nullptr);
}

void WatchLoadsFinished() {
  static const bool watching = [] {
    // The class must exist before its signal can be looked up.
    gpointer view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    const guint signal = g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW);
    g_type_class_unref(view_class);
    g_signal_add_emission_hook(
        signal, 0,
        +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer) -> gboolean {
          if (count >= 2 && g_value_get_enum(&values[1]) == WEBKIT_LOAD_FINISHED)
            FinishedViews().insert(WEBKIT_WEB_VIEW(g_value_get_object(&values[0])));
          return TRUE;
        },
        nullptr, nullptr);
    StampOn("create", &CreateMark());
    StampOn("ready-to-show", &ReadyMark());
    gpointer window_class = g_type_class_ref(GTK_TYPE_WINDOW);
    g_signal_add_emission_hook(
        g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
        +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer) -> gboolean {
          if (count >= 1 && GTK_IS_WINDOW(g_value_get_object(&values[0])))
            MapMark() = std::chrono::steady_clock::now();
          return TRUE;
        },
        nullptr, nullptr);
    g_type_class_unref(window_class);
    gpointer clock_class = g_type_class_ref(GDK_TYPE_FRAME_CLOCK);
    g_signal_add_emission_hook(
        g_signal_lookup("after-paint", GDK_TYPE_FRAME_CLOCK), 0,
        +[](GSignalInvocationHint*, guint, const GValue*, gpointer) -> gboolean {
          ++Paints();
          return TRUE;
        },
        nullptr, nullptr);
    g_type_class_unref(clock_class);
    return true;
  }();
  (void)watching;
}

// The popup's page has loaded and its window is shown.
bool PopupDone(WebKitWebView* view) {
  if (!view || !FinishedViews().count(view)) return false;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || PopupUri() != uri) return false;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) && gtk_widget_get_visible(top);
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Sample {
  double ms = 0;         // From the request until the page has loaded and the window shows.
  double cpu_ms = 0;     // The UI thread's processor time meanwhile.
  double create_ms = 0;  // From the request until the engine asked for the window.
  double ready_ms = 0;   // From the request until the engine said the window may show.
  double shown_ms = 0;   // From the request until the window was mapped.
  bool ok = false;
};

// Runs `open`, waits for `done`, and measures both clocks and the two marks on the way.
template <typename Open, typename Done>
Sample Measure(Open open, Done done) {
  FinishedViews().clear();
  const double cpu = ThreadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  CreateMark() = ReadyMark() = MapMark() = start;
  open();
  Sample sample;
  sample.ok = RunUntil(done);
  auto since_start = [&](std::chrono::steady_clock::time_point when) {
    return std::chrono::duration<double, std::milli>(when - start).count();
  };
  sample.ms = since_start(std::chrono::steady_clock::now());
  sample.cpu_ms = ThreadCpuMs() - cpu;
  sample.create_ms = since_start(CreateMark());
  sample.ready_ms = since_start(ReadyMark());
  sample.shown_ms = since_start(MapMark());
  return sample;
}

// A bare WebKitGTK window with one view, whose page opens windows of the same kind: a related
// view in a plain top-level window, shown when the engine says it is ready.
class BareSide {
 public:
  BareSide() {
    static WebKitWebContext* context = [] {
      WebKitWebContext* made = webkit_web_context_new();
      webkit_web_context_set_sandbox_enabled(made, TRUE);
      return made;
    }();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 640, 480);
    opener_ = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window_), opener_);
    gtk_widget_show_all(window_);
    g_signal_connect(opener_, "create", G_CALLBACK(Create), this);
    const std::string uri = "file://" + Folder() + "/opener.html";
    FinishedViews().clear();
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(opener_), uri.c_str());
    ready_ = RunUntil([this] { return FinishedViews().count(WEBKIT_WEB_VIEW(opener_)) > 0; });
  }
  ~BareSide() {
    Close();
    gtk_widget_destroy(window_);
  }
  bool ready() const { return ready_; }

  Sample Open() {
    const std::string script = OpenScript();
    Sample sample = Measure(
        [&] {
          webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(opener_), script.c_str(), -1, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
        },
        [this] { return popup_view_ && PopupDone(WEBKIT_WEB_VIEW(popup_view_)); });
    Close();
    return sample;
  }

 private:
  static GtkWidget* Create(WebKitWebView* related, WebKitNavigationAction*, gpointer data) {
    auto* self = static_cast<BareSide*>(data);
    if (self->popup_window_) return nullptr;
    self->popup_view_ = webkit_web_view_new_with_related_view(related);
    self->popup_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(self->popup_window_), self->popup_view_);
    // The window gets the page's area that the page asked for, as any browser gives it.
    g_signal_connect(self->popup_view_, "ready-to-show",
                     G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                       GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
                       GdkRectangle asked{};
                       webkit_window_properties_get_geometry(
                           webkit_web_view_get_window_properties(view), &asked);
                       if (asked.width > 0 && asked.height > 0)
                         gtk_window_resize(GTK_WINDOW(top), asked.width, asked.height);
                       gtk_widget_show_all(top);
                     }),
                     nullptr);
    return self->popup_view_;
  }

  void Close() {
    if (popup_window_) gtk_widget_destroy(popup_window_);
    popup_window_ = nullptr;
    popup_view_ = nullptr;
    Settle();
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* opener_ = nullptr;
  GtkWidget* popup_window_ = nullptr;
  GtkWidget* popup_view_ = nullptr;
  bool ready_ = false;
};

class NoOwner : public IQV_WEBViewOwner {
 public:
  void OnURLChanged(CQV_WEBView*, const std::string&) override {}
  void OnURLChanged2(CQV_WEBView*, const std::string&) override {}
  void OnTitleChanged(CQV_WEBView*, const std::string&) override {}
  CQVH_HTMLView* OnNewWindow(CQV_WEBView* view, WebBrowser** browser, unsigned) override {
    return CreatePopupForNewWindow(view, browser);
  }
  void OnViewState(CQV_WEBView*, int, long, const std::string&, long) override {}
};

// A Page-Tab view of the program whose page opens the program's popup windows.
class ProgramSide {
 public:
  ProgramSide() {
    window_.set_default_size(640, 480);
    opener_ = CQV_WEBView::CreateView(&owner_, window_);
    window_.show_all();
    FinishedViews().clear();
    opener_->Navigate2("file://" + Folder() + "/opener.html");
    ready_ = RunUntil([this] {
      return opener_->browser()->ReadyState() == kReadyStateComplete &&
             FinishedViews().count(EngineViewOf(*opener_->browser())) > 0;
    });
  }
  ~ProgramSide() { Close(); }
  bool ready() const { return ready_; }

  Sample Open() {
    const std::string script = OpenScript();
    Sample sample =
        Measure([&] { opener_->browser()->RunScript(script); },
                [this] {
                  if (popups_.GetPopupCount() != 1) return false;
                  CQVPB_View* view = popups_.Popups()[0]->GetView();
                  return view && view->browser() && PopupDone(EngineViewOf(*view->browser()));
                });
    Close();
    return sample;
  }

 private:
  void Close() {
    if (popups_.GetPopupCount() > 0) popups_.Popups()[0]->SendSysCommand(SC_CLOSE);
    RunUntil([this] { return popups_.GetPopupCount() == 0; });
    Settle();
  }

  CQV_CommandManager commands_;  // The popup's toolbar comes from it.
  CQV_PopupManager popups_;
  NoOwner owner_;
  Gtk::Window window_;
  CQV_WEBView* opener_ = nullptr;
  bool ready_ = false;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PopupWindowSideBySide(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  WatchLoadsFinished();
  BareSide bare;
  ProgramSide program;
  if (!bare.ready() || !program.ready()) {
    state.SkipWithError("the opener page did not load");
    return;
  }
  // One window of each kind first, so that neither side pays alone for what the first window
  // of the process sets up (fonts, the engine's caches).
  bare.Open();
  program.Open();
  std::vector<double> bare_ms, program_ms, bare_cpu, program_cpu;
  std::vector<double> bare_create, program_create, bare_shown, program_shown;
  std::vector<double> bare_ready, program_ready;
  std::vector<double> bare_after_create, program_after_create;
  bool program_first = false;
  for (auto _ : state) {
    Sample b, p;
    if (program_first) {
      p = program.Open();
      b = bare.Open();
    } else {
      b = bare.Open();
      p = program.Open();
    }
    program_first = !program_first;
    if (!b.ok || !p.ok) {
      state.SkipWithError("a popup window did not load or show");
      return;
    }
    bare_ms.push_back(b.ms);
    program_ms.push_back(p.ms);
    bare_cpu.push_back(b.cpu_ms);
    program_cpu.push_back(p.cpu_ms);
    bare_create.push_back(b.create_ms);
    program_create.push_back(p.create_ms);
    bare_ready.push_back(b.ready_ms);
    program_ready.push_back(p.ready_ms);
    bare_shown.push_back(b.shown_ms);
    program_shown.push_back(p.shown_ms);
    bare_after_create.push_back(b.ms - b.create_ms);
    program_after_create.push_back(p.ms - p.create_ms);
    state.SetIterationTime(p.ms / 1e3);
  }
  const double bare_median = Median(bare_ms);
  const double program_median = Median(program_ms);
  state.counters["bare_ms"] = bare_median;
  state.counters["program_ms"] = program_median;
  state.counters["ratio"] = bare_median > 0 ? program_median / bare_median : 0;
  state.counters["bare_cpu_ms"] = Median(bare_cpu);
  state.counters["program_cpu_ms"] = Median(program_cpu);
  state.counters["bare_create_ms"] = Median(bare_create);
  state.counters["program_create_ms"] = Median(program_create);
  state.counters["bare_ready_ms"] = Median(bare_ready);
  state.counters["program_ready_ms"] = Median(program_ready);
  state.counters["bare_shown_ms"] = Median(bare_shown);
  state.counters["program_shown_ms"] = Median(program_shown);
  // From the engine's request for the window to the end: the part the program can change, freed
  // from how long the opener's web process took to run the script.
  const double bare_after = Median(bare_after_create);
  const double program_after = Median(program_after_create);
  state.counters["bare_after_create_ms"] = bare_after;
  state.counters["program_after_create_ms"] = program_after;
  state.counters["ratio_after_create"] = bare_after > 0 ? program_after / bare_after : 0;
}

template <typename Side>
void OneSide(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  WatchLoadsFinished();
  Side side;
  if (!side.ready()) {
    state.SkipWithError("the opener page did not load");
    return;
  }
  side.Open();
  std::vector<double> cpu, create, shown;
  for (auto _ : state) {
    const Sample sample = side.Open();
    if (!sample.ok) {
      state.SkipWithError("the popup window did not load or show");
      return;
    }
    cpu.push_back(sample.cpu_ms);
    create.push_back(sample.create_ms);
    shown.push_back(sample.shown_ms);
    state.SetIterationTime(sample.ms / 1e3);
  }
  state.counters["cpu_ms"] = Median(cpu);
  state.counters["create_ms"] = Median(create);
  state.counters["shown_ms"] = Median(shown);
}

void BarePopupWindow(benchmark::State& state) { OneSide<BareSide>(state); }
void ProgramPopup(benchmark::State& state) { OneSide<ProgramSide>(state); }

BENCHMARK(PopupWindowSideBySide)->UseManualTime()->Iterations(bench::Rounds(15))->Unit(benchmark::kMillisecond);
BENCHMARK(BarePopupWindow)->UseManualTime()->Iterations(bench::Rounds(5))->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramPopup)->UseManualTime()->Iterations(bench::Rounds(5))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
