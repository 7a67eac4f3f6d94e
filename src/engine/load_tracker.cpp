#include "engine/load_tracker.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// The engine's empty document, which it also shows in place of a load it dropped.
bool IsEmptyPage(std::string_view uri) { return uri.empty() || uri == "about:blank"; }

// Whether `next` names the page at `current` with a fragment: the engine then only moves
// within the page.
bool IsMoveWithinPage(std::string_view current, std::string_view next) {
  const std::size_t hash = next.find('#');
  if (current.empty() || hash == std::string_view::npos) return false;
  return current.substr(0, current.find('#')) == next.substr(0, hash);
}

// The ports that browsers keep closed to the web (the "bad ports" of the Fetch standard), which
// the engine refuses to connect to. Sorted.
constexpr std::uint16_t kRefusedPorts[] = {
    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,
    43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,
    115,  117,  119,  123,  135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,
    514,  515,  526,  530,  531,  532,  540,  548,  554,  556,  563,  587,  601,  636,  989,
    990,  993,  995,  1719, 1720, 1723, 2049, 3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665,
    6666, 6667, 6668, 6669, 6679, 6697, 10080};

}  // namespace

bool LoadTracker::IsRefusedPort(std::string_view uri) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 ||
                              g_ascii_strcasecmp(scheme, "https") == 0);
  const int port = g_uri_get_port(parsed);
  g_uri_unref(parsed);
  return web && port > 0 && port <= 0xFFFF &&
         std::binary_search(std::begin(kRefusedPorts), std::end(kRefusedPorts),
                            static_cast<std::uint16_t>(port));
}

int LoadTracker::ReadyState() const {
  if (requested_) return kReadyStateLoading;
  switch (phase_) {
    case Phase::kIdle:
      return kReadyStateComplete;
    case Phase::kCommitted:
    case Phase::kCommittedEarlier:
      return kReadyStateInteractive;
    case Phase::kProvisional:
    case Phase::kLoading:
    case Phase::kDropSuspected:
    case Phase::kDropReplaced:
      break;
  }
  return kReadyStateLoading;
}

bool LoadTracker::AwaitsAskedPage() const { return asked_ && !IsEmptyPage(asked_->uri); }

void LoadTracker::Ask(const std::string& uri, const std::string& headers, const Shown& shown) {
  const bool after_empty = IsEmptyPage(uri) || (asked_ && asked_->after_empty);
  asked_ = AskedLoad{uri, headers, ++asked_serial_, 0, false, after_empty};
  LoadAsked(shown);
}

void LoadTracker::LoadAsked(const Shown& shown) {
  asked_->started = false;
  if (Dropping()) phase_ = Phase::kLoading;
  const std::string uri = asked_->uri;
  const std::string headers = asked_->headers;
  std::weak_ptr<const void> alive = alive_;
  if (IsRefusedPort(uri)) {
    // The engine would commit its empty page in place of the load, without a failure; the load
    // fails here instead, and its error page, which the engine shows as for any failure, tells
    // the user why the address cannot be loaded.
    requested_ = true;
    handing_over_ = true;
    Failed(uri, true);
    engine_.ShowErrorPage(uri, kRefusedPortReason);
    if (!alive.expired()) handing_over_ = false;
    return;
  }
  // The engine names the new address at once, while the load itself starts later; a move to
  // another place of the page shown is made without a load.
  requested_ = !IsMoveWithinPage(shown.uri, uri);
  handing_over_ = true;
  engine_.Load(uri, headers);
  if (!alive.expired()) handing_over_ = false;
}

// Every other navigation replaces the one asked for through Ask, and the engine's events that
// follow are its own again.
void LoadTracker::ForgetAsked() {
  asked_.reset();
  switch (phase_) {
    case Phase::kProvisional:
    case Phase::kDropSuspected:
    case Phase::kDropReplaced:
      phase_ = Phase::kLoading;
      break;
    case Phase::kCommittedEarlier:
      phase_ = Phase::kCommitted;
      break;
    case Phase::kIdle:
    case Phase::kLoading:
    case Phase::kCommitted:
      break;
  }
}

void LoadTracker::TakeOtherNavigation() { ForgetAsked(); }

void LoadTracker::Stop(const Shown& shown) {
  requested_ = false;
  // A dropped load waiting to be asked for again has nothing in the engine to stop.
  const bool waiting = asked_ && !shown.loading;
  ForgetAsked();
  std::weak_ptr<const void> alive = alive_;
  engine_.StopLoading();
  if (alive.expired()) return;
  if (waiting) EndStrandedLoad(shown);
}

void LoadTracker::Started(const std::string& uri) {
  if (Dropping()) return;
  if (error_page_ == ErrorPage::kShown) error_page_ = ErrorPage::kNone;
  if (asked_) asked_->started = true;
  requested_ = false;
  phase_ = Phase::kProvisional;
  final_progress_sent_ = false;
  last_progress_ = -2;
  std::weak_ptr<const void> alive = alive_;
  if (events_) events_->OnBeforeNavigate2(uri);
  if (alive.expired()) return;
  if (events_) events_->OnDownloadBegin();
}

void LoadTracker::Committed(std::string uri) {
  if (Dropping()) return;
  const bool awaits = AwaitsAskedPage();
  if (awaits && IsEmptyPage(uri) && !asked_->after_empty) {
    // The engine may also drop the load while it is under way and commit its empty page in its
    // place, without a failure; that page's load ends unseen.
    phase_ = Phase::kDropReplaced;
    return;
  }
  if (awaits && (IsEmptyPage(uri) || !asked_->started)) {
    // The empty page asked for just before the waiting navigation, or a page whose load
    // started before that navigation was asked for, which the engine names by the waiting
    // address: the page is shown as itself, and the navigation stays asked for.
    if (asked_->after_empty) {
      asked_->after_empty = false;
      uri = "about:blank";
    }
    phase_ = Phase::kCommittedEarlier;
    earlier_uri_ = uri;
  } else {
    // The engine has taken the navigation, wherever it went.
    asked_.reset();
    phase_ = Phase::kCommitted;
  }
  if (error_page_ == ErrorPage::kComing) {
    error_page_ = uri == error_page_uri_ ? ErrorPage::kShown : ErrorPage::kNone;
  }
  std::weak_ptr<const void> alive = alive_;
  if (events_) events_->OnNavigateComplete2(uri);
  if (alive.expired()) return;
  engine_.UpdateCommandState();
}

void LoadTracker::Finished(std::string uri, const Shown& shown) {
  if (phase_ == Phase::kDropReplaced) {
    ReloadDropped(shown);
    return;
  }
  if (phase_ == Phase::kDropSuspected) return;
  // A page that a navigation waits behind ends as itself; the navigation stays asked for.
  const bool before_asked = phase_ == Phase::kCommittedEarlier && AwaitsAskedPage();
  if (before_asked) {
    uri = earlier_uri_;
  } else {
    asked_.reset();
  }
  FinishLoad(uri);
}

// A failure the engine reports is the answer to the load: it is never asked for again.
void LoadTracker::Failed(const std::string& failing_uri, bool error_page) {
  if (error_page) {
    error_page_ = ErrorPage::kComing;
    error_page_uri_ = failing_uri;
  }
  ForgetAsked();
}

// Two navigations asked for one right after the other can make the engine drop the second one
// after it started: the engine stops loading without a commit or a failure, and it either loads
// nothing or an empty page in its place. A failure also stops the loading first and is reported
// a moment later in the same answer of the web process, so the drop is only decided once the
// main loop has handled what is pending.
void LoadTracker::StoppedLoading() {
  if (phase_ != Phase::kProvisional || !asked_) return;
  phase_ = Phase::kDropSuspected;
  engine_.CheckDropWhenIdle();
}

void LoadTracker::DropCheckDue(const Shown& shown) {
  if (phase_ == Phase::kDropSuspected && !AwaitEmptyPage(shown.loading)) ReloadDropped(shown);
}

bool LoadTracker::AwaitEmptyPage(bool engine_loading) {
  // The engine may be loading its empty page in place of the dropped load: asking for the load
  // now would end that page's load with the address asked for, so the load waits for it.
  if (!engine_loading) return false;
  phase_ = Phase::kDropReplaced;
  return true;
}

void LoadTracker::ReloadDropped(const Shown& shown) {
  phase_ = Phase::kLoading;
  // The navigation is asked for again a few times, each a little later: for a moment after a
  // drop the engine may still put its empty page in place of the next load. A view whose loads
  // keep vanishing stops showing itself busy instead.
  constexpr int kMaxReissues = 5;
  constexpr unsigned kReissueStepMs = 40;
  if (asked_ && asked_->reissues < kMaxReissues) {
    const unsigned delay = kReissueStepMs * static_cast<unsigned>(asked_->reissues++);
    engine_.AskAgainAfter(delay, asked_->serial);
    return;
  }
  asked_.reset();
  EndStrandedLoad(shown);
}

void LoadTracker::AskAgainDue(std::uint64_t serial, const Shown& shown) {
  // Only the navigation that was dropped is asked for again, not one asked for since; the
  // engine may have begun its empty page meanwhile.
  if (asked_ && asked_->serial == serial && !AwaitEmptyPage(shown.loading)) LoadAsked(shown);
}

void LoadTracker::EndStrandedLoad(const Shown& shown) {
  if (phase_ != Phase::kIdle && !shown.loading) FinishLoad(shown.uri);
}

void LoadTracker::UriChanged(std::optional<std::string_view> uri, bool engine_loading) {
  // Addresses seen while a load runs belong to that load; a "javascript:" address is only the
  // script of a javascript: load.
  if (phase_ != Phase::kIdle || engine_loading) return;
  // A move within the page ends without a load: it ends the navigation that asked for it.
  if (requested_ && !handing_over_) requested_ = false;
  if (!uri || g_ascii_strncasecmp(std::string(*uri).c_str(), "javascript:", 11) == 0) return;
  std::weak_ptr<const void> alive = alive_;
  if (events_) events_->OnDownloadComplete();
  if (alive.expired()) return;
  engine_.UpdateCommandState();
}

void LoadTracker::Progress(double fraction) {
  if (phase_ == Phase::kIdle) return;
  ReportProgress(fraction);
}

void LoadTracker::ProcessTerminated(const Shown& shown) {
  requested_ = false;
  ForgetAsked();
  if (phase_ != Phase::kIdle) {
    std::weak_ptr<const void> alive = alive_;
    FinishLoad(shown.uri);
    if (alive.expired()) return;
  }
  if (events_) events_->OnWebProcessTerminated();
}

void LoadTracker::ReportProgress(double fraction) {
  const long progress = std::lround(std::clamp(fraction, 0.0, 1.0) * 100);
  if (progress == last_progress_) return;
  last_progress_ = progress;
  if (events_) events_->OnProgressChange(progress, 100);
}

void LoadTracker::FinishLoad(const std::string& uri) {
  requested_ = false;
  phase_ = Phase::kIdle;
  std::weak_ptr<const void> alive = alive_;
  engine_.UpdateCommandState();
  if (alive.expired()) return;
  // Every finished load ends its downloads, as an address change inside the page does, so that
  // the receivers that follow downloads (refresh, the address) see the load end.
  if (events_) events_->OnDownloadComplete();
  if (alive.expired()) return;
  if (events_) events_->OnDocumentComplete(uri);
  if (alive.expired()) return;
  // The final report comes once per load and never a 0 after it, so that a listener never
  // takes a finished page for a new load.
  if (!final_progress_sent_) {
    final_progress_sent_ = true;
    if (events_) events_->OnProgressChange(-1, 0);
  }
}
