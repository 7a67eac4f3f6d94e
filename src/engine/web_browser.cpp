#include "engine/web_browser.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/load_tracker.h"
#include "engine/web_engine.h"
#include "platform/file_io.h"
#include "platform/weak_ref.h"

namespace {

constexpr const char* kIsolatedWorld = "brenvo";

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

  void ShowErrorPage(const std::string& uri, const std::string& reason) override {
    // The page the engine shows for a load that failed: the reason, under the failed address.
    // That address is the page's base too, which makes the engine take the page shown again over
    // itself (Refresh, or the address asked for once more) as the same page: it replaces its
    // entry of the back and forward lists instead of adding another.
    gchar* text = g_markup_escape_text(reason.c_str(), -1);
    const std::string html = std::string("<html><body>") + text + "</body></html>";
    g_free(text);
    webkit_web_view_load_alternate_html(view, html.c_str(), uri.c_str(), uri.c_str());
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

  static void FileDownloadEnded(WebBrowser* self) {
    if (self->events()) self->events()->OnFileDownloadEnded();
  }

  static void ProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                gpointer data) {
    Tracker(data).ProcessTerminated(ShownBy(view));
  }

  static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer data) {
    WebBrowser* self = Of(data);
    if (!self->events()) return;
    self->events()->OnScriptError(ScriptErrorOfMessage(result));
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
// The browser of an engine view, kept on the view for as long as the browser is there: a
// download keeps the view that started it, which may outlive its browser.
constexpr const char* kBrowserOfViewKey = "brenvo-browser";
}  // namespace

void ReportFileDownloadEnded(WebKitWebView* view) {
  if (!view) return;
  if (auto* browser = static_cast<WebBrowser*>(g_object_get_data(G_OBJECT(view), kBrowserOfViewKey)))
    WebBrowserSignals::FileDownloadEnded(browser);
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
    const bool name_ok = std::all_of(name.begin(), name.end(), [&](char c) {
      return token_char(static_cast<unsigned char>(c));
    });
    const bool value_ok = std::none_of(value.begin(), value.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return (u < 0x20 && c != '\t') || u == 0x7F;
    });
    if (name_ok && value_ok) fields.emplace_back(std::string(name), std::string(value));
  }
  return fields;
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
    FollowDownloads(made);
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

std::unique_ptr<WebBrowser> WebBrowser::Create(const WebBrowser* related) {
  WebKitWebView* view = nullptr;
  if (!related) view = TakeEarlyEngineView();
  if (!view) view = NewEngineView(related ? related->impl_->view : nullptr);
  std::unique_ptr<WebBrowser> browser(new WebBrowser());
  browser->impl_ = std::make_unique<Impl>(*browser, view);
  browser->Connect();
  return browser;
}

WebBrowser::WebBrowser() = default;

void WebBrowser::Connect() {
  using S = WebBrowserSignals;
  struct Handler {
    const char* signal;
    GCallback callback;
  };
  const Handler view_handlers[] = {
      {"load-changed", G_CALLBACK(S::LoadChanged)},
      {"load-failed", G_CALLBACK(S::LoadFailed)},
      {"notify::is-loading", G_CALLBACK(S::IsLoadingNotify)},
      {"notify::estimated-load-progress", G_CALLBACK(S::ProgressNotify)},
      {"notify::title", G_CALLBACK(S::TitleNotify)},
      {"notify::uri", G_CALLBACK(S::UriNotify)},
      {"mouse-target-changed", G_CALLBACK(S::MouseTarget)},
      {"create", G_CALLBACK(S::Create)},
      {"ready-to-show", G_CALLBACK(S::ReadyToShow)},
      {"decide-policy", G_CALLBACK(S::DecidePolicy)},
      {"close", G_CALLBACK(S::Close)},
      {"web-process-terminated", G_CALLBACK(S::ProcessTerminated)},
      {"context-menu", G_CALLBACK(S::ContextMenu)},
  };
  WebKitWebView* view = impl_->view;
  g_object_set_data(G_OBJECT(view), kBrowserOfViewKey, this);
  for (const Handler& handler : view_handlers) {
    g_signal_connect(view, handler.signal, handler.callback, this);
  }
  g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                   G_CALLBACK(S::BackForwardChanged), this);
  g_signal_connect(webkit_web_view_get_window_properties(view), "notify::geometry",
                   G_CALLBACK(S::GeometryNotify), this);
  ConnectScriptErrors(webkit_web_view_get_user_content_manager(view), G_CALLBACK(S::ScriptMessage),
                      this);
}

WebBrowser::~WebBrowser() {
  alive_.reset();
  WebKitWebView* view = impl_->view;
  g_object_set_data(G_OBJECT(view), kBrowserOfViewKey, nullptr);
  g_signal_handlers_disconnect_by_data(view, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_window_properties(view), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), this);
  if (find_connected_) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view), this);
  }
  webkit_web_view_stop_loading(view);
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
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
  WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(
      webkit_web_view_get_back_forward_list(impl_->view), offset);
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
  // The error page of an address on a refused port is the program's own, which the engine would
  // reload as its empty page. The address is asked for again instead, and fails again.
  if (const std::string uri = LocationURL();
      impl_->tracker.ShowsErrorPage() && LoadTracker::IsRefusedPort(uri)) {
    impl_->tracker.Ask(uri, std::string(), impl_->Shown());
    return;
  }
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
  webkit_web_view_evaluate_javascript(impl_->view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      OnScriptFinished, call);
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
      impl_->view, body.data(), static_cast<gssize>(body.size()), argument_map, kIsolatedWorld,
      nullptr, nullptr, OnFunctionFinished, call);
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
