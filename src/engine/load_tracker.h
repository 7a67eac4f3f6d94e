#pragma once

// The load tracking of a WebBrowser: it turns what the web engine says of its view's loads into
// the program's events in their order (see web_browser.h): BeforeNavigate2 and DownloadBegin
// when a load starts, NavigateComplete2 at its commit, ProgressChange as it loads,
// DownloadComplete and DocumentComplete when it ends, then a final ProgressChange (-1, 0) once.
//
// The engine does not always answer a navigation with one load of its own. A navigation asked
// for right after another can be dropped after it started, leaving nothing or the engine's empty
// page in its place; the empty page asked for just before an address can commit under that
// address; a page whose load started before the navigation was asked for can commit under the
// waiting address. The tracker keeps the navigation the program asked for until the engine
// commits or fails it, hides the empty page put in place of a dropped load, and asks for the
// dropped load again a few times before it ends it. An address on a port the engine refuses it
// never hands over: the engine would put its empty page in place of such a load without a word,
// so the load fails at once and shows the engine's error page, saying why.
//
// The tracker knows nothing of the engine's types: the adapter passes it the engine's events
// with what the view showed at that moment, and carries out what the tracker asks of the engine
// (LoadTracker::Engine). A receiver of the program's events may delete the browser, and with it
// the tracker, from inside any event; the tracker then touches nothing more.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/web_browser.h"

class LoadTracker {
 public:
  // What the tracker asks of the engine's view. Every call is made on the UI thread, from inside
  // one of the tracker's own calls.
  class Engine {
   public:
    virtual ~Engine() = default;
    // Hands the engine a navigation (`headers` as WebBrowser::Navigate2 takes them).
    virtual void Load(const std::string& uri, const std::string& headers) = 0;
    // Has the engine show its error page for a load of `uri` that failed for `reason`, under
    // that address, as it shows one for its own failures.
    virtual void ShowErrorPage(const std::string& uri, const std::string& reason) = 0;
    virtual void StopLoading() = 0;
    // Calls DropCheckDue once the main loop has handled every answer of the engine that waits.
    virtual void CheckDropWhenIdle() = 0;
    // Calls AskAgainDue(serial) after `delay_ms`, in place of the call asked for before.
    virtual void AskAgainAfter(unsigned delay_ms, std::uint64_t serial) = 0;
    // The back and forward lists may have changed (OnCommandStateChange).
    virtual void UpdateCommandState() = 0;
  };

  // Where the engine's view stands when an event arrives: its address and whether it is
  // loading.
  struct Shown {
    std::string uri;
    bool loading = false;
  };

  explicit LoadTracker(Engine& engine) : engine_(engine) {}
  LoadTracker(const LoadTracker&) = delete;
  LoadTracker& operator=(const LoadTracker&) = delete;

  void SetEvents(WebBrowserEvents* events) { events_ = events; }
  WebBrowserEvents* events() const { return events_; }

  // The program's requests.
  // A navigation to `uri` (a loadable address, not a script).
  void Ask(const std::string& uri, const std::string& headers, const Shown& shown);
  // Whether the engine refuses to load `uri`: a web address on a port that browsers keep closed
  // to the web (the ports of other services, which a page could otherwise talk to).
  static bool IsRefusedPort(std::string_view uri);
  // What the error page of such an address says.
  static constexpr const char* kRefusedPortReason = "Not allowed to use restricted network port";
  // The engine is given another navigation (back, forward, reload, an encoding), which replaces
  // the one asked for; the engine's events that follow are its own.
  void TakeOtherNavigation();
  void Stop(const Shown& shown);

  // The engine's events.
  void Started(const std::string& uri);
  void Committed(std::string uri);
  void Finished(std::string uri, const Shown& shown);
  // `error_page`: the engine shows its error page under `failing_uri` next.
  void Failed(const std::string& failing_uri, bool error_page);
  // The engine is no longer loading (it says so before a failure too).
  void StoppedLoading();
  // What CheckDropWhenIdle and AskAgainAfter asked for.
  void DropCheckDue(const Shown& shown);
  void AskAgainDue(std::uint64_t serial, const Shown& shown);
  // The engine's address changed; `uri` is empty when it has none.
  void UriChanged(std::optional<std::string_view> uri, bool engine_loading);
  void Progress(double fraction);
  void ProcessTerminated(const Shown& shown);

  // A navigation asked for counts as loading from the moment it is asked for (see
  // WebBrowser::ReadyState).
  int ReadyState() const;
  bool IsLoading() const { return phase_ != Phase::kIdle || requested_; }
  bool ShowsErrorPage() const { return error_page_ != ErrorPage::kNone; }

 private:
  // The one state of the engine's load as the program sees it. How the engine's events move it:
  //
  // kIdle, kProvisional, kLoading, kCommitted, kCommittedEarlier:
  //   Started -> kProvisional.
  //   Committed -> kCommitted; kCommittedEarlier for a page that the navigation asked for waits
  //     behind; kDropReplaced for the empty page that the engine commits in its place.
  //   Finished -> kIdle: the load ends (from kCommittedEarlier under that page's address, and
  //     the navigation stays asked for).
  //   StoppedLoading while a navigation is asked for -> from kProvisional, kDropSuspected.
  //   Failed, another navigation, a stop -> from kProvisional, kLoading; from
  //     kCommittedEarlier, kCommitted.
  // kDropSuspected (the load events are not passed on):
  //   DropCheckDue -> kDropReplaced while the engine loads; else the load is asked for again
  //     (kLoading), or after five tries it ends (kIdle).
  // kDropReplaced (the load events are not passed on):
  //   Finished -> the load is asked for again (kLoading), or after five tries it ends (kIdle).
  // Both drops: Failed, another navigation, a stop, a new navigation asked for -> kLoading.
  // AskAgainDue while the engine loads (its empty page, still) -> kDropReplaced.
  // A web process that dies ends the load that runs -> kIdle.
  //
  // ReadyState is complete in kIdle, interactive once committed, and loading otherwise.
  enum class Phase {
    kIdle,         // No load runs: the page is complete.
    kProvisional,  // The engine started a load that has neither committed nor failed.
    kLoading,      // A load runs before its commit that is no longer watched for a drop.
    kCommitted,    // The load committed its page.
    // The load committed a page that the navigation asked for waits behind: a page whose load
    // started before the navigation was asked for, or the empty page asked for just before it.
    // The load ends under that page's address (`earlier_uri_`), and the navigation stays asked.
    kCommittedEarlier,
    // The engine stopped loading without a commit or a failure; a failure may still be reported.
    kDropSuspected,
    // The engine dropped the load and loads its empty page in its place; that page's events are
    // not passed on, and the load is asked for again once it has finished.
    kDropReplaced,
  };

  // The last navigation asked for, kept until the engine commits or fails it.
  struct AskedLoad {
    std::string uri;
    std::string headers;
    std::uint64_t serial = 0;
    int reissues = 0;
    // The engine started a load after this navigation was asked for (or last asked for again).
    // A commit before that belongs to an earlier load, which the engine names by this address.
    bool started = false;
    // An empty page asked for just before this navigation has not committed yet: the empty page
    // that commits then is that one, not one put in place of this navigation.
    bool after_empty = false;
  };

  // The engine's error page for a failed load: it follows the failure under the failed address
  // (kComing), is shown once committed (kShown), and is gone with the next load.
  enum class ErrorPage { kNone, kComing, kShown };

  bool Dropping() const {
    return phase_ == Phase::kDropSuspected || phase_ == Phase::kDropReplaced;
  }
  // A navigation other than to the empty page is asked for and not yet committed.
  bool AwaitsAskedPage() const;
  // Hands the engine the navigation of `asked_`.
  void LoadAsked(const Shown& shown);
  // Asks for the dropped load again, or ends it after a few tries.
  void ReloadDropped(const Shown& shown);
  // True when the engine is loading its empty page in place of a dropped load; the load is then
  // asked for again once that page has finished.
  bool AwaitEmptyPage(bool engine_loading);
  // Ends the load the program still shows when the engine is no longer loading anything.
  void EndStrandedLoad(const Shown& shown);
  void ForgetAsked();
  void ReportProgress(double fraction);
  void FinishLoad(const std::string& uri);

  Engine& engine_;
  WebBrowserEvents* events_ = nullptr;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);

  Phase phase_ = Phase::kIdle;
  std::string earlier_uri_;  // In kCommittedEarlier.
  std::optional<AskedLoad> asked_;
  std::uint64_t asked_serial_ = 0;
  // A navigation asked for that the engine has not started yet; `handing_over_` while it is
  // handed to the engine, whose address changes to it at once.
  bool requested_ = false;
  bool handing_over_ = false;
  ErrorPage error_page_ = ErrorPage::kNone;
  std::string error_page_uri_;
  // The final ProgressChange (-1, 0) of the load has been reported; the last value reported.
  bool final_progress_sent_ = true;
  long last_progress_ = -2;
};
