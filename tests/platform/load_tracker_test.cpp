// The load tracker alone, fed the engine's events as the real views' tests record them: each
// case is a sequence of the engine's events (with where the view stood at each) and the lines
// the tracker gives for it, the program's events and what it asks of the engine, in order.

#include "engine/load_tracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kBlank = "about:blank";
constexpr const char* kFirst = "http://127.0.0.1:8080/first";
constexpr const char* kSecond = "http://127.0.0.1:8080/second";
constexpr const char* kAway = "http://127.0.0.1:8080/away";
constexpr const char* kClosed = "http://127.0.0.2:8081/";

// One event of the engine, or one request of the program, with where the view stood.
struct Step {
  enum class Kind {
    kAsk,
    kOther,
    kStop,
    kStarted,
    kCommitted,
    kFinished,
    kFailed,
    kStoppedLoading,
    kDropCheck,
    kAskAgain,
    kUri,
    kProgress,
    kTerminated,
  };
  Kind kind;
  std::string uri;           // The event's address.
  LoadTracker::Shown shown;  // The view's address and whether it loads.
  std::uint64_t serial = 0;
  double fraction = 0;
  bool error_page = false;
  bool no_uri = false;
};

using K = Step::Kind;
Step Ask(const std::string& uri, const std::string& shown = "", bool loading = false) {
  return {K::kAsk, uri, {shown, loading}};
}
Step Other() { return {K::kOther, {}, {}}; }
Step Stop(const std::string& shown, bool loading) { return {K::kStop, {}, {shown, loading}}; }
Step Started(const std::string& uri) { return {K::kStarted, uri, {uri, true}}; }
Step Committed(const std::string& uri) { return {K::kCommitted, uri, {uri, true}}; }
// The engine has stopped loading when it reports the end of a load.
Step Finished(const std::string& uri) { return {K::kFinished, uri, {uri, false}}; }
Step Failed(const std::string& uri, bool error_page) {
  Step step{K::kFailed, uri, {}};
  step.error_page = error_page;
  return step;
}
Step StoppedLoading() { return {K::kStoppedLoading, {}, {}}; }
Step DropCheck(const std::string& shown, bool loading) {
  return {K::kDropCheck, {}, {shown, loading}};
}
Step AskAgain(std::uint64_t serial, const std::string& shown, bool loading) {
  Step step{K::kAskAgain, {}, {shown, loading}};
  step.serial = serial;
  return step;
}
Step Uri(const std::string& uri, bool loading) { return {K::kUri, uri, {uri, loading}}; }
Step Progress(double fraction) {
  Step step{K::kProgress, {}, {}};
  step.fraction = fraction;
  return step;
}
Step Terminated(const std::string& shown) { return {K::kTerminated, {}, {shown, false}}; }

// Writes down every line the tracker gives, and deletes the tracker at line `delete_at`, as a
// receiver that deletes its browser inside an event does.
class Recorder : public LoadTracker::Engine, public WebBrowserEvents {
 public:
  std::vector<std::string> lines;
  std::unique_ptr<LoadTracker> tracker = std::make_unique<LoadTracker>(*this);
  std::optional<std::size_t> delete_at;

  Recorder() { tracker->SetEvents(this); }

  void Feed(const Step& step) {
    LoadTracker& t = *tracker;
    switch (step.kind) {
      case K::kAsk:
        return t.Ask(step.uri, {}, step.shown);
      case K::kOther:
        return t.TakeOtherNavigation();
      case K::kStop:
        return t.Stop(step.shown);
      case K::kStarted:
        return t.Started(step.uri);
      case K::kCommitted:
        return t.Committed(step.uri);
      case K::kFinished:
        return t.Finished(step.uri, step.shown);
      case K::kFailed:
        return t.Failed(step.uri, step.error_page);
      case K::kStoppedLoading:
        return t.StoppedLoading();
      case K::kDropCheck:
        return t.DropCheckDue(step.shown);
      case K::kAskAgain:
        return t.AskAgainDue(step.serial, step.shown);
      case K::kUri:
        return t.UriChanged(step.no_uri ? std::nullopt : std::optional<std::string_view>(step.uri),
                            step.shown.loading);
      case K::kProgress:
        return t.Progress(step.fraction);
      case K::kTerminated:
        return t.ProcessTerminated(step.shown);
    }
  }
  // Feeds the steps while the tracker lives.
  void FeedAll(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (!tracker) return;
      Feed(step);
    }
  }

  void Load(const std::string& uri, const std::string&) override { Line("load " + uri); }
  void ShowErrorPage(const std::string& uri, const std::string& reason) override {
    Line("error-page " + uri + ": " + reason);
  }
  void StopLoading() override { Line("stop"); }
  void CheckDropWhenIdle() override { Line("drop-check"); }
  void AskAgainAfter(unsigned delay_ms, std::uint64_t serial) override {
    Line("ask-again #" + std::to_string(serial) + " in " + std::to_string(delay_ms) + " ms");
  }
  void UpdateCommandState() override { Line("commands"); }

  void OnBeforeNavigate2(const std::string& url) override { Line("before " + url); }
  void OnNavigateComplete2(const std::string& url) override { Line("navigated " + url); }
  void OnDocumentComplete(const std::string& url) override { Line("complete " + url); }
  void OnDownloadBegin() override { Line("download-begin"); }
  void OnDownloadComplete() override { Line("download-complete"); }
  void OnProgressChange(long progress, long maximum) override {
    Line("progress " + std::to_string(progress) + "/" + std::to_string(maximum));
  }
  void OnWebProcessTerminated() override { Line("terminated"); }

 private:
  void Line(std::string line) {
    lines.push_back(std::move(line));
    if (delete_at && lines.size() == *delete_at + 1) tracker.reset();
  }
};

// The lines of a load that ends at `uri` once it has finished.
std::vector<std::string> Ending(const std::string& uri) {
  return {"commands", "download-complete", "complete " + uri, "progress -1/0"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> lines;
  int ready_state;
  bool loading;
  bool error_page = false;
};

// The engine's load of the empty page, asked for on a new view, as it reports it.
std::vector<Step> EmptyPageLoad() {
  return {Ask(kBlank),       Uri(kBlank, true), Started(kBlank),
          Committed(kBlank), StoppedLoading(),  Finished(kBlank)};
}
std::vector<std::string> EmptyPageLines() {
  return Join({{"load about:blank", "before about:blank", "download-begin", "navigated about:blank",
                "commands"},
               Ending(kBlank)});
}

std::vector<Step> Concat(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A load the engine keeps dropping, committing its empty page in its place without a failure,
// is asked for again a little later each time, and after five tries it ends on the empty page.
Case KeepsEndingOnTheEmptyPage() {
  Case c{"a load that keeps ending on the empty page ends after five more tries",
         {Ask(kFirst)},
         {"load " + std::string(kFirst)},
         kReadyStateComplete,
         false};
  auto dropped = [&] {
    for (const Step& step : {Started(kFirst), Uri("", true), Uri(kBlank, true), Committed(kBlank),
                             StoppedLoading(), Finished(kBlank)}) {
      c.steps.push_back(step);
    }
    c.lines.push_back("before " + std::string(kFirst));
    c.lines.push_back("download-begin");
  };
  for (unsigned tries = 0; tries < 5; ++tries) {
    dropped();
    c.lines.push_back("ask-again #1 in " + std::to_string(40 * tries) + " ms");
    c.steps.push_back(AskAgain(1, kBlank, false));
    c.lines.push_back("load " + std::string(kFirst));
  }
  dropped();
  for (const std::string& line : Ending(kBlank)) c.lines.push_back(line);
  return c;
}

// The engine refuses a port it keeps closed to the web as if it dropped the load, without a
// word. Such an address is never handed to it: the load fails at once, and the engine's error
// page says why under the address asked for, as the engine reports its page's load.
Case ARefusedPortShowsWhy() {
  const std::string closed = "http://127.0.0.1:1/";
  return {"an address on a refused port fails and shows why on the error page",
          {Ask(closed, kBlank), Started(closed), Committed(closed), StoppedLoading(),
           Finished(closed)},
          Join({{"error-page " + closed + ": " + LoadTracker::kRefusedPortReason,
                 "before " + closed, "download-begin", "navigated " + closed, "commands"},
                Ending(closed)}),
          kReadyStateComplete,
          false,
          true};
}

std::vector<Case> Cases() {
  return {
      {"a load reports its events in order, and its progress ends once",
       {Ask(kFirst), Uri(kFirst, true), Started(kFirst), Progress(0.25), Progress(0.25),
        Committed(kFirst), Progress(1.0), StoppedLoading(), Finished(kFirst), Progress(1.0)},
       Join(
           {{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
             "progress 25/100", "navigated " + std::string(kFirst), "commands", "progress 100/100"},
            Ending(kFirst)}),
       kReadyStateComplete,
       false},
      {"a load not yet started counts as loading",
       {Ask(kFirst)},
       {"load " + std::string(kFirst)},
       kReadyStateLoading,
       true},
      {"a committed load is interactive",
       {Ask(kFirst), Started(kFirst), Committed(kFirst)},
       {"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
        "navigated " + std::string(kFirst), "commands"},
       kReadyStateInteractive,
       true},
      // Recorded: the engine leaves the empty page for the first address, gives up that load
      // when the second is asked for, and loads the second behind its empty page's start.
      {"two navigations in a row end at the second page",
       Concat({EmptyPageLoad(),
               {Ask(kFirst, kBlank), Uri(kFirst, true), Ask(kSecond, kFirst, true),
                Uri(kSecond, true), StoppedLoading(), Uri(kBlank, false), Started(kBlank),
                Uri(kSecond, true), Committed(kSecond), StoppedLoading(), Finished(kSecond)}}),
       Join({EmptyPageLines(),
             {"load " + std::string(kFirst), "load " + std::string(kSecond), "download-complete",
              "commands", "before about:blank", "download-begin",
              "navigated " + std::string(kSecond), "commands"},
             Ending(kSecond)}),
       kReadyStateComplete, false},
      // Recorded: the empty page asked for first commits after the address was asked for,
      // before or after its own load started; it is shown as itself, and the address, asked
      // for once, loads next.
      {"an address asked for right after the empty page is requested once (empty page started "
       "first)",
       {Ask(kBlank), Uri(kBlank, true), Started(kBlank), Ask(kFirst, kBlank, true),
        Uri(kFirst, true), Committed(kFirst), Finished(kFirst), Started(kFirst), Committed(kFirst),
        StoppedLoading(), Finished(kFirst)},
       Join({{"load about:blank", "before about:blank", "download-begin",
              "load " + std::string(kFirst), "navigated about:blank", "commands"},
             Ending(kBlank),
             {"before " + std::string(kFirst), "download-begin", "navigated " + std::string(kFirst),
              "commands"},
             Ending(kFirst)}),
       kReadyStateComplete,
       false},
      {"an address asked for right after the empty page is requested once (address asked "
       "first)",
       {Ask(kBlank), Uri(kBlank, true), Ask(kFirst, kBlank, true), Uri(kFirst, true),
        StoppedLoading(), Uri("", false), Started(""), Uri(kBlank, true), Committed(kBlank),
        StoppedLoading(), Finished(kBlank), Started(kBlank), Uri(kFirst, true), Committed(kFirst),
        StoppedLoading(), Finished(kFirst)},
       Join({{"load about:blank", "load " + std::string(kFirst), "download-complete", "commands",
              "before ", "download-begin", "navigated about:blank", "commands"},
             Ending(kBlank),
             {"before about:blank", "download-begin", "navigated " + std::string(kFirst),
              "commands"},
             Ending(kFirst)}),
       kReadyStateComplete,
       false},
      // Recorded: a redirect to an address that refuses the connection. The engine stops
      // loading before it reports the failure, so the drop is checked once the loop is idle,
      // and by then the failure has answered the load; then the error page loads.
      {"a failed load is asked for once and its error page follows",
       {Ask(kAway), Uri(kAway, true), Started(kAway), Uri(kClosed, true), StoppedLoading(),
        Uri("", false), Failed(kClosed, true), Finished(""), Uri(kClosed, true),
        DropCheck(kClosed, true), Started(kClosed), Committed(kClosed), StoppedLoading(),
        Finished(kClosed)},
       Join({{"load " + std::string(kAway), "before " + std::string(kAway), "download-begin",
              "drop-check"},
             Ending(""),
             {"before " + std::string(kClosed), "download-begin",
              "navigated " + std::string(kClosed), "commands"},
             Ending(kClosed)}),
       kReadyStateComplete,
       false,
       true},
      // The engine stops the load without a commit or a failure and loads nothing in its
      // place: the load is asked for again at once.
      {"a load dropped for nothing is asked for again",
       {Ask(kFirst), Started(kFirst), StoppedLoading(), DropCheck(kBlank, false),
        AskAgain(1, kBlank, false), Started(kFirst), Committed(kFirst), StoppedLoading(),
        Finished(kFirst)},
       Join({{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
              "drop-check", "ask-again #1 in 0 ms", "load " + std::string(kFirst),
              "before " + std::string(kFirst), "download-begin", "navigated " + std::string(kFirst),
              "commands"},
             Ending(kFirst)}),
       kReadyStateComplete,
       false},
      // The engine loads its empty page in place of the dropped load: that page's events are
      // not the program's, and the load is asked for again once that page has finished.
      {"the empty page loaded in place of a dropped load is not reported",
       {Ask(kFirst), Started(kFirst), StoppedLoading(), DropCheck(kBlank, true), Started(kBlank),
        Committed(kBlank), Progress(1.0), Finished(kBlank), AskAgain(1, kBlank, false),
        Started(kFirst), Committed(kFirst), Finished(kFirst)},
       Join({{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
              "drop-check", "progress 100/100", "ask-again #1 in 0 ms",
              "load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
              "navigated " + std::string(kFirst), "commands"},
             Ending(kFirst)}),
       kReadyStateComplete,
       false},
      KeepsEndingOnTheEmptyPage(),
      ARefusedPortShowsWhy(),
      // Only the navigation that was dropped is asked for again, not one asked for since.
      {"a dropped load asked for again after another navigation is not",
       {Ask(kFirst), Started(kFirst), StoppedLoading(), DropCheck(kBlank, false),
        Ask(kSecond, kBlank), AskAgain(1, kBlank, false)},
       {"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
        "drop-check", "ask-again #1 in 0 ms", "load " + std::string(kSecond)},
       kReadyStateLoading,
       true},
      {"a load stopped while it waits to be asked for again ends",
       {Ask(kFirst), Started(kFirst), StoppedLoading(), DropCheck(kBlank, false),
        Stop(kBlank, false), AskAgain(1, kBlank, false)},
       Join({{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
              "drop-check", "ask-again #1 in 0 ms", "stop"},
             Ending(kBlank)}),
       kReadyStateComplete,
       false},
      {"a running load stopped ends as the engine ends it",
       {Ask(kFirst, kBlank), Started(kFirst), Stop(kFirst, true), Failed(kFirst, false),
        StoppedLoading(), Finished(kBlank)},
       Join({{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
              "stop"},
             Ending(kBlank)}),
       kReadyStateComplete,
       false},
      // Going back replaces the navigation asked for: the engine's stop is no drop of it.
      {"another navigation replaces the one asked for",
       {Ask(kFirst), Started(kFirst), Other(), StoppedLoading(), Finished(kBlank)},
       Join({{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin"},
             Ending(kBlank)}),
       kReadyStateComplete,
       false},
      {"a move within the page starts no load and ends its request",
       {Ask(std::string(kFirst) + "#further", kFirst),
        Uri(std::string(kFirst) + "#further", false)},
       {"load " + std::string(kFirst) + "#further", "download-complete", "commands"},
       kReadyStateComplete,
       false},
      {"an address change to a script or to none is no move within the page",
       {Ask(kFirst, kBlank), Uri("javascript:void(0)", false)},
       {"load " + std::string(kFirst)},
       kReadyStateComplete,
       false},
      {"a web process that dies ends the load",
       {Ask(kFirst), Started(kFirst), Committed(kFirst), Terminated(kFirst)},
       Join({{"load " + std::string(kFirst), "before " + std::string(kFirst), "download-begin",
              "navigated " + std::string(kFirst), "commands"},
             Ending(kFirst),
             {"terminated"}}),
       kReadyStateComplete,
       false},
      {"a web process that dies between loads ends nothing",
       Concat({EmptyPageLoad(), {Terminated(kBlank)}}), Join({EmptyPageLines(), {"terminated"}}),
       kReadyStateComplete, false},
  };
}

TEST(LoadTrackerTest, RecordedEngineSequencesGiveTheProgramsEvents) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.FeedAll(c.steps);
    EXPECT_EQ(recorder.lines, c.lines);
    EXPECT_EQ(recorder.tracker->ReadyState(), c.ready_state);
    EXPECT_EQ(recorder.tracker->IsLoading(), c.loading);
    EXPECT_EQ(recorder.tracker->ShowsErrorPage(), c.error_page);
  }
}

// A receiver may delete the browser, and with it the tracker, inside any event; the tracker
// then gives nothing more, whichever event of whichever sequence it was.
TEST(LoadTrackerTest, ATrackerDeletedInsideAnyOfItsLinesGivesNoMore) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t at = 0; at < c.lines.size(); ++at) {
      SCOPED_TRACE(at);
      Recorder recorder;
      recorder.delete_at = at;
      recorder.FeedAll(c.steps);
      EXPECT_EQ(recorder.tracker, nullptr);
      EXPECT_EQ(recorder.lines,
                std::vector<std::string>(c.lines.begin(), c.lines.begin() + at + 1));
    }
  }
}

// The error page of a failed load is shown under the failed address until the next load
// starts; a failure whose page the engine does not show (a stopped load) leaves none.
TEST(LoadTrackerTest, TheErrorPageLastsFromTheFailureToTheNextLoad) {
  Recorder recorder;
  recorder.FeedAll({Ask(kAway), Started(kAway), Failed(kClosed, true), Finished("")});
  EXPECT_TRUE(recorder.tracker->ShowsErrorPage());
  recorder.FeedAll({Started(kClosed), Committed(kClosed), Finished(kClosed)});
  EXPECT_TRUE(recorder.tracker->ShowsErrorPage());
  recorder.FeedAll({Ask(kFirst, kClosed), Started(kFirst)});
  EXPECT_FALSE(recorder.tracker->ShowsErrorPage());

  // The engine shows another page than the failed one: no error page.
  recorder.FeedAll({Failed(kFirst, true), Finished(kClosed), Started(kSecond), Committed(kSecond)});
  EXPECT_FALSE(recorder.tracker->ShowsErrorPage());
  recorder.FeedAll({Finished(kSecond), Ask(kFirst, kSecond), Started(kFirst), Failed(kFirst, false),
                    Finished(kSecond)});
  EXPECT_FALSE(recorder.tracker->ShowsErrorPage());
}

// Which addresses the engine refuses: web addresses on the ports kept closed to the web, and
// nothing else, whatever the text holds.
TEST(LoadTrackerTest, RefusedPortsAreTheWebsClosedOnes) {
  struct Case {
    const char* uri;
    bool refused;
  } cases[] = {
      {"http://127.0.0.1:1/", true},          {"HTTPS://example.org:9/x?y", true},
      {"http://[::1]:6000/", true},           {"http://example.org:10080", true},
      {"http://example.org:25/mail", true},   {"http://example.org/", false},
      {"http://example.org:80/", false},      {"https://example.org:443/", false},
      {"http://127.0.0.1:8080/first", false}, {"http://example.org:99999/", false},
      {"ftp://example.org:21/", false},       {"file:///tmp/a:1", false},
      {"about:blank", false},                 {"http://example.org/?port=:1", false},
      {"not an address:1", false},            {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadTracker::IsRefusedPort(c.uri), c.refused) << c.uri;
}

}  // namespace
