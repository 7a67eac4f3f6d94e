// Opens a popup window with a small local page from a page's window.open, side by side with a
// bare WebKitGTK window opened the same way by a related view, and reports the time from the
// request until the popup's page has loaded and its window is shown.
//
// Run under a display: xvfb-run -a build/bench/bench_popup_window

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "browser/new_window_policy.h"
#include "browser/page_tab_view.h"
#include "browser/popup_view.h"
#include "shell/command_manager.h"
#include "shell/popup_frame.h"
#include "shell/popup_manager.h"

namespace {

using bench::RunUntil;
using bench::StartGtk;

// The opener and the popup's page, as files of one folder.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string made = g_get_tmp_dir() + std::string("/brenvo-bench-popup-XXXXXX");
    if (!g_mkdtemp(made.data())) return std::string();
    std::ofstream(made + "/opener.html") << "<html><head><title>Opener</title></head>"
                                         << "<body>opener</body></html>";
    std::ofstream(made + "/popup.html") << "<html><head><title>Popup</title></head><body>"
                                        << "<h1>Popup</h1><p>A small local page.</p></body>"
                                        << "</html>";
    return made;
  }();
  return folder;
}

std::string OpenScript() {
  return "window.open('file://" + Folder() + "/popup.html', 'p', 'width=400,height=300'); 1";
}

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

void ProgramPopup(benchmark::State& state) {
  if (!StartGtk()) {
    state.SkipWithError("no display");
    return;
  }
  CQV_CommandManager commands;  // The popup's toolbar comes from it.
  CQV_PopupManager popups;
  NoOwner owner;
  Gtk::Window window;
  window.set_default_size(640, 480);
  CQV_WEBView* opener = CQV_WEBView::CreateView(&owner, window);
  window.show_all();
  opener->Navigate2("file://" + Folder() + "/opener.html");
  RunUntil([&] {
    return opener->browser()->ReadyState() == kReadyStateComplete &&
           !opener->browser()->LocationURL().empty();
  });
  const std::string popup_uri = "file://" + Folder() + "/popup.html";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    opener->browser()->RunScript(OpenScript());
    RunUntil([&] {
      if (popups.GetPopupCount() != 1) return false;
      CQVPB_MainFrame* frame = popups.Popups()[0];
      WebBrowser* web = frame->GetView()->browser();
      return frame->get_visible() && web->LocationURL() == popup_uri && !web->IsLoading();
    });
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (popups.GetPopupCount() == 1) popups.Popups()[0]->SendSysCommand(SC_CLOSE);
    RunUntil([] { return !g_main_context_pending(nullptr); });
  }
}

struct BarePopup {
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
  bool loaded = false;
};

void BarePopupWindow(benchmark::State& state) {
  if (!StartGtk()) {
    state.SkipWithError("no display");
    return;
  }
  static WebKitWebContext* context = [] {
    WebKitWebContext* made = webkit_web_context_new();
    webkit_web_context_set_sandbox_enabled(made, TRUE);
    return made;
  }();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  GtkWidget* opener = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), opener);
  gtk_widget_show_all(window);
  BarePopup popup;
  g_signal_connect(
      opener, "create",
      G_CALLBACK(+[](WebKitWebView* related, WebKitNavigationAction*, gpointer data) {
        auto* popup = static_cast<BarePopup*>(data);
        popup->view = webkit_web_view_new_with_related_view(related);
        popup->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(popup->window), popup->view);
        g_signal_connect(popup->view, "ready-to-show",
                         G_CALLBACK(+[](WebKitWebView* view, gpointer) {
                           gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(view)));
                         }),
                         nullptr);
        g_signal_connect(popup->view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                           if (event == WEBKIT_LOAD_FINISHED)
                             static_cast<BarePopup*>(data)->loaded = true;
                         }),
                         popup);
        return popup->view;
      }),
      &popup);
  bool opener_loaded = false;
  g_signal_connect(opener, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }),
                   &opener_loaded);
  const std::string opener_uri = "file://" + Folder() + "/opener.html";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(opener), opener_uri.c_str());
  RunUntil([&] { return opener_loaded; });
  const std::string script = OpenScript();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(opener), script.c_str(), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    RunUntil([&] { return popup.loaded && popup.window && gtk_widget_get_visible(popup.window); });
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (popup.window) gtk_widget_destroy(popup.window);
    popup = BarePopup{};
    RunUntil([] { return !g_main_context_pending(nullptr); });
  }
  gtk_widget_destroy(window);
}

// Taken in turn, so that a busy machine weighs on both alike.
BENCHMARK(BarePopupWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramPopup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
