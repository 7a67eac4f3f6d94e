#include "platform/web_browser.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/load_tracker.h"
#include "platform/registry.h"
#include "platform/text_helpers.h"
#include "platform/weak_ref.h"
#include "platform/web_engine.h"

namespace {

constexpr const char* kScriptErrorChannel = "brenvoScriptError";
constexpr const char* kIsolatedWorld = "brenvo";

// Reports errors the page does not handle itself to the host. It runs in the page's own world,
// where the page's errors are seen; what it posts is treated as untrusted text.
constexpr const char* kScriptErrorScript = R"JS(
(function () {
  var post = function (message, source, line, column) {
    try {
      window.webkit.messageHandlers.brenvoScriptError.postMessage(JSON.stringify({
        message: String(message), source: String(source || ''),
        line: Number(line) || 0, column: Number(column) || 0 }));
    } catch (e) {}
  };
  window.addEventListener('error', function (event) {
    if (event.error === undefined && !event.message) return;
    post(event.message, event.filename, event.lineno, event.colno);
  });
  window.addEventListener('unhandledrejection', function (event) {
    post('Unhandled rejection: ' + String(event.reason), '', 0, 0);
  });
})();
)JS";

std::string JsValueText(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

struct JsCall {
  std::weak_ptr<const void> alive;
  std::function<void(bool, const std::string&)> done;
};

// Hands the result of a finished script call to its caller, unless the caller has gone.
void FinishJsCall(gpointer data, JSCValue* value, GError* error) {
  std::unique_ptr<JsCall> call(static_cast<JsCall*>(data));
  const bool ok = value != nullptr;
  std::string text = JsValueText(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (call->alive.expired() || !call->done) return;
  call->done(ok, text);
}

void OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  FinishJsCall(data, value, error);
}

void OnFunctionFinished(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  FinishJsCall(data, value, error);
}

bool HasScheme(std::string_view text) {
  // A scheme is a letter followed by letters, digits, '+', '-' or '.', then ':'. One letter
  // before the colon is not taken as a scheme (it would be a drive letter).
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!g_ascii_isalpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // "host:8080/path" is a host with a port, not a scheme.
  std::size_t digits = colon + 1;
  while (digits < text.size() && g_ascii_isdigit(text[digits])) ++digits;
  if (digits > colon + 1 && (digits == text.size() || text[digits] == '/')) return false;
  return true;
}

// Where the engine's view stands, as the load tracker is told with each event.
LoadTracker::Shown ShownBy(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return {uri ? uri : "", webkit_web_view_is_loading(view) != FALSE};
}

}  // namespace

// The engine's view under a browser, the browser's load tracking, and what that asks of the view,
// carried out on it.
struct WebBrowser::Impl final : LoadTracker::Engine {
  Impl(WebBrowser& owner, WebKitWebView* engine_view)
      : browser(owner), view(engine_view), tracker(*this) {}

  LoadTracker::Shown Shown() const { return ShownBy(view); }

  void Load(const std::string& uri, const std::string& headers) override {
    if (headers.empty()) {
      webkit_web_view_load_uri(view, uri.c_str());
      return;
    }
    WebKitURIRequest* request = webkit_uri_request_new(uri.c_str());
    if (SoupMessageHeaders* http = webkit_uri_request_get_http_headers(request)) {
      for (const auto& [name, value] : RequestHeaderFields(headers)) {
        soup_message_headers_replace(http, name.c_str(), value.c_str());
      }
    }
    webkit_web_view_load_request(view, request);
    g_object_unref(request);
  }

  void StopLoading() override { webkit_web_view_stop_loading(view); }

  void CheckDropWhenIdle() override {
    // At idle priority, so that every answer of the engine already waiting is handled first;
    // posted calls and timers run at the default priority, among those answers.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer ref) -> gboolean {
          if (WebBrowser* owner = static_cast<WeakRef<WebBrowser>*>(ref)->get()) {
            owner->impl_->tracker.DropCheckDue(owner->impl_->Shown());
          }
          return G_SOURCE_REMOVE;
        },
        new WeakRef<WebBrowser>(&browser),
        [](gpointer ref) { delete static_cast<WeakRef<WebBrowser>*>(ref); });
  }

  void AskAgainAfter(unsigned delay_ms, std::uint64_t serial) override {
    timers.Set(kAskAgainTimer, delay_ms, [this, serial](unsigned id) {
      timers.Kill(id);
      tracker.AskAgainDue(serial, Shown());
    });
  }

  void UpdateCommandState() override { browser.UpdateCommandState(); }

  static constexpr unsigned kAskAgainTimer = 1;
  WebBrowser& browser;
  WebKitWebView* view;  // The browser holds one reference.
  LoadTracker tracker;
  TimerSet timers;
};

// The engine's signal handlers. A receiver may delete the browser from inside any event it is
// given (a page that closes its Page-Tab, a view that goes as its title changes), so a handler
// that reports more than one event keeps the browser's lifetime token and stops as soon as the
// token has expired: nothing of the browser is touched after an event that deleted it.
struct WebBrowserSignals {
  static WebBrowser* Of(gpointer data) { return static_cast<WebBrowser*>(data); }

  static LoadTracker& Tracker(gpointer data) { return Of(data)->impl_->tracker; }

  static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    const char* uri_text = webkit_web_view_get_uri(view);
    std::string uri = uri_text ? uri_text : "";
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        Tracker(data).Started(uri);
        break;
      case WEBKIT_LOAD_REDIRECTED:
        break;
      case WEBKIT_LOAD_COMMITTED:
        Tracker(data).Committed(std::move(uri));
        break;
      case WEBKIT_LOAD_FINISHED:
        Tracker(data).Finished(std::move(uri), ShownBy(view));
        break;
    }
  }

  static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri,
                             GError* error, gpointer data) {
    // The engine shows its error page under the failed address, except for a load that was
    // stopped, handed over as a download or taken by a plug-in.
    const bool error_page =
        !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
        !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
    Tracker(data).Failed(failing_uri ? failing_uri : "", error_page);
    return FALSE;
  }

  static void IsLoadingNotify(GObject* object, GParamSpec*, gpointer data) {
    if (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(object))) return;
    Tracker(data).StoppedLoading();
  }

  static void ProgressNotify(GObject* object, GParamSpec*, gpointer data) {
    Tracker(data).Progress(webkit_web_view_get_estimated_load_progress(WEBKIT_WEB_VIEW(object)));
  }

  static void TitleNotify(GObject* object, GParamSpec*, gpointer data) {
    WebBrowser* self = Of(data);
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object));
    if (self->events()) self->events()->OnTitleChange(title ? title : "");
  }

  static void UriNotify(GObject* object, GParamSpec*, gpointer data) {
    WebKitWebView* view = WEBKIT_WEB_VIEW(object);
    const char* uri = webkit_web_view_get_uri(view);
    Tracker(data).UriChanged(uri ? std::optional<std::string_view>(uri) : std::nullopt,
                             webkit_web_view_is_loading(view) != FALSE);
  }

  static void MouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
    WebBrowser* self = Of(data);
    const char* link = webkit_hit_test_result_context_is_link(hit)
                           ? webkit_hit_test_result_get_link_uri(hit)
                           : nullptr;
    if (self->events()) self->events()->OnStatusTextChange(link ? link : "");
  }

  static void BackForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                 gpointer data) {
    Of(data)->UpdateCommandState();
  }

  static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    WebBrowser* self = Of(data);
    // The keys of the click that asked for the window: a link the program opens itself for a
    // click with Ctrl, Shift or the middle button, or the engine's own action.
    unsigned keys = self->link_keys_ ? self->link_keys_ : self->pending_keys_;
    if (!keys && action) keys = KeysOfAction(action);
    self->pending_keys_ = 0;
    if (!self->events()) return nullptr;
    WebBrowser* result = nullptr;
    bool cancel = false;
    std::weak_ptr<const void> alive = self->Watch();
    self->new_window_keys_ = keys;
    self->events()->OnNewWindow2(&result, &cancel);
    if (!alive.expired()) self->new_window_keys_ = 0;
    if (cancel || !result) return nullptr;
    return GTK_WIDGET(result->impl_->view);
  }

  static unsigned KeysOfAction(WebKitNavigationAction* action) {
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    unsigned keys = 0;
    if (modifiers & GDK_CONTROL_MASK) keys |= kNewWindowKeyCtrl;
    if (modifiers & GDK_SHIFT_MASK) keys |= kNewWindowKeyShift;
    if (webkit_navigation_action_get_mouse_button(action) == 2) keys |= kNewWindowMiddleButton;
    return keys;
  }

  // A link clicked with Ctrl, Shift or the middle button asks for a new window; the engine
  // would load it in place. The program opens it through the new-window path instead, with
  // the keys of the click, so that its receiver decides where it goes.
  static gboolean DecideNavigation(WebBrowser* self, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (!action) return FALSE;
    const unsigned keys = KeysOfAction(action);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // The engine goes on to ask for the window itself.
      self->pending_keys_ = keys;
      return FALSE;
    }
    if (!keys || webkit_navigation_action_get_navigation_type(action) !=
                     WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
      return FALSE;
    }
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A script address runs in the page it belongs to, whatever the keys.
    if (!uri || !*uri || g_ascii_strncasecmp(uri, "javascript:", 11) == 0) return FALSE;
    webkit_policy_decision_ignore(decision);
    self->OpenLinkInNewWindow(uri, keys);
    return TRUE;
  }

  static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return DecideNavigation(Of(data), decision, type);
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    // A response the engine cannot show is offered for saving.
    webkit_policy_decision_download(decision);
    return TRUE;
  }

  static void ReadyToShow(WebKitWebView*, gpointer data) {
    WebBrowser* self = Of(data);
    self->window_ready_ = true;
    if (self->events()) self->events()->OnWindowReady();
  }

  // The engine keeps the window's frame that a page's script asks for in the window's
  // properties; until the window may show, those are the features it was opened with.
  static void GeometryNotify(WebKitWindowProperties* properties, GParamSpec*, gpointer data) {
    WebBrowser* self = Of(data);
    if (!self->window_ready_ || !self->events()) return;
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    self->events()->OnWindowFrameRequest(geometry.x, geometry.y, geometry.width, geometry.height);
  }

  static void Close(WebKitWebView*, gpointer data) {
    WebBrowser* self = Of(data);
    if (self->events()) self->events()->OnWindowClosing();
  }

  static void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                gpointer data) {
    Tracker(data).ProcessTerminated(ShownBy(view));
  }

  static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer data) {
    WebBrowser* self = Of(data);
    if (!self->events()) return;
    // The message is parsed in the context it came in: a page can throw errors as fast as it
    // likes, and a context made for each of them would keep the user-interface thread busy.
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    std::string json = JsValueText(message);
    ScriptErrorInfo info = ParseScriptErrorMessage(jsc_value_get_context(message), json);
    self->events()->OnScriptError(info);
  }

  // The link of a replaced "Open Link in New Window" item; the menu may outlive the browser.
  struct MenuLink {
    WeakRef<WebBrowser> browser;
    std::string uri;
  };

  static void OpenInNewWindow(GSimpleAction*, GVariant*, gpointer data) {
    auto* link = static_cast<MenuLink*>(data);
    WebBrowser* self = link->browser.get();
    if (!self) return;
    if (self->events()) self->events()->OnOpenInNewWindowCommand();
    self = link->browser.get();
    if (!self) return;
    self->OpenLinkInNewWindow(link->uri, kNewWindowFromMenu);
  }

  static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                              WebKitHitTestResult* hit, gpointer data) {
    WebBrowser* self = Of(data);
    if (!webkit_hit_test_result_context_is_link(hit)) return FALSE;
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    if (!link) return FALSE;
    GList* items = webkit_context_menu_get_items(menu);
    int position = 0;
    for (GList* node = items; node; node = node->next, ++position) {
      auto* item = static_cast<WebKitContextMenuItem*>(node->data);
      if (webkit_context_menu_item_get_stock_action(item) !=
          WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW) {
        continue;
      }
      GSimpleAction* action = g_simple_action_new("open-link-in-new-window", nullptr);
      auto* payload = new MenuLink{WeakRef<WebBrowser>(self), link};
      g_signal_connect_data(
          action, "activate", G_CALLBACK(OpenInNewWindow), payload,
          [](gpointer p, GClosure*) { delete static_cast<MenuLink*>(p); }, GConnectFlags(0));
      WebKitContextMenuItem* own = webkit_context_menu_item_new_from_gaction(
          G_ACTION(action), "Open Link in New _Window", nullptr);
      g_object_unref(action);
      webkit_context_menu_remove(menu, item);
      webkit_context_menu_insert(menu, own, position);
      break;
    }
    return FALSE;
  }
};

namespace {

constexpr const char* kOptionsKey = "Software\\Corvanta\\Brenvo\\Options";
constexpr std::uint32_t kMaxOptionText = 2048;

std::string OptionText(const char* name, const char* fallback) {
  std::string text;
  if (RegReadString(RegRoot::kCurrentUser, kOptionsKey, name, &text, kMaxOptionText) &&
      !text.empty()) {
    return text;
  }
  return fallback;
}

DownloadProgressListener& ProgressListener() {
  static DownloadProgressListener listener;
  return listener;
}

// Where a download the user started goes: the path the user chose in a file chooser, which
// suggests the file's own name, or empty to cancel it. Nothing is saved without the choice.
std::string AskDownloadDestination(const std::string& suggested, GtkWindow* parent) {
  GtkWidget* chooser =
      gtk_file_chooser_dialog_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser),
                                    suggested.empty() ? "download" : suggested.c_str());
  std::string path;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (chosen) path = chosen;
    g_free(chosen);
  }
  gtk_widget_destroy(chooser);
  return path;
}

// The number and the failure of a download, kept on the engine's download object.
constexpr const char* kDownloadIdKey = "brenvo-download-id";
constexpr const char* kDownloadEndedKey = "brenvo-download-ended";

void Report(WebKitDownload* download, DownloadReport::State state, std::string error = {}) {
  if (!ProgressListener()) return;
  DownloadReport report;
  report.id = static_cast<std::uint64_t>(
      reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(download), kDownloadIdKey)));
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  report.uri = uri ? uri : "";
  if (const char* destination = webkit_download_get_destination(download)) {
    if (gchar* path = g_filename_from_uri(destination, nullptr, nullptr)) {
      report.destination = path;
      g_free(path);
    }
  }
  report.progress = std::clamp(webkit_download_get_estimated_progress(download), 0.0, 1.0);
  if (state == DownloadReport::State::kFinished) report.progress = 1;
  report.state = state;
  report.error = std::move(error);
  ProgressListener()(report);
}

gboolean OnDecideDestination(WebKitDownload* download, const char* suggested, gpointer) {
  // The chooser belongs to the window of the page that started the download.
  GtkWindow* parent = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(top) && gtk_widget_is_toplevel(top)) parent = GTK_WINDOW(top);
  }
  std::string path =
      AskDownloadDestination(DownloadNameOfSuggestion(suggested ? suggested : ""), parent);
  if (path.empty()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, TRUE);  // The chooser asked already.
  std::string uri = FileUriOfLocalPath(path);
  if (!uri.empty()) {
    webkit_download_set_destination(download, uri.c_str());
  } else {
    webkit_download_cancel(download);
  }
  return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  static std::uint64_t next_id = 0;
  g_object_set_data(G_OBJECT(download), kDownloadIdKey,
                    reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(++next_id)));
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  g_signal_connect(download, "notify::estimated-progress",
                   G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer) {
                     WebKitDownload* download = WEBKIT_DOWNLOAD(object);
                     if (g_object_get_data(object, kDownloadEndedKey)) return;
                     Report(download, DownloadReport::State::kRunning);
                   }),
                   nullptr);
  // The engine reports "finished" after "failed" too; a download ends once.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer) {
                     if (g_object_get_data(G_OBJECT(download), kDownloadEndedKey)) return;
                     g_object_set_data(G_OBJECT(download), kDownloadEndedKey, download);
                     Report(download, DownloadReport::State::kFinished);
                   }),
                   nullptr);
  g_signal_connect(
      download, "failed", G_CALLBACK(+[](WebKitDownload* download, GError* error, gpointer) {
        if (g_object_get_data(G_OBJECT(download), kDownloadEndedKey)) return;
        g_object_set_data(G_OBJECT(download), kDownloadEndedKey, download);
        if (error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                     WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
          Report(download, DownloadReport::State::kCancelled);
        } else {
          Report(download, DownloadReport::State::kFailed,
                 error && error->message ? error->message : "");
        }
      }),
      nullptr);
}

}  // namespace

ScriptErrorInfo ParseScriptErrorMessage(std::string_view json) {
  JSCContext* context = jsc_context_new();
  ScriptErrorInfo info = ParseScriptErrorMessage(context, json);
  g_object_unref(context);
  return info;
}

ScriptErrorInfo ParseScriptErrorMessage(JSCContext* context, std::string_view json_in) {
  ScriptErrorInfo info;
  // Parsed with JSC itself: the text comes from the page and is never trusted. The parser reads
  // a C string, so the text ends at its first NUL as the engine's own messages do.
  const std::string json(json_in.substr(0, json_in.find('\0')));
  JSCValue* object = jsc_value_new_from_json(context, json.c_str());
  if (object && jsc_value_is_object(object)) {
    auto field = [&](const char* name) {
      JSCValue* value = jsc_value_object_get_property(object, name);
      std::string text = JsValueText(value);
      if (value) g_object_unref(value);
      return text;
    };
    auto number = [&](const char* name) {
      JSCValue* value = jsc_value_object_get_property(object, name);
      const double number = value ? jsc_value_to_double(value) : 0;
      if (value) g_object_unref(value);
      if (std::isnan(number)) return 0;
      return static_cast<int>(std::clamp<double>(number, INT_MIN, INT_MAX));
    };
    info.message = field("message");
    info.source = field("source");
    info.line = number("line");
    info.column = number("column");
  }
  if (object) g_object_unref(object);
  // Text that is not JSON leaves its error on the context; the next message starts clean.
  jsc_context_clear_exception(context);
  constexpr std::size_t kMaxText = 4096;
  auto cut = [](std::string& text) {
    // A script's string may hold lone surrogates, which the engine's conversion may pass on.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
      text = valid;
      g_free(valid);
    }
    if (text.size() <= kMaxText) return;
    const char* end = g_utf8_find_prev_char(text.c_str(), text.c_str() + kMaxText + 1);
    text.resize(end ? static_cast<std::size_t>(end - text.c_str()) : 0);
  };
  cut(info.message);
  cut(info.source);
  return info;
}

std::vector<std::pair<std::string, std::string>> RequestHeaderFields(std::string_view lines) {
  // The characters of a token, the only ones a header's name may hold.
  auto token_char = [](unsigned char c) {
    return g_ascii_isalnum(c) || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
  };
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::pair<std::string, std::string>> fields;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    const bool name_ok = std::all_of(name.begin(), name.end(),
                                     [&](char c) { return token_char(static_cast<unsigned char>(c)); });
    const bool value_ok = std::none_of(value.begin(), value.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u < 0x20 && c != '\t') || u == 0x7F;
    });
    if (name_ok && value_ok) fields.emplace_back(std::string(name), std::string(value));
  }
  return fields;
}

std::string DownloadNameOfSuggestion(std::string_view suggested) {
  // The suggestion comes from the server: only its last name part is offered.
  const std::size_t slash = suggested.find_last_of('/');
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  return MakeFileNameFromTitle(suggested);
}

std::string GetStartPage() { return OptionText("Start Page", "about:blank"); }
std::string GetSearchPage() { return OptionText("Search Page", "https://duckduckgo.com/"); }

namespace {
bool SetOptionText(const char* name, const std::string& text) {
  // Stored with its terminating NUL, as every text value of the store.
  return RegWriteValue(RegRoot::kCurrentUser, kOptionsKey, name, REG_SZ, text.c_str(),
                       static_cast<std::uint32_t>(text.size() + 1));
}
}  // namespace

bool SetStartPage(const std::string& address) { return SetOptionText("Start Page", address); }
bool SetSearchPage(const std::string& address) { return SetOptionText("Search Page", address); }

void SetDownloadProgressListener(DownloadProgressListener listener) {
  ProgressListener() = std::move(listener);
}

WebKitWebContext* TheWebContext() {
  static WebKitWebContext* context = [] {
    std::string data = UserFolder(UserFolderKind::kData) + "/brenvo/web";
    std::string cache = UserFolder(UserFolderKind::kCache) + "/brenvo/web";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_sandbox_enabled(made, TRUE);
    // The engine's favicon database stays off (no directory is ever set): the program fetches
    // and caches page icons itself.
    webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    g_signal_connect(made, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    return made;
  }();
  return context;
}

std::string GetWebEngineVersion() {
  static const std::string version = std::to_string(webkit_get_major_version()) + "." +
                                     std::to_string(webkit_get_minor_version()) + "." +
                                     std::to_string(webkit_get_micro_version());
  return version;
}

namespace {

// The text without the blanks around it, which come from pasting and never belong to an
// address.
std::string_view TrimAddressBlanks(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  while (!text.empty() && g_ascii_isspace(text.front())) text.remove_prefix(1);
  return text;
}

}  // namespace

std::string LocalPathOfEnteredText(std::string_view text_in) {
  std::string_view text = TrimAddressBlanks(text_in);
  if (text.empty()) return {};
  if (text[0] == '/') return std::string(text);
  if (text[0] == '~' && (text.size() == 1 || text[1] == '/')) {
    return HomeFolder() + std::string(text.substr(1));
  }
  return LocalPathOfFileUri(text);
}

std::string MakeLoadableUri(std::string_view text_in) {
  std::string text(TrimAddressBlanks(text_in));
  if (text.empty()) return "about:blank";

  std::string local = LocalPathOfEnteredText(text);
  if (!local.empty()) {
    std::size_t dot = local.rfind('.');
    if (dot != std::string::npos && g_ascii_strcasecmp(local.c_str() + dot, ".url") == 0 &&
        g_file_test(local.c_str(), G_FILE_TEST_IS_REGULAR)) {
      std::string target = ReadInternetShortcutUrl(local);
      // Only an address with a scheme is taken: it is loaded as it is, so a shortcut never
      // leads on to the reading of another shortcut, which could loop.
      if (!target.empty() && HasScheme(target)) return target;
    }
    std::string uri = FileUriOfLocalPath(local);
    return uri.empty() ? "about:blank" : uri;
  }
  if (HasScheme(text)) return text;
  return "http://" + text;
}

std::string DisplayTextForUri(std::string_view uri) {
  std::string path = LocalPathOfFileUri(uri);
  return path.empty() ? std::string(uri) : path;
}

namespace {

// Makes an engine view as every browser has it, sunk (the caller owns one reference).
WebKitWebView* NewEngineView(WebKitWebView* related) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kScriptErrorScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(content, kScriptErrorChannel);

  // Each browser has its own settings, so that its text size is its own even when a page
  // opened it from another.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (g_getenv("BRENVO_WEB_NO_GPU")) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  GObject* object;
  if (related) {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                   settings, "user-content-manager", content, nullptr));
  } else {
    object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", TheWebContext(), "settings",
                                   settings, "user-content-manager", content, nullptr));
  }
  g_object_unref(settings);
  g_object_unref(content);
  g_object_ref_sink(object);
  return WEBKIT_WEB_VIEW(object);
}

// The view made ahead of the first browser by StartWebProcessEarly, until a browser takes it.
WebKitWebView* early_view = nullptr;

}  // namespace

void PreloadWebEngine() { StartLoadingWebEngine(); }

void StartWebProcessEarly() {
  if (early_view) return;
  early_view = NewEngineView(nullptr);
  // A script run on the view's empty first document starts its web process without a
  // navigation: the view's history stays empty, and its first navigation keeps that process.
  webkit_web_view_evaluate_javascript(early_view, "0", -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void DropEarlyWebProcess() {
  WebKitWebView* view = std::exchange(early_view, nullptr);
  if (!view) return;
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

std::unique_ptr<WebBrowser> WebBrowser::Create(const WebBrowser* related) {
  WebKitWebView* view = nullptr;
  if (!related) view = std::exchange(early_view, nullptr);
  if (!view) view = NewEngineView(related ? related->impl_->view : nullptr);
  std::unique_ptr<WebBrowser> browser(new WebBrowser());
  browser->impl_ = std::make_unique<Impl>(*browser, view);
  browser->Connect();
  return browser;
}

WebBrowser::WebBrowser() = default;

void WebBrowser::Connect() {
  using S = WebBrowserSignals;
  g_signal_connect(impl_->view, "load-changed", G_CALLBACK(S::LoadChanged), this);
  g_signal_connect(impl_->view, "load-failed", G_CALLBACK(S::LoadFailed), this);
  g_signal_connect(impl_->view, "notify::is-loading", G_CALLBACK(S::IsLoadingNotify), this);
  g_signal_connect(impl_->view, "notify::estimated-load-progress", G_CALLBACK(S::ProgressNotify), this);
  g_signal_connect(impl_->view, "notify::title", G_CALLBACK(S::TitleNotify), this);
  g_signal_connect(impl_->view, "notify::uri", G_CALLBACK(S::UriNotify), this);
  g_signal_connect(impl_->view, "mouse-target-changed", G_CALLBACK(S::MouseTarget), this);
  g_signal_connect(impl_->view, "create", G_CALLBACK(S::Create), this);
  g_signal_connect(impl_->view, "ready-to-show", G_CALLBACK(S::ReadyToShow), this);
  g_signal_connect(impl_->view, "decide-policy", G_CALLBACK(S::DecidePolicy), this);
  g_signal_connect(impl_->view, "close", G_CALLBACK(S::Close), this);
  g_signal_connect(impl_->view, "web-process-terminated", G_CALLBACK(S::ProcessTerminated), this);
  g_signal_connect(impl_->view, "context-menu", G_CALLBACK(S::ContextMenu), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(impl_->view), "changed",
                   G_CALLBACK(S::BackForwardChanged), this);
  g_signal_connect(webkit_web_view_get_window_properties(impl_->view), "notify::geometry",
                   G_CALLBACK(S::GeometryNotify), this);
  g_signal_connect(webkit_web_view_get_user_content_manager(impl_->view),
                   "script-message-received::brenvoScriptError", G_CALLBACK(S::ScriptMessage),
                   this);
}

WebBrowser::~WebBrowser() {
  alive_.reset();
  g_signal_handlers_disconnect_by_data(impl_->view, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(impl_->view), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_window_properties(impl_->view), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(impl_->view), this);
  if (find_connected_) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(impl_->view), this);
  }
  webkit_web_view_stop_loading(impl_->view);
  gtk_widget_destroy(GTK_WIDGET(impl_->view));
  g_object_unref(impl_->view);
}

GtkWidget* WebBrowser::widget() const { return GTK_WIDGET(impl_->view); }

WebKitWebView* EngineViewOf(const WebBrowser& browser) { return WEBKIT_WEB_VIEW(browser.widget()); }

std::string WebBrowser::Navigate2(std::string_view text, std::string_view headers) {
  if (g_ascii_strncasecmp(std::string(text).c_str(), "javascript:", 11) == 0) {
    std::string script(text);
    webkit_web_view_load_uri(impl_->view, script.c_str());
    return script;
  }
  std::string uri = MakeLoadableUri(text);
  impl_->tracker.Ask(uri, std::string(headers), impl_->Shown());
  return uri;
}

void WebBrowser::GoBack() {
  impl_->tracker.TakeOtherNavigation();
  webkit_web_view_go_back(impl_->view);
}
void WebBrowser::GoHome() { Navigate2(GetStartPage()); }
void WebBrowser::GoSearch() { Navigate2(GetSearchPage()); }
void WebBrowser::GoForward() {
  impl_->tracker.TakeOtherNavigation();
  webkit_web_view_go_forward(impl_->view);
}

bool WebBrowser::GoToHistoryOffset(int offset) {
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_nth_item(webkit_web_view_get_back_forward_list(impl_->view), offset);
  if (!item || offset == 0) return false;
  impl_->tracker.TakeOtherNavigation();
  webkit_web_view_go_to_back_forward_list_item(impl_->view, item);
  return true;
}

void WebBrowser::OpenLinkInNewWindow(const std::string& uri, unsigned keys) {
  link_keys_ = keys;
  std::weak_ptr<const void> alive = Watch();
  // A script call counts as a user gesture, so the engine opens the window through the
  // ordinary new-window path, which OnNewWindow2 answers with the keys of the click.
  CallFunction("window.open(u); return '';", {{"u", uri}}, [this, alive](bool, const std::string&) {
    if (!alive.expired()) link_keys_ = 0;
  });
}

void WebBrowser::Stop() { impl_->tracker.Stop(impl_->Shown()); }
void WebBrowser::Refresh() { Refresh2(0); }
void WebBrowser::Refresh2(int level) {
  impl_->tracker.TakeOtherNavigation();
  if (level >= 2) {
    webkit_web_view_reload_bypass_cache(impl_->view);
  } else {
    webkit_web_view_reload(impl_->view);
  }
}

std::string WebBrowser::LocationURL() const {
  const char* uri = webkit_web_view_get_uri(impl_->view);
  return uri ? uri : "";
}

std::string WebBrowser::Title() const {
  const char* title = webkit_web_view_get_title(impl_->view);
  return title ? title : "";
}

std::string WebBrowser::LocationName() const {
  std::string title = Title();
  return title.empty() ? LocationURL() : title;
}

void WebBrowser::SetEvents(WebBrowserEvents* events) { impl_->tracker.SetEvents(events); }
WebBrowserEvents* WebBrowser::events() const { return impl_->tracker.events(); }
int WebBrowser::ReadyState() const { return impl_->tracker.ReadyState(); }
bool WebBrowser::IsLoading() const { return impl_->tracker.IsLoading(); }
bool WebBrowser::ShowsErrorPage() const { return impl_->tracker.ShowsErrorPage(); }
bool WebBrowser::CanGoBack() const { return webkit_web_view_can_go_back(impl_->view); }
bool WebBrowser::CanGoForward() const { return webkit_web_view_can_go_forward(impl_->view); }

namespace {
std::string ItemText(WebKitBackForwardListItem* item) {
  const char* title = webkit_back_forward_list_item_get_title(item);
  if (title && *title) return title;
  const char* uri = webkit_back_forward_list_item_get_uri(item);
  return uri ? uri : "";
}
}  // namespace

std::vector<std::string> WebBrowser::BackTitles() const {
  std::vector<std::string> titles;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(impl_->view);
  for (int n = -1;; --n) {
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, n);
    if (!item) break;
    titles.push_back(ItemText(item));
  }
  return titles;
}

std::vector<std::string> WebBrowser::ForwardTitles() const {
  std::vector<std::string> titles;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(impl_->view);
  for (int n = 1;; ++n) {
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, n);
    if (!item) break;
    titles.push_back(ItemText(item));
  }
  return titles;
}

int WebBrowser::HistoryLength() const {
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(impl_->view);
  return static_cast<int>(webkit_back_forward_list_get_length(list));
}

WindowFeatures WebBrowser::GetWindowFeatures() const {
  WindowFeatures features;
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(impl_->view);
  if (!properties) return features;
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  features.left = geometry.x;
  features.top = geometry.y;
  features.width = geometry.width;
  features.height = geometry.height;
  features.menu_bar = webkit_window_properties_get_menubar_visible(properties);
  features.tool_bar = webkit_window_properties_get_toolbar_visible(properties);
  features.address_bar = webkit_window_properties_get_locationbar_visible(properties);
  features.status_bar = webkit_window_properties_get_statusbar_visible(properties);
  features.resizable = webkit_window_properties_get_resizable(properties);
  return features;
}

void WebBrowser::RunScript(std::string_view script,
                           std::function<void(bool ok, const std::string& result)> done) {
  auto* call = new JsCall{alive_, std::move(done)};
  webkit_web_view_evaluate_javascript(impl_->view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, OnScriptFinished, call);
}

void WebBrowser::CallFunction(std::string_view body,
                              const std::vector<std::pair<std::string, std::string>>& arguments,
                              std::function<void(bool ok, const std::string& result)> done) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [name, value] : arguments) {
    g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
  }
  // The engine reads the arguments but takes no reference of its own, so the floating
  // reference from the builder is sunk here and dropped once the call has been made.
  GVariant* argument_map = g_variant_ref_sink(g_variant_builder_end(&builder));
  auto* call = new JsCall{alive_, std::move(done)};
  webkit_web_view_call_async_javascript_function(
      impl_->view, body.data(), static_cast<gssize>(body.size()), argument_map, kIsolatedWorld, nullptr,
      nullptr, OnFunctionFinished, call);
  g_variant_unref(argument_map);
}

void WebBrowser::SetZoomLevel(double level) { webkit_web_view_set_zoom_level(impl_->view, level); }
double WebBrowser::ZoomLevel() const { return webkit_web_view_get_zoom_level(impl_->view); }

void WebBrowser::SetTextSizeFactor(double factor) {
  WebKitSettings* settings = webkit_web_view_get_settings(impl_->view);
  // The engine's own defaults (16 and 13 pixels) scaled.
  webkit_settings_set_default_font_size(settings, static_cast<guint32>(std::lround(16 * factor)));
  webkit_settings_set_default_monospace_font_size(settings,
                                                  static_cast<guint32>(std::lround(13 * factor)));
}

void WebBrowser::SetCustomCharset(const std::string& charset) {
  impl_->tracker.TakeOtherNavigation();
  webkit_web_view_set_custom_charset(impl_->view, charset.empty() ? nullptr : charset.c_str());
}

std::string WebBrowser::CustomCharset() const {
  const char* charset = webkit_web_view_get_custom_charset(impl_->view);
  return charset ? charset : "";
}

namespace {
struct BytesCall {
  std::weak_ptr<const void> alive;
  std::function<void(bool, std::string)> done;
};
struct BoolCall {
  std::weak_ptr<const void> alive;
  std::function<void(bool)> done;
  WebKitFindController* controller = nullptr;
  gulong found = 0;
  gulong failed = 0;
};
}  // namespace

bool WebBrowser::GetSource(std::function<void(bool ok, std::string bytes)> done) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(impl_->view);
  if (!resource) return false;
  auto* call = new BytesCall{alive_, std::move(done)};
  webkit_web_resource_get_data(
      resource, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BytesCall> call(static_cast<BytesCall*>(data));
        gsize length = 0;
        GError* error = nullptr;
        guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result,
                                                            &length, &error);
        std::string text;
        if (bytes) text.assign(reinterpret_cast<const char*>(bytes), length);
        g_free(bytes);
        bool ok = error == nullptr;
        if (error) g_error_free(error);
        if (!call->alive.expired() && call->done) call->done(ok, std::move(text));
      },
      call);
  return true;
}

void WebBrowser::CountMatches(const std::string& text, std::function<void(unsigned)> done) {
  ConnectFindController();
  count_answers_.push_back(std::move(done));
  webkit_find_controller_count_matches(
      webkit_web_view_get_find_controller(impl_->view), text.c_str(),
      WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
}

void WebBrowser::ConnectFindController() {
  if (find_connected_) return;
  // The controller answers every search and every count once, in the order in which they were
  // asked, so the answers are matched to the calls that wait for them in turn. One handler per
  // call would hand the first answer to every call that waits.
  find_connected_ = true;
  WebKitFindController* controller = webkit_web_view_get_find_controller(impl_->view);
  g_signal_connect(controller, "found-text",
                   G_CALLBACK(+[](WebKitFindController*, guint, gpointer data) {
                     static_cast<WebBrowser*>(data)->AnswerFind(true);
                   }),
                   this);
  g_signal_connect(controller, "failed-to-find-text",
                   G_CALLBACK(+[](WebKitFindController*, gpointer data) {
                     static_cast<WebBrowser*>(data)->AnswerFind(false);
                   }),
                   this);
  g_signal_connect(controller, "counted-matches",
                   G_CALLBACK(+[](WebKitFindController*, guint count, gpointer data) {
                     static_cast<WebBrowser*>(data)->AnswerCount(count);
                   }),
                   this);
}

void WebBrowser::AnswerCount(unsigned count) {
  if (count_answers_.empty()) return;
  std::function<void(unsigned)> done = std::move(count_answers_.front());
  count_answers_.pop_front();
  if (done) done(count);
}

void WebBrowser::ExpectFindAnswer(std::function<void(bool)> done) {
  ConnectFindController();
  find_answers_.push_back(std::move(done));
}

void WebBrowser::AnswerFind(bool found) {
  if (find_answers_.empty()) return;
  std::function<void(bool)> done = std::move(find_answers_.front());
  find_answers_.pop_front();
  if (done) done(found);
}

void WebBrowser::Find(const std::string& text, bool backwards, std::function<void(bool)> done,
                      bool match_case) {
  ExpectFindAnswer(std::move(done));
  guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (!match_case) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
  if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  webkit_find_controller_search(webkit_web_view_get_find_controller(impl_->view), text.c_str(), options,
                                G_MAXUINT);
}

void WebBrowser::FindNext(bool backwards, std::function<void(bool)> done) {
  ExpectFindAnswer(std::move(done));
  WebKitFindController* controller = webkit_web_view_get_find_controller(impl_->view);
  if (backwards) {
    webkit_find_controller_search_previous(controller);
  } else {
    webkit_find_controller_search_next(controller);
  }
}

void WebBrowser::FindFinish() {
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(impl_->view));
}

void WebBrowser::PrintToPdf(const std::string& path, std::function<void(bool ok)> done) {
  WebKitPrintOperation* operation = webkit_print_operation_new(impl_->view);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, FileUriOfLocalPath(path).c_str());
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  auto* call = new BoolCall{alive_, std::move(done), nullptr, 0, 0};
  g_signal_connect_data(operation, "failed",
                        G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                          auto* call = static_cast<BoolCall*>(data);
                          auto done = std::move(call->done);
                          if (!call->alive.expired() && done) done(false);
                        }),
                        call, nullptr, GConnectFlags(0));
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
        auto* call = static_cast<BoolCall*>(data);
        auto done = std::move(call->done);
        if (!call->alive.expired() && done) done(true);
        g_object_unref(operation);
      }),
      call, [](gpointer data, GClosure*) { delete static_cast<BoolCall*>(data); },
      GConnectFlags(0));
  webkit_print_operation_print(operation);
}

void WebBrowser::SaveAsArchive(const std::string& path, std::function<void(bool ok)> done) {
  GFile* file = g_file_new_for_path(path.c_str());
  auto* call = new BoolCall{alive_, std::move(done), nullptr, 0, 0};
  webkit_web_view_save_to_file(
      impl_->view, file, WEBKIT_SAVE_MODE_MHTML, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BoolCall> call(static_cast<BoolCall*>(data));
        GError* error = nullptr;
        bool ok = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        if (!call->alive.expired() && call->done) call->done(ok);
      },
      call);
  g_object_unref(file);
}

void WebBrowser::UpdateCommandState() {
  bool back = CanGoBack();
  bool forward = CanGoForward();
  std::weak_ptr<const void> alive = Watch();
  if (forward != can_forward_) {
    can_forward_ = forward;
    if (events()) events()->OnCommandStateChange(kCommandStateForward, forward);
    if (alive.expired()) return;
  }
  if (back != can_back_) {
    can_back_ = back;
    if (events()) events()->OnCommandStateChange(kCommandStateBack, back);
  }
}
