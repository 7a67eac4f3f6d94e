// Opens 1, 10 and 30 Page-Tab views on a small local page and reports the time until all have
// loaded and the memory (PSS) of the program with all its web processes; the same for bare
// WebKitGTK views in a plain window, so that the program's own overhead shows.
//
// Run under a display: xvfb-run -a build/bench/bench_web_views

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/notebook.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "browser/page_tab_view.h"
#include "support/load_counting_owner.h"
#include "support/web_processes.h"

namespace {

using bench::RunUntil;

std::string PagePath() {
  static std::string path = [] {
    const std::string folder = bench::TemporaryFolder("views");
    if (folder.empty()) return std::string();
    std::string file = folder + "/page.html";
    std::ofstream(file) << "<html><head><title>Bench</title></head><body><h1>Page</h1>"
                        << "<p>A small local page.</p></body></html>";
    return file;
  }();
  return path;
}

// Proportional set size in kB of one process, from smaps_rollup.
long ProcessPss(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
  }
  return 0;
}

// The PSS of this process and every process below it (web processes run under bwrap).
long TreePssKb() {
  long total = 0;
  for (int pid : brenvo_test::OwnProcessTree()) total += ProcessPss(pid);
  return total;
}

void ProgramViews(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  const int count = static_cast<int>(state.range(0));
  std::string uri = "file://" + PagePath();
  long pss = 0;
  for (auto _ : state) {
    brenvo_test::LoadCountingOwner owner;
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1024, 768);
    auto* tabs = Gtk::manage(new Gtk::Notebook);
    window->add(*tabs);
    window->show_all();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      auto* page = Gtk::manage(new Gtk::Box);
      tabs->append_page(*page, "Page");
      page->show();
      CQV_WEBView* view = CQV_WEBView::CreateView(&owner, *page);
      view->set_hexpand(true);
      view->set_vexpand(true);
      view->NavigateLink(uri, "", "");
    }
    RunUntil([&] { return owner.completes >= count; }, 60);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    pss = TreePssKb();
    window.reset();
    RunUntil([] { return !g_main_context_pending(nullptr); }, 60);
  }
  state.counters["pss_mb"] = static_cast<double>(pss) / 1024;
  state.counters["views"] = count;
}

void BareViews(benchmark::State& state) {
  if (!bench::StartGtkOrSkip(state)) return;
  const int count = static_cast<int>(state.range(0));
  std::string uri = "file://" + PagePath();
  static WebKitWebContext* context = [] {
    WebKitWebContext* made = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(made, TRUE);
    return made;
  }();
  long pss = 0;
  for (auto _ : state) {
    int completes = 0;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    GtkWidget* tabs = gtk_notebook_new();
    gtk_container_add(GTK_CONTAINER(window), tabs);
    gtk_widget_show_all(window);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      GtkWidget* view = webkit_web_view_new_with_context(context);
      g_signal_connect(view, "load-changed",
                       G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(data);
                       }),
                       &completes);
      gtk_notebook_append_page(GTK_NOTEBOOK(tabs), view, gtk_label_new("Page"));
      gtk_widget_show(view);
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    }
    RunUntil([&] { return completes >= count; }, 60);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    pss = TreePssKb();
    gtk_widget_destroy(window);
    RunUntil([] { return !g_main_context_pending(nullptr); }, 60);
  }
  state.counters["pss_mb"] = static_cast<double>(pss) / 1024;
  state.counters["views"] = count;
}

// The numbers of views open at once; the short mode opens a few.
void ViewCounts(benchmark::internal::Benchmark* benchmark) {
  if (bench::ShortMode()) {
    benchmark->Arg(1)->Arg(3);
    return;
  }
  for (int views : {1, 10, 30}) benchmark->Arg(views);
}

BENCHMARK(BareViews)->Apply(ViewCounts)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK(ProgramViews)
    ->Apply(ViewCounts)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
