/*
 * Implements the Page-Tab web view. It passes browser engine events to its owner as state codes
 * and as address and title calls. It also caches status, progress, busy, secure and zone values so
 * that Activate can replay them. A Page-Tab link is carried through a load in three steps:
 * NavigateLink stores the script and the frame list, OnDocumentComplete restores frames through an
 * injected script, and OnProgressChange posts the pending script once the page is ready. Any owner
 * callback may destroy the view, so methods hold a Watch() weak pointer and stop once it expires.
 * After ClosePage sets Closed, event handlers return early.
 */
#include "browser/page_tab_view.h"

#include <glib.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstring>

#include "browser/find_bar.h"
#include "browser/popup_view.h"
#include "platform/registry.h"
#include "platform/security_zone.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"

namespace {

constexpr const char* kFontSizeKey =
    "Software\\Microsoft\\Internet Explorer\\international\\Scripts\\3";

// Empty until the desktop installs a provider. ApplyZoom checks it before calling and uses 100 %
// without one.
std::function<CQV_WEBView::ZoomDefaults()>& ZoomDefaultsProvider() {
  static std::function<CQV_WEBView::ZoomDefaults()> provider;
  return provider;
}

// Empty until installed. OnNewWindow2 tries it only when the view has no owner.
std::function<CQVH_HTMLView*(CQV_WEBView*, WebBrowser**)>& PopupFactory() {
  static std::function<CQVH_HTMLView*(CQV_WEBView*, WebBrowser**)> factory;
  return factory;
}

// Compares only strlen(prefix) bytes and ignores ASCII case. A text shorter than the prefix fails,
// because its terminating NUL differs.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return g_ascii_strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Frame restore, run in the program's isolated script world. It counts the frames whose
// address can be read at every depth and, only when that count equals the number of stored
// addresses, sets the frames of the first two levels that do not already show theirs. It
// returns how many stored addresses it used, or -1 when the count did not match.
constexpr const char* kRestoreFramesScript = R"JS(
var list = frames.split('\r\n');
function readable(w) { try { return String(w.location.href); } catch (e) { return null; } }
var count = 0;
function walk(w) {
  var n = 0;
  try { n = w.frames.length; } catch (e) { return; }
  for (var i = 0; i < n; i++) {
    var f = w.frames[i];
    if (readable(f) !== null) count++;
    walk(f);
  }
}
walk(window);
if (count !== list.length) return -1;
var used = 0;
function restore(w, depth) {
  var n = 0;
  try { n = w.frames.length; } catch (e) { return; }
  for (var i = 0; i < n && used < list.length; i++) {
    var f = w.frames[i];
    var wanted = list[used++];
    var now = readable(f);
    if (now === null) now = '';
    now = now.split('%20').join(' ');
    if (now.toLowerCase() !== wanted.toLowerCase()) {
      try { f.location.href = wanted; } catch (e) {}
    }
    if (depth === 0) restore(f, 1);
  }
}
restore(window, 0);
return used;
)JS";

// The script returns 'fail' when there is no body. It returns 'same' when the zoom already equals
// text, and an unset zoom counts as '100%'. Otherwise it writes the zoom and returns 'set'.
constexpr const char* kZoomScript = R"JS(
var b = document.body;
if (!b) return 'fail';
var z = b.style.zoom;
if (z === text || (!z && text === '100%')) return 'same';
b.style.zoom = text;
return 'set';
)JS";

}  // namespace

std::string AddressOrigin(const std::string& url) {
  // The scheme's normalisation gives the scheme in small letters and a port that was left out
  // as the scheme's own, so that "http://a/" and "http://a:80/" are one origin.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr);
  // An address that cannot be parsed has no origin. RunPendingScript treats an empty origin as
  // never matching.
  if (!uri) return {};
  std::string origin;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme && host && *host) {
    // A scheme without a port of its own has port 0.
    origin = std::string(scheme) + "://" + CaseFold(host) + ":" +
             std::to_string(std::max(g_uri_get_port(uri), 0));
  } else if (scheme && g_ascii_strcasecmp(scheme, "file") == 0) {
    origin = "file://";
  }
  g_uri_unref(uri);
  return origin;
}

void CQV_WEBView::HistoryGo(int offset) {
  if (browser()) browser()->GoToHistoryOffset(offset);
}

void CQV_WEBView::SetZoomDefaultsProvider(std::function<ZoomDefaults()> provider) {
  ZoomDefaultsProvider() = std::move(provider);
}
void CQV_WEBView::SetPopupFactory(
    std::function<CQVH_HTMLView*(CQV_WEBView*, WebBrowser**)> factory) {
  PopupFactory() = std::move(factory);
}

CQV_WEBView::CQV_WEBView() {
  set_name("Brenvo:WebView");
  // The text size is read from the settings store, with 2 when the value is absent. Create applies
  // it only when it lies in 0..4.
  TextSize = static_cast<int>(RegReadDword(RegRoot::kCurrentUser, kFontSizeKey, "IEFontSize", 2));
}

CQV_WEBView::~CQV_WEBView() {
  // Set so that events arriving during teardown are ignored. Killing the timers keeps the close
  // timer from firing on a freed view.
  Closed = true;
  timers_.KillAll();
}

CQV_WEBView* CQV_WEBView::CreateView(IQV_WEBViewOwner* owner, Gtk::Container& parent,
                                     const CQVH_HTMLView* opener) {
  Gtk::Main::init_gtkmm_internals();
  auto view = std::make_unique<CQV_WEBView>();
  view->Owner = owner;
  if (!view->Create(parent, opener)) return nullptr;  // Freed here, exactly once.
  return view.release();
}

bool CQV_WEBView::Create(Gtk::Container& parent, const CQVH_HTMLView* opener) {
  if (!CreateBrowser(opener ? opener->browser() : nullptr)) return false;
  // A stored size outside 0..4 leaves the engine's own text size in place.
  if (TextSize >= 0 && TextSize <= 4) browser()->SetTextSizeFactor(TextSizeFactor(TextSize));
  // Managed only after the browser exists. On failure, the unique_ptr in CreateView still owns the
  // view and deletes it; after this line the parent container deletes it.
  Gtk::manage(this);
  parent.add(*this);
  show();
  return true;
}

void CQV_WEBView::State(int code, long value, const std::string& text, long extra) {
  if (Owner) Owner->OnViewState(this, code, value, text, extra);
}

void CQV_WEBView::TellAddress(const std::string& url) {
  // An empty address is not kept as the reported one, but the owner is still told of it.
  // ReportAddress without a browser passes an empty address.
  if (!url.empty()) reported_url_ = url;
  if (Owner) Owner->OnURLChanged(this, url);
}

void CQV_WEBView::ReportAddress() {
  TellAddress(browser() ? browser()->LocationURL() : std::string());
}

void CQV_WEBView::SetBusy(int busy) {
  // Only changes are reported, so repeated load-start events send a single busy state.
  if (Busy == busy) return;
  Busy = busy;
  State(kViewStateBusy, busy);
}

void CQV_WEBView::UpdateZoneAndSecure(const std::string& url) {
  std::weak_ptr<const void> alive = Watch();
  unsigned zone = 0;
  // Zone starts at -1, so the first successful lookup is always reported. A failed lookup leaves
  // the zone unchanged.
  if (GetUrlSecurityZone(url.c_str(), zone) && static_cast<int>(zone) != Zone) {
    Zone = static_cast<int>(zone);
    State(kViewStateZone, Zone);
    // The owner may have destroyed the view inside State, so the secure flag is not touched after
    // that.
    if (alive.expired()) return;
  }
  int secure = StartsWithNoCase(url, "https:") ? 1 : 0;
  if (secure != Secure) {
    Secure = secure;
    State(kViewStateSecure, secure);
  }
}

void CQV_WEBView::NavigateLink(const std::string& url, const std::string& script,
                               const std::string& frames) {
  PendingScript = script;
  PendingFrames.clear();
  std::size_t start = 0;
  while (true) {
    // Splits on CRLF. Example: "a\r\nb" gives ["a","b"]. A trailing CRLF adds no empty last entry,
    // but "a\r\n\r\nb" keeps an empty middle one. Empty frames give an empty list.
    std::size_t end = frames.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < frames.size()) PendingFrames.push_back(frames.substr(start));
      break;
    }
    PendingFrames.push_back(frames.substr(start, end - start));
    start = end + 2;
  }
  // The base's navigation, with the address the browser made loadable: the script is later
  // compared against that address's origin.
  script_origin_ = browser() ? AddressOrigin(browser()->Navigate2(url)) : std::string();
}

void CQV_WEBView::Navigate2(const std::string& url, unsigned flags, const std::string& target,
                            const std::string& headers) {
  // A plain navigation drops the pending link script and frames so that they are not applied to an
  // unrelated page. RunPendingScript also comes through here, so running the script discards any
  // frames still pending.
  PendingScript.clear();
  PendingFrames.clear();
  CQVH_HTMLView::Navigate2(url, flags, target, headers);
}

void CQV_WEBView::SetHomeLink(const std::string& url, const std::string& script,
                              const std::string& frames) {
  HomeUrl = url;
  HomeScript = script;
  HomeFrames = frames;
}

void CQV_WEBView::ClosePage() {
  Closed = true;
  // The owner may be gone before this view is: it is never called again.
  Owner = nullptr;
  if (browser()) browser()->Stop();
  if (find_bar_) find_bar_->hide();
  // The callback kills its own timer id, so the destroy is posted only once.
  timers_.Set(TIMER_VIEW_CLOSE, kCloseDelayMs, [this](unsigned id) {
    timers_.Kill(id);
    // Destroyed from a posted call, outside the timer's own callback.
    PostCall(lifeline_, [this] { gtk_widget_destroy(GTK_WIDGET(gobj())); });
  });
  // The view disappears at once, while its widget lives on for kCloseDelayMs with every event
  // ignored.
  hide();
}

void CQV_WEBView::Activate(bool active) {
  // Replays status, progress, secure, busy and zone in that order. Each owner call may destroy the
  // view, hence the checks between them. Deactivation does nothing.
  if (active && Owner) {
    std::weak_ptr<const void> alive = Watch();
    State(kViewStateStatusText, 0, StatusText);
    if (alive.expired()) return;
    State(kViewStateProgress, Progress, {}, ProgressMax);
    if (alive.expired()) return;
    State(kViewStateSecure, Secure);
    if (alive.expired()) return;
    State(kViewStateBusy, Busy);
    if (alive.expired()) return;
    State(kViewStateZone, Zone);
  }
}

bool CQV_WEBView::OnCommand(unsigned id, int source) {
  (void)source;
  switch (id) {
    case ID_FILE_OPEN:
      // Swallowed: the command is reported as handled without doing anything.
      return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
      // Print and direct print send the same print command, with the top-level window as the
      // dialog's parent.
      if (browser()) ExecWB(*browser(), OLECMDID_PRINT, 0, get_toplevel()->gobj());
      return true;
    case ID_FILE_PRINT_PREVIEW:
      if (browser()) ExecWB(*browser(), OLECMDID_PRINTPREVIEW, 0, get_toplevel()->gobj());
      return true;
    default:
      // Anything else goes to OnViewCommand, which returns false for ids it does not know.
      return OnViewCommand(id);
  }
}

std::string CQV_WEBView::GetPageTitle() const {
  if (!Title.empty()) return Title;
  // When no title event has come, or its title was empty, the engine's location name is used.
  return browser() ? browser()->LocationName() : std::string();
}

bool CQV_WEBView::IsBlank() const {
  return browser() && g_ascii_strcasecmp(browser()->LocationURL().c_str(), "about:blank") == 0;
}

bool CQV_WEBView::ShowsNoPage() const {
  // A load that the engine hands over as a download leaves the view where it was: a view that
  // had shown nothing before keeps no address.
  return browser() && browser()->LocationURL().empty();
}

bool CQV_WEBView::GetTravelList(int kind, std::vector<std::string>* titles) const {
  // An invalid kind is rejected before clearing, so titles is left untouched. Without a browser
  // the result is an empty list and true.
  if (!titles || (kind != 1 && kind != 2)) return false;
  titles->clear();
  if (!browser()) return true;
  return GetTravelLogTitles(browser(), kind, titles);
}

void CQV_WEBView::ApplyZoom(int percent, std::function<void(bool written)> done) {
  std::string url = browser() ? browser()->LocationURL() : std::string();
  // An empty or blank page has nothing to zoom. done hears false at once, before returning.
  if (url.empty() || url == "about:blank") {
    if (done) done(false);
    return;
  }
  if (percent == 0) {
    ZoomDefaults defaults;
    if (ZoomDefaultsProvider()) defaults = ZoomDefaultsProvider()();
    // Example: a provider giving {120, use_previous} with Zoom 150 yields 150. With Zoom still -1
    // it yields 120. With no provider it yields 100.
    percent = defaults.use_previous && Zoom > 0 ? Zoom : defaults.factor;
  }
  std::string text = std::to_string(percent) + "%";
  std::weak_ptr<const void> alive = Watch();
  // Records the request in flight. A reply resets it to 0 only if no newer request replaced it,
  // and StepZoom steps from it.
  zoom_asked_ = percent;
  browser()->CallFunction(kZoomScript, {{"text", text}},
                          [this, alive, percent, done](bool ok, const std::string& result) {
                            if (alive.expired()) return;
                            if (zoom_asked_ == percent) zoom_asked_ = 0;
                            bool written = ok && result == "set";
                            // 'same' and 'set' both count as applied zoom. done hears true only
                            // for 'set'. 'fail' or a failed call leaves Zoom unchanged.
                            if (ok && (result == "set" || result == "same")) Zoom = percent;
                            if (done) done(written);
                          });
}

void CQV_WEBView::OnBeforeNavigate2(const std::string& url) {
  if (Closed) return;
  std::weak_ptr<const void> alive = Watch();
  // A new load clears the flag set when the web process died.
  process_gone_ = false;
  SetBusy(1);
  if (alive.expired()) return;
  UpdateZoneAndSecure(url);
  if (alive.expired()) return;
  CQVH_HTMLView::OnBeforeNavigate2(url);
  // Set after the base hook. OnDownloadComplete reads it to avoid reporting an address in the
  // middle of a navigation.
  InNavigation = true;
  State(kViewStateNavigating);
  if (alive.expired()) return;
  // The engine widget already fills the view; the first layout needs nothing more.
  FirstLayout = false;
}

void CQV_WEBView::OnNavigateComplete2(const std::string& url) {
  // The base hook runs even for a closed view. Only this view's own work is skipped.
  CQVH_HTMLView::OnNavigateComplete2(url);
  if (Closed) return;
  InNavigation = false;
  std::weak_ptr<const void> alive = Watch();
  TellAddress(url);
  if (alive.expired()) return;
  // Arms the pending script. The first later progress event whose ready state is complete posts
  // it.
  ScriptArmed = true;
  // OnNewWindow2 sets FirstUrlIsHome on the view it made. The first committed address becomes the
  // home, with no script or frames.
  if (FirstUrlIsHome) {
    SetHomeLink(url, {}, {});
    FirstUrlIsHome = false;
  }
}

void CQV_WEBView::OnDocumentComplete(const std::string& url) {
  CQVH_HTMLView::OnDocumentComplete(url);
  if (Closed) return;
  std::weak_ptr<const void> alive = Watch();
  SetBusy(0);
  if (alive.expired()) return;
  UpdateZoneAndSecure(url);
  if (alive.expired()) return;
  // Prefers the browser's current address and uses the event's url only without a browser.
  LastUrl = browser() ? browser()->LocationURL() : url;
  RestoreFrames();
  // Popup views clear applies_page_zoom_. Blank and empty pages get no zoom.
  if (applies_page_zoom_ && !url.empty() && url != "about:blank") ApplyZoom(0);
  State(kViewStateComplete, 0, url);
}

void CQV_WEBView::OnDownloadBegin() {
  if (Closed) return;
  // A download starting means there is something Refresh can load again.
  CanRefresh = true;
  SetBusy(1);
}

void CQV_WEBView::OnDownloadComplete() {
  if (Closed) return;
  std::weak_ptr<const void> alive = Watch();
  std::string url = browser() ? browser()->LocationURL() : std::string();
  DecodeUrlSpaces(url);
  std::string path = DisplayTextForUri(url);
  // Refresh is disabled only when the address's display text differs from the address and names an
  // existing file.
  CanRefresh = !(path != url && g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
  UpdateZoneAndSecure(url);
  if (alive.expired()) return;
  SetBusy(0);
  if (alive.expired()) return;
  LastUrl = url;
  // Outside a navigation only, since OnNavigateComplete2 reports the address otherwise. Owner is
  // checked again because the owner callback may close the view and clear it.
  if (Owner && !InNavigation) {
    TellAddress(url);
    if (alive.expired() || !Owner) return;
    Owner->OnURLChanged2(this, url);
  }
}

void CQV_WEBView::OnProgressChange(long progress, long maximum) {
  if (Closed) return;
  std::weak_ptr<const void> alive = Watch();
  CQVH_HTMLView::OnProgressChange(progress, maximum);
  Progress = progress;
  ProgressMax = maximum;
  State(kViewStateProgress, progress, {}, maximum);
  if (alive.expired()) return;
  if (ScriptArmed && browser() && browser()->ReadyState() == kReadyStateComplete) {
    // Cleared first so the script runs at most once per armed navigation. It is posted through
    // lifeline_ rather than run inside this progress callback.
    ScriptArmed = false;
    if (!PendingScript.empty()) PostCall(lifeline_, [this] { RunPendingScript(); });
  }
}

void CQV_WEBView::RunPendingScript() {
  if (PendingScript.empty()) return;
  std::string script = PendingScript;
  PendingScript.clear();
  // Only javascript: addresses are checked against the link's origin. Any other script address is
  // navigated without a check.
  if (StartsWithNoCase(script, "javascript:")) {
    // A Library's script runs only in the page of its own site: a page that went elsewhere
    // does not get it.
    std::string here = AddressOrigin(browser() ? browser()->LocationURL() : std::string());
    if (here.empty() || here != script_origin_) return;
  }
  Navigate2(script);
}

void CQV_WEBView::RestoreFrames() {
  // restoring_frames_ keeps a second restore from starting while one reply is still outstanding.
  if (PendingFrames.empty() || !browser() || restoring_frames_) return;
  std::string joined;
  for (std::size_t i = 0; i < PendingFrames.size(); ++i) {
    // Rejoined with CRLF because the script splits its input on CRLF.
    if (i) joined += "\r\n";
    joined += PendingFrames[i];
  }
  restoring_frames_ = true;
  std::weak_ptr<const void> alive = Watch();
  browser()->CallFunction(kRestoreFramesScript, {{"frames", joined}},
                          [this, alive, joined](bool ok, const std::string& result) {
                            if (alive.expired()) return;
                            restoring_frames_ = false;
                            int used = ok ? std::atoi(result.c_str()) : -1;
                            // Failure, a count mismatch (-1) and 0 used all leave the list for the
                            // next document completion.
                            if (used <= 0) return;
                            // Only the list sent is consumed; a newer navigation replaced it.
                            std::string now;
                            for (std::size_t i = 0; i < PendingFrames.size(); ++i) {
                              if (i) now += "\r\n";
                              now += PendingFrames[i];
                            }
                            if (now != joined) return;
                            // Example: three frames pending and a result of 2 erase the first two,
                            // leaving the third pending.
                            std::size_t count = std::min<std::size_t>(used, PendingFrames.size());
                            PendingFrames.erase(PendingFrames.begin(),
                                                PendingFrames.begin() + count);
                          });
}

void CQV_WEBView::OnStatusTextChange(const std::string& text) {
  if (Closed) return;
  // Cached so that Activate can replay it.
  StatusText = text;
  State(kViewStateStatusText, 0, text);
}

void CQV_WEBView::OnTitleChange(const std::string& title) {
  CQVH_HTMLView::OnTitleChange(title);
  if (Closed) return;
  // The main window's title belongs to the desktop, which shows the current view's title;
  // a view in the background must not overwrite it.
  Title = title;
  if (Owner) Owner->OnTitleChanged(this, title);
}

void CQV_WEBView::OnCommandStateChange(int command, bool enabled) {
  // These flags decide whether Back and Forward have somewhere to go.
  if (command == kCommandStateForward) CanGoForward = enabled;
  if (command == kCommandStateBack) CanGoBack = enabled;
}

void CQV_WEBView::OnOpenInNewWindowCommand() {
  if (Closed) return;
  CQVH_HTMLView::OnOpenInNewWindowCommand();
}

void CQV_WEBView::OnNewWindow2(WebBrowser** out, bool* cancel) {
  // Without a browser the ready state counts as complete.
  int ready = browser() ? browser()->ReadyState() : kReadyStateComplete;
  unsigned cause = 0;
  if (browser() || Closed) {
    // A link clicked with Ctrl, Shift or the middle button is the user's request as much as
    // the context menu's "Open Link in New Window".
    bool user = OpenInNewWindowPending || (browser() && browser()->NewWindowKeyState() != 0);
    if (Closed && ready != kReadyStateComplete) {
      // The engine has no window of its own to open: nothing opens.
      *cancel = true;
      return;
    }
    OpenInNewWindowPending = false;
    // A view with neither a browser nor Closed set passes cause 0 to the owner or factory.
    cause = user ? kNewPageCauseOpenInNewWindow : kNewPageCauseSitePopup;
    *out = nullptr;
    // A popup that the engine already refused stays refused.
    if (!user && *cancel) return;
  }
  *cancel = true;
  *out = nullptr;
  // cancel is already true, so a failing owner or factory leaves the request cancelled.
  CQVH_HTMLView* made = nullptr;
  if (Owner) {
    made = Owner->OnNewWindow(this, out, cause);
  } else if (PopupFactory()) {
    made = PopupFactory()(this, out);
  }
  if (!made) {
    *cancel = true;
    *out = nullptr;
    return;
  }
  // The view made for a page's window takes its first address as its home.
  made->FirstUrlIsHome = true;
  *cancel = *out == nullptr;
}

void CQV_WEBView::OnWindowClosing() {
  if (Closed) return;
  // A page closing its own window is only reported. The owner decides what happens to the view.
  State(kViewStateClosed);
}

void CQV_WEBView::OnScriptError(const ScriptErrorInfo& error) {
  if (Closed) return;
  CQVH_HTMLView::OnScriptError(error);
}

void CQV_WEBView::OnWebProcessTerminated() {
  if (Closed) return;
  // Stays true until the next OnBeforeNavigate2. Busy ends because the load cannot complete.
  process_gone_ = true;
  SetBusy(0);
}

void CQV_WEBView::OnFileDownloadEnded() {
  // Without an owner, for example after ClosePage, the event is dropped.
  if (Closed || !Owner) return;
  Owner->OnFileDownloadEnded(this);
}
