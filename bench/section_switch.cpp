// The Cabinet workspace's speed and clean-up:
//  - switching between two open Sections, from the click to the first draw of the other view
//    (median in ms);
//  - opening a Section on a small local page, next to loading the same page in a bare WebKitGTK
//    view, each with the medians of its phases (the call returning, the engine's load starting,
//    committing and finishing); the bare view runs once with the web-process sandbox, which the
//    program always keeps on, and once without, and BM_OpenSectionSideBySide takes the three in
//    turns and gives the Section's ratio to each bare view;
//  - opening and closing 200 Sections, with the memory (RSS of this process) and the number of
//    web processes before and after.
//
// Run under a display: xvfb-run -a build/bench/bench_section_switch

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/web_options.h"
#include "library/book.h"
#include "library/library.h"
#include "library/link.h"
#include "library/page.h"
#include "support/web_processes.h"

namespace {

using bench::RunUntil;

using Clock = std::chrono::steady_clock;

// A small local page numbered `n`, as a file address.
std::string PageUri(int n) {
  static std::string folder = [] {
    return bench::TemporaryFolder("section");
  }();
  std::string file = folder + "/page" + std::to_string(n) + ".html";
  std::ofstream(file) << "<html><head><title>Page " << n << "</title></head><body><h1>Page " << n
                      << "</h1><p>A small local page.</p></body></html>";
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The options, link manager, a Library of one Cabinet with one Drawer of `sections` Sections,
// and a window with the two-row control and the controller.
struct Workspace {
  explicit Workspace(int sections, int queue_size) {
    options.Init();
    SetWebOptionsInstance(&options);
    SetLinkManager(&links);
    library = std::make_unique<CQVO_Library>(&root);
    std::string xml = "<LIBRARY><BOOK><CHAPTER>";
    for (int i = 0; i < sections; ++i)
      xml += "<PAGE><LINK><PAGEURL>" + PageUri(i) + "</PAGEURL></LINK></PAGE>";
    xml += "</CHAPTER></BOOK></LIBRARY>";
    library->LoadXml(xml, nullptr);
    host.library = library.get();
    host.queue = queue_size;
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(800, 600);
    window->add(frame);
    control.Create(Rect{0, 0, 800, 600}, 0xE900);
    frame.pack_start(*control.widget(), true, true);
    controller.Attach(&host, &control, &frame);
    window->show_all();
    controller.ShowSavedCabinet();
  }
  ~Workspace() {
    controller.DetachAll();
    window.reset();
    library.reset();
    SetLinkManager(nullptr);
    SetWebOptionsInstance(nullptr);
  }
  struct Host : CabinetHost {
    CQVO_Library* GetLibrary() const override { return library; }
    int SectionsQueueSize() const override { return queue; }
    void ShowWarning(const std::string&) override {}
    CQVO_Library* library = nullptr;
    int queue = 10;
  } host;
  CQV_WebOptions options;
  CQVO_LinkManager links;
  CQVO_BaseObject root;
  std::unique_ptr<CQVO_Library> library;
  std::unique_ptr<Gtk::Window> window;
  Gtk::Box frame{Gtk::ORIENTATION_VERTICAL};
  CCtrlTab2DEx control;
  CQV_CabinetController controller;
};

// The moments of one page load, in ms from the click (or from making the bare view): the call
// returning, and the engine's load starting (its web process is up), committing and finishing.
// Their medians show where a difference between a Section and a bare view lies.
struct LoadPhases {
  void Begin() { start = Clock::now(); }
  void Mark(const char* name) {
    ms[name].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  // Follows the engine view's load; connected before the engine's first answer arrives.
  void Watch(GtkWidget* engine) {
    auto changed = +[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
      const char* name = event == WEBKIT_LOAD_STARTED     ? "started_ms"
                         : event == WEBKIT_LOAD_COMMITTED ? "committed_ms"
                         : event == WEBKIT_LOAD_FINISHED  ? "finished_ms"
                                                          : nullptr;
      if (name) static_cast<LoadPhases*>(self)->Mark(name);
    };
    g_signal_connect(engine, "load-changed", G_CALLBACK(changed), this);
  }
  void Report(benchmark::State& state, const std::string& prefix = "") {
    for (auto& [name, samples] : ms) state.counters[prefix + name] = Median(samples);
  }
  Clock::time_point start;
  std::map<std::string, std::vector<double>> ms;
};

bool SectionLoaded(CQV_SectionPages* pages, int n) {
  CQV_WEBView* view = pages ? pages->ViewAt(0) : nullptr;
  return view && view->browser() && !view->browser()->IsLoading() &&
         view->browser()->Title() == "Page " + std::to_string(n);
}

void BM_SwitchOpenSections(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  Workspace ws(2, 10);
  ws.controller.SelectTab(0, 1, false);
  if (!RunUntil([&] {
        return SectionLoaded(ws.controller.SectionAt(0, 0), 0) &&
               SectionLoaded(ws.controller.SectionAt(0, 1), 1);
      })) {
    state.SkipWithError("pages did not load");
    return;
  }
  std::vector<double> samples;
  int target = 0;
  for (auto _ : state) {
    CQV_SectionPages* pages = ws.controller.SectionAt(0, target);
    GtkWidget* engine = pages->ViewAt(0)->browser()->widget();
    bool drawn = false;
    gulong id = g_signal_connect(engine, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer d) {
                                   *static_cast<bool*>(d) = true;
                                   return FALSE;
                                 }),
                                 &drawn);
    auto start = Clock::now();
    ws.controller.SelectTab(0, target, false);
    RunUntil([&] { return drawn; }, 5);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    g_signal_handler_disconnect(engine, id);
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
    target = 1 - target;
  }
  state.counters["median_ms"] = Median(samples);
}
BENCHMARK(BM_SwitchOpenSections)->UseManualTime()->Iterations(bench::Rounds(40))->Unit(benchmark::kMillisecond);

void BM_OpenSectionOnLocalPage(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  Workspace ws(2, 10);
  RunUntil([&] { return SectionLoaded(ws.controller.SectionAt(0, 0), 0); });
  std::vector<double> samples;
  LoadPhases phases;
  for (auto _ : state) {
    CQV_SectionPages* pages = ws.controller.SectionAt(0, 1);
    auto start = Clock::now();
    phases.Begin();
    ws.controller.SelectTab(0, 1, false);
    phases.Mark("click_ms");
    if (CQV_WEBView* view = pages->ViewAt(0); view && view->browser())
      phases.Watch(view->browser()->widget());
    RunUntil([&] { return SectionLoaded(pages, 1); });
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1000);
    state.PauseTiming();
    ws.controller.SelectTab(0, 0, false);
    pages->ClosePages();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Median(samples);
  phases.Report(state);
}
BENCHMARK(BM_OpenSectionOnLocalPage)
    ->UseManualTime()
    ->Iterations(bench::Rounds(20))
    ->Unit(benchmark::kMillisecond);

// The web context of a bare view that keeps the web-process sandbox on, as the program does:
// the yardstick with the same security settings. A bare view of the default context has no
// sandbox, and its web process starts faster for that.
WebKitWebContext* SandboxedContext() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* made = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(made, TRUE);
    return made;
  }();
  return context;
}

// Loads page 1 in a new bare view of `context` (the default one when null) in `window`, and
// gives the milliseconds until its title is known and loading has ended, or a negative figure
// when it did not load.
double LoadInBareView(Gtk::Window& window, WebKitWebContext* context, const std::string& uri,
                      LoadPhases& phases) {
  auto start = Clock::now();
  phases.Begin();
  GtkWidget* view = context ? webkit_web_view_new_with_context(context) : webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window.gobj()), view);
  gtk_widget_show(view);
  WebKitWebView* web = WEBKIT_WEB_VIEW(view);
  webkit_web_view_load_uri(web, uri.c_str());
  phases.Mark("click_ms");
  phases.Watch(view);
  // The same moment as for a Section: the page's title is known and loading has ended.
  const bool loaded = RunUntil([&] {
    const char* title = webkit_web_view_get_title(web);
    return !webkit_web_view_is_loading(web) && title && std::string(title) == "Page 1";
  });
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  gtk_widget_destroy(view);
  return loaded ? ms : -1;
}

void BareViewOnLocalPage(benchmark::State& state, WebKitWebContext* context) {
  if (!bench::StartGtkOrSkip(state)) return;
  std::string uri = PageUri(1);
  Gtk::Window window;
  window.set_default_size(800, 600);
  window.show();
  std::vector<double> samples;
  LoadPhases phases;
  for (auto _ : state) {
    const double ms = LoadInBareView(window, context, uri, phases);
    if (ms < 0) {
      state.SkipWithError("the page did not load");
      return;
    }
    state.SetIterationTime(ms / 1000);
    samples.push_back(ms);
  }
  state.counters["median_ms"] = Median(samples);
  phases.Report(state);
}

void BM_BareViewOnLocalPage(benchmark::State& state) { BareViewOnLocalPage(state, nullptr); }
BENCHMARK(BM_BareViewOnLocalPage)->UseManualTime()->Iterations(bench::Rounds(20))->Unit(benchmark::kMillisecond);

// Runs before the benchmarks below, so that its memory figure is taken in a process that has
// made only the views the ones above made, as it always was.
void BM_OpenAndClose200Sections(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  for (auto _ : state) {
    Workspace ws(4, 10);
    RunUntil([&] { return SectionLoaded(ws.controller.SectionAt(0, 0), 0); });
    RunUntil([] { return false; }, 1);
    const long rss_before = RssKb();
    const int processes_before = brenvo_test::WebProcessCount();
    const int sections = bench::Rounds(200, 6);
    for (int i = 0; i < sections; ++i) {
      int s = 1 + i % 3;
      CQV_SectionPages* pages = ws.controller.SectionAt(0, s);
      ws.controller.SelectTab(0, s, false);
      RunUntil([&] { return SectionLoaded(pages, s); });
      ws.controller.SelectTab(0, 0, false);
      pages->ClosePages();
    }
    RunUntil([&] { return brenvo_test::WebProcessCount() <= processes_before; }, 20);
    RunUntil([] { return false; }, 1);
    state.counters["rss_growth_kb"] = static_cast<double>(RssKb() - rss_before);
    state.counters["sections_opened"] = sections;
    state.counters["web_processes_before"] = processes_before;
    state.counters["web_processes_after"] = brenvo_test::WebProcessCount();
  }
}
BENCHMARK(BM_OpenAndClose200Sections)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BareSandboxedViewOnLocalPage(benchmark::State& state) {
  BareViewOnLocalPage(state, SandboxedContext());
}
BENCHMARK(BM_BareSandboxedViewOnLocalPage)
    ->UseManualTime()
    ->Iterations(bench::Rounds(20))
    ->Unit(benchmark::kMillisecond);

// Opening a Section, a bare view with the sandbox and a bare view without it, in turns (the side
// that goes first changes each round), so that a busy machine weighs on all three alike. Reports
// the three medians and the Section's ratio to each bare side; the one to the sandboxed view
// compares like with like.
void BM_OpenSectionSideBySide(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  Workspace ws(2, 10);
  if (!RunUntil([&] { return SectionLoaded(ws.controller.SectionAt(0, 0), 0); })) {
    state.SkipWithError("the first Section did not load");
    return;
  }
  std::string uri = PageUri(1);
  Gtk::Window bare_window;
  bare_window.set_default_size(800, 600);
  bare_window.show();
  LoadPhases section_phases, sandboxed_phases, plain_phases;
  std::vector<double> section_ms, sandboxed_ms, plain_ms;
  auto open_section = [&]() -> double {
    CQV_SectionPages* pages = ws.controller.SectionAt(0, 1);
    auto start = Clock::now();
    section_phases.Begin();
    ws.controller.SelectTab(0, 1, false);
    section_phases.Mark("click_ms");
    if (CQV_WEBView* view = pages->ViewAt(0); view && view->browser())
      section_phases.Watch(view->browser()->widget());
    const bool loaded = RunUntil([&] { return SectionLoaded(pages, 1); });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ws.controller.SelectTab(0, 0, false);
    pages->ClosePages();
    return loaded ? ms : -1;
  };
  int round = 0;
  for (auto _ : state) {
    double times[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const int side = (k + round) % 3;
      if (side == 0) times[0] = open_section();
      if (side == 1) times[1] = LoadInBareView(bare_window, SandboxedContext(), uri, sandboxed_phases);
      if (side == 2) times[2] = LoadInBareView(bare_window, nullptr, uri, plain_phases);
    }
    ++round;
    if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
      state.SkipWithError("a page did not load");
      return;
    }
    section_ms.push_back(times[0]);
    sandboxed_ms.push_back(times[1]);
    plain_ms.push_back(times[2]);
    state.SetIterationTime((times[0] + times[1] + times[2]) / 1000);
  }
  const double section = Median(section_ms), sandboxed = Median(sandboxed_ms),
               plain = Median(plain_ms);
  state.counters["section_ms"] = section;
  state.counters["bare_sandboxed_ms"] = sandboxed;
  state.counters["bare_plain_ms"] = plain;
  state.counters["ratio_to_sandboxed"] = sandboxed > 0 ? section / sandboxed : 0;
  state.counters["ratio_to_plain"] = plain > 0 ? section / plain : 0;
  section_phases.Report(state, "section_");
  sandboxed_phases.Report(state, "sandboxed_");
  plain_phases.Report(state, "plain_");
}
BENCHMARK(BM_OpenSectionSideBySide)
    ->UseManualTime()
    ->Iterations(bench::Rounds(20))
    ->Unit(benchmark::kMillisecond);


}  // namespace

BENCHMARK_MAIN();
