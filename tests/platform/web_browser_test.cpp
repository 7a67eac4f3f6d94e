// The engine adapter against real WebKitGTK views and pages of the loopback server.

#include "engine/web_browser.h"

#include <algorithm>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "engine/load_tracker.h"
#include "engine/web_commands.h"
#include "engine/web_engine.h"
#include "platform/history_store.h"
#include "platform/registry.h"
#include "support/loopback_server.h"
#include "support/test_profile.h"
#include "support/wait.h"
#include "support/window_driver.h"

namespace {

using brenvo_test::LoopbackServer;
using brenvo_test::EvaluateScript;
using brenvo_test::WaitUntil;

// The rounds of a test that repeats itself to meet a behaviour the engine shows now and then. In
// the instrumented build every allocation of the engine's costs many times more, and the memory
// checks need each path run, not run again and again: there a few rounds do, and the plain
// build's run meets the engine's behaviour.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRENVO_TESTS_UNDER_ADDRESS_SANITIZER
#endif
#endif
int Rounds(int rounds) {
#ifdef BRENVO_TESTS_UNDER_ADDRESS_SANITIZER
  return std::min(rounds, 4);
#else
  return rounds;
#endif
}

// Records every event as a line, and answers new-window requests with browsers of its own.
class EventRecorder : public WebBrowserEvents {
 public:
  std::vector<std::string> log;
  std::vector<std::pair<long, long>> progress;
  std::vector<ScriptErrorInfo> errors;
  std::string title;
  int completes = 0;
  int closing = 0;
  int ready = 0;
  int terminated = 0;
  bool refuse_new_windows = false;
  std::vector<std::unique_ptr<WebBrowser>> opened;
  std::vector<std::unique_ptr<EventRecorder>> opened_events;
  // The browser whose events this records: the opener of the windows its page opens.
  const WebBrowser* self = nullptr;

  void OnBeforeNavigate2(const std::string& url) override { log.push_back("before " + url); }
  void OnNavigateComplete2(const std::string& url) override { log.push_back("navigated " + url); }
  void OnDocumentComplete(const std::string& url) override {
    log.push_back("complete " + url);
    ++completes;
  }
  void OnDownloadBegin() override { log.push_back("download-begin"); }
  void OnDownloadComplete() override { log.push_back("download-complete"); }
  void OnProgressChange(long value, long maximum) override {
    progress.emplace_back(value, maximum);
  }
  void OnTitleChange(const std::string& text) override { title = text; }
  void OnNewWindow2(WebBrowser** browser, bool* cancel) override {
    if (refuse_new_windows) {
      *cancel = true;
      return;
    }
    opened.push_back(WebBrowser::Create(self));
    opened_events.push_back(std::make_unique<EventRecorder>());
    opened_events.back()->self = opened.back().get();
    opened.back()->SetEvents(opened_events.back().get());
    *browser = opened.back().get();
  }
  void OnWindowClosing() override { ++closing; }
  void OnWindowReady() override { ++ready; }
  void OnScriptError(const ScriptErrorInfo& error) override { errors.push_back(error); }
  void OnWebProcessTerminated() override { ++terminated; }
};

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 640, 480);
    ShowNewBrowser();
  }

  // A new browser, reporting to `events_`, in the window in place of the one there.
  void ShowNewBrowser() {
    if (browser_) gtk_container_remove(GTK_CONTAINER(window_), browser_->widget());
    browser_ = WebBrowser::Create();
    events_.self = browser_.get();
    browser_->SetEvents(&events_);
    gtk_container_add(GTK_CONTAINER(window_), browser_->widget());
    gtk_widget_show_all(window_);
  }
  void TearDown() override {
    browser_.reset();
    if (window_) gtk_widget_destroy(window_);
  }

  bool Load(const std::string& path) {
    int before = events_.completes;
    browser_->Navigate2(server_.Url(path));
    return WaitUntil([&] { return events_.completes > before; });
  }

  LoopbackServer server_;
  EventRecorder events_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<WebBrowser> browser_;
};

TEST_F(WebBrowserTest, LoadReportsEventsInOrderWithTitleAndProgress) {
  server_.AddPage("/a", "<html><head><title>Page A</title></head><body>a</body></html>");
  ASSERT_TRUE(Load("/a"));
  std::string url = server_.Url("/a");
  // The downloads of a load end with it, just before its document completes.
  std::vector<std::string> expected = {"before " + url, "download-begin", "navigated " + url,
                                       "download-complete", "complete " + url};
  EXPECT_EQ(events_.log, expected);
  ASSERT_TRUE(WaitUntil([&] { return events_.title == "Page A"; }));
  EXPECT_EQ(browser_->LocationName(), "Page A");
  EXPECT_EQ(browser_->ReadyState(), kReadyStateComplete);
  // Progress ends with one (-1, 0) and never reports after it.
  ASSERT_FALSE(events_.progress.empty());
  EXPECT_EQ(events_.progress.back(), std::make_pair(-1L, 0L));
  EXPECT_EQ(std::count(events_.progress.begin(), events_.progress.end(), std::make_pair(-1L, 0L)),
            1);
  for (std::size_t i = 0; i + 1 < events_.progress.size(); ++i) {
    EXPECT_GE(events_.progress[i].first, 0);
    EXPECT_EQ(events_.progress[i].second, 100);
  }
  // The adapter records no visit: that is the views' part.
  EXPECT_FALSE(TheHistoryStore().Lookup(url, nullptr));
}

TEST_F(WebBrowserTest, BackAndForwardMoveThroughTheListAndReportCommandState) {
  server_.AddPage("/one", "<title>One</title>1");
  server_.AddPage("/two", "<title>Two</title>2");
  ASSERT_TRUE(Load("/one"));
  EXPECT_FALSE(browser_->CanGoBack());
  ASSERT_TRUE(Load("/two"));
  EXPECT_TRUE(browser_->CanGoBack());
  int before = events_.completes;
  browser_->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return events_.completes > before; }));
  EXPECT_EQ(browser_->LocationURL(), server_.Url("/one"));
  EXPECT_TRUE(browser_->CanGoForward());
  ASSERT_EQ(browser_->ForwardTitles().size(), 1u);
  EXPECT_EQ(browser_->ForwardTitles()[0], "Two");
  before = events_.completes;
  ASSERT_TRUE(browser_->GoToHistoryOffset(1));
  ASSERT_TRUE(WaitUntil([&] { return events_.completes > before; }));
  EXPECT_EQ(browser_->LocationURL(), server_.Url("/two"));
  EXPECT_FALSE(browser_->GoToHistoryOffset(1));
}

TEST_F(WebBrowserTest, ZoomAndFindAreReadBackFromThePage) {
  server_.AddPage("/find",
                  "<body style='margin:0'><div id='box' style='width:100px'>"
                  "apple Apple banana APPLE</div></body>");
  ASSERT_TRUE(Load("/find"));
  double width_before = std::stod(EvaluateScript(*browser_, "window.innerWidth"));
  browser_->SetZoomLevel(2.0);
  EXPECT_DOUBLE_EQ(browser_->ZoomLevel(), 2.0);
  // At 200 % the same window holds half as many CSS pixels.
  ASSERT_TRUE(WaitUntil([&] {
    return std::abs(std::stod(EvaluateScript(*browser_, "window.innerWidth")) - width_before / 2) <= 1;
  }));

  unsigned count = 99;
  bool counted = false;
  browser_->CountMatches("apple", [&](unsigned n) {
    count = n;
    counted = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return counted; }));
  EXPECT_EQ(count, 3u);
  counted = false;
  browser_->CountMatches("cherry", [&](unsigned n) {
    count = n;
    counted = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return counted; }));
  EXPECT_EQ(count, 0u);
}

TEST_F(WebBrowserTest, EachSearchGetsItsOwnAnswerEvenWhenTheyOverlap) {
  server_.AddPage("/find", "<body>apple Apple banana APPLE</body>");
  ASSERT_TRUE(Load("/find"));
  // Searches started one after the other, before any has answered: each answer reaches the
  // search it belongs to.
  std::vector<std::string> answers;
  auto note = [&](const char* what) {
    return [&answers, what](bool found) {
      answers.push_back(std::string(what) + (found ? "+" : "-"));
    };
  };
  browser_->Find("apple", false, note("apple"));
  browser_->Find("cherry", false, note("cherry"));
  browser_->Find("banana", false, note("banana"), true);
  browser_->Find("BANANA", false, note("BANANA"), true);
  browser_->Find("Apple", false, note("Apple"), true);
  browser_->FindNext(false, note("next"));
  browser_->FindNext(true, note("previous"));
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 7; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"apple+", "cherry-", "banana+", "BANANA-", "Apple+",
                                               "next+", "previous+"}));
  browser_->FindFinish();
}

TEST_F(WebBrowserTest, EachCountGetsItsOwnAnswerEvenWhenTheyOverlap) {
  server_.AddPage("/count", "<body>apple Apple banana APPLE cherry banana</body>");
  ASSERT_TRUE(Load("/count"));
  // Counts asked one after the other, before any has answered, and a search between them: each
  // count gets the answer to its own text, once, in the order asked.
  std::vector<std::string> answers;
  auto note = [&](const char* what) {
    return [&answers, what](unsigned count) {
      answers.push_back(std::string(what) + "=" + std::to_string(count));
    };
  };
  browser_->CountMatches("apple", note("apple"));
  browser_->CountMatches("banana", note("banana"));
  browser_->Find("cherry", false, [&answers](bool found) {
    answers.push_back(found ? "find cherry+" : "find cherry-");
  });
  browser_->CountMatches("durian", note("durian"));
  browser_->CountMatches("cherry", note("cherry"));
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 5; }));
  brenvo_test::DrainEvents();
  EXPECT_EQ(answers, (std::vector<std::string>{"apple=3", "banana=2", "find cherry+", "durian=0",
                                               "cherry=1"}));
  browser_->FindFinish();
}

TEST_F(WebBrowserTest, EncodingOverrideShowsALatin1PageRight) {
  // Latin-1 bytes served under a wrong charset.
  server_.AddPage("/latin1", "<body>caf\xE9</body>", "text/html; charset=utf-8");
  ASSERT_TRUE(Load("/latin1"));
  EXPECT_NE(EvaluateScript(*browser_, "document.body.textContent"), "caf\xC3\xA9");
  int before = events_.completes;
  ExecuteEncoding(*browser_, 37482);  // Western European (ISO).
  ASSERT_TRUE(WaitUntil([&] { return events_.completes > before; }));
  EXPECT_EQ(browser_->CustomCharset(), "ISO-8859-1");
  EXPECT_EQ(EvaluateScript(*browser_, "document.body.textContent"), "caf\xC3\xA9");
  // The menu marks the override in force.
  bool checked = false;
  for (const EncodingMenuItem& item : BuildEncodingMenu(*browser_)) {
    if (item.id == 37482) checked = item.state & kMenuStateChecked;
  }
  EXPECT_TRUE(checked);
}

TEST_F(WebBrowserTest, AutoSelectTogglesTheSwitchAndReloadsEachTime) {
  server_.AddPage("/auto", "<body>auto</body>");
  ASSERT_TRUE(Load("/auto"));
  EXPECT_FALSE(IsAutoDetectOn());  // No key on a new profile.
  for (bool expected : {true, false}) {
    int hits = server_.HitCount("/auto");
    ExecuteEncoding(*browser_, kEncodingAutoSelect);
    EXPECT_EQ(IsAutoDetectOn(), expected);
    ASSERT_TRUE(WaitUntil([&] { return server_.HitCount("/auto") > hits; }));
  }
}

TEST_F(WebBrowserTest, PrintsToPdfAndSavesSourceAndArchive) {
  server_.AddPage("/doc", "<title>Doc</title><body><p>Printed words</p></body>");
  ASSERT_TRUE(Load("/doc"));
  std::string folder = g_get_tmp_dir() + std::string("/brenvo-web-test-XXXXXX");
  ASSERT_NE(g_mkdtemp(folder.data()), nullptr);

  std::string pdf = folder + "/page.pdf";
  bool printed = false, ok = false;
  browser_->PrintToPdf(pdf, [&](bool result) {
    ok = result;
    printed = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return printed; }));
  EXPECT_TRUE(ok);
  std::ifstream pdf_file(pdf, std::ios::binary);
  std::string head(4, '\0');
  pdf_file.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");

  bool got = false;
  std::string source;
  ASSERT_TRUE(browser_->GetSource([&](bool, std::string bytes) {
    source = std::move(bytes);
    got = true;
  }));
  ASSERT_TRUE(WaitUntil([&] { return got; }));
  EXPECT_NE(source.find("<p>Printed words</p>"), std::string::npos);

  std::string archive = folder + "/page.mht";
  bool saved = false;
  ok = false;
  browser_->SaveAsArchive(archive, [&](bool result) {
    ok = result;
    saved = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return saved; }));
  EXPECT_TRUE(ok);
  std::stringstream contents;
  contents << std::ifstream(archive).rdbuf();
  // An MHTML archive: a MIME document that holds the page.
  EXPECT_NE(contents.str().find("MIME-Version: 1.0"), std::string::npos);
  EXPECT_NE(contents.str().find(server_.Url("/doc")), std::string::npos);
  g_unlink(pdf.c_str());
  g_unlink(archive.c_str());
  g_rmdir(folder.c_str());
}

TEST_F(WebBrowserTest, ScriptErrorsReachTheHostAsText) {
  server_.AddPage("/error2", "<body><script>noSuchFunction();</script></body>");
  ASSERT_TRUE(Load("/error2"));
  ASSERT_TRUE(WaitUntil([&] { return !events_.errors.empty(); }));
  EXPECT_NE(events_.errors[0].message.find("noSuchFunction"), std::string::npos);
  EXPECT_EQ(events_.errors[0].source, server_.Url("/error2"));
  EXPECT_EQ(events_.errors[0].line, 1);

  // The page can post to the same channel itself. Text that is not a message reaches the host
  // with empty fields, and the errors after it still arrive whole, one for each.
  events_.errors.clear();
  server_.AddPage("/error3",
                  "<body><script>"
                  "window.webkit.messageHandlers.brenvoScriptError.postMessage('not json');"
                  "for (var i = 0; i < 3; i++) setTimeout(function () { noSuchFunction(); }, 0);"
                  "</script></body>");
  ASSERT_TRUE(Load("/error3"));
  ASSERT_TRUE(WaitUntil([&] { return events_.errors.size() >= 4; }));
  EXPECT_EQ(events_.errors.size(), 4u);
  EXPECT_TRUE(events_.errors[0].message.empty());
  for (std::size_t i = 1; i < events_.errors.size(); ++i)
    EXPECT_NE(events_.errors[i].message.find("noSuchFunction"), std::string::npos) << i;
}

TEST_F(WebBrowserTest, WindowOpenGivesARelatedBrowserWithFeaturesAndCloseIsReported) {
  server_.AddPage("/opener", "<body>opener</body>");
  server_.AddPage("/popup", "<title>Popup</title><body>popup</body>");
  ASSERT_TRUE(Load("/opener"));
  EvaluateScript(*browser_, "window.open('/popup', 'pop', 'width=300,height=200,menubar=no,toolbar=no')");
  ASSERT_TRUE(WaitUntil([&] { return !events_.opened.empty(); }));
  EventRecorder& popup_events = *events_.opened_events[0];
  WebBrowser& popup = *events_.opened[0];
  GtkWidget* popup_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(popup_window), popup.widget());
  ASSERT_TRUE(WaitUntil([&] { return popup_events.ready > 0; }));
  gtk_widget_show_all(popup_window);
  WindowFeatures features = popup.GetWindowFeatures();
  EXPECT_EQ(features.width, 300);
  EXPECT_EQ(features.height, 200);
  EXPECT_FALSE(features.menu_bar);
  EXPECT_FALSE(features.tool_bar);
  ASSERT_TRUE(WaitUntil([&] { return popup_events.completes > 0; }));
  EXPECT_EQ(popup.LocationURL(), server_.Url("/popup"));
  // The page opened it, so it may close it.
  EvaluateScript(popup, "window.close()");
  ASSERT_TRUE(WaitUntil([&] { return popup_events.closing > 0; }));
  events_.opened.clear();
  gtk_widget_destroy(popup_window);
}

// A browser is loading from the moment it is asked for a page: a fresh browser's engine starts
// the load only once its web process runs, and until then a script would run in the view's
// empty first document. A window that document opens is left without its page when the
// browser's own page replaces the document.
TEST_F(WebBrowserTest, AFirstPageCountsAsLoadingUntilItHasLoadedSoItsWindowsShowTheirPages) {
  server_.AddPage("/opener", "<title>Opener</title><body>opener</body>");
  server_.AddPage("/popup", "<title>Popup</title><body>popup</body>");
  browser_->Navigate2(server_.Url("/opener"));
  EXPECT_TRUE(browser_->IsLoading());
  EXPECT_NE(browser_->ReadyState(), kReadyStateComplete);
  ASSERT_TRUE(WaitUntil(
      [&] { return browser_->ReadyState() == kReadyStateComplete && !browser_->IsLoading(); }));
  EXPECT_EQ(EvaluateScript(*browser_, "location.href"), server_.Url("/opener"));

  EvaluateScript(*browser_, "window.open('/popup', 'first', 'width=300,height=200'); 1");
  ASSERT_TRUE(WaitUntil([&] { return !events_.opened.empty(); }));
  WebBrowser& popup = *events_.opened[0];
  GtkWidget* popup_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(popup_window), popup.widget());
  gtk_widget_show_all(popup_window);
  EXPECT_TRUE(WaitUntil([&] {
    return popup.LocationURL() == server_.Url("/popup") && popup.Title() == "Popup" &&
           !popup.IsLoading();
  })) << "the window shows '"
      << popup.LocationURL() << "'";
  events_.opened.clear();
  gtk_widget_destroy(popup_window);

  // A move within the page starts no load, and ends the request all the same.
  browser_->Navigate2(server_.Url("/opener") + "#further");
  EXPECT_TRUE(WaitUntil([&] {
    return browser_->LocationURL() == server_.Url("/opener") + "#further" &&
           browser_->ReadyState() == kReadyStateComplete && !browser_->IsLoading();
  })) << browser_->LocationURL()
      << " " << browser_->ReadyState() << " " << browser_->IsLoading();

  // Addresses the engine cannot load end their request as well, so the browser never stays
  // busy for good.
  for (const char* refused : {"brenvo-unknown:thing", "mailto:someone@example.invalid"}) {
    browser_->Navigate2(refused);
    EXPECT_TRUE(WaitUntil([&] {
      return browser_->ReadyState() == kReadyStateComplete && !browser_->IsLoading();
    })) << refused;
  }
}

TEST_F(WebBrowserTest, AWindowOpenedFromTheProgramsScriptWorldIsANewWindow) {
  // "Open Link in New Window" opens the link this way, with the address as an argument.
  server_.AddPage("/opener", "<body>opener</body>");
  server_.AddPage("/linked", "<title>Linked</title>linked");
  ASSERT_TRUE(Load("/opener"));
  bool done = false;
  browser_->CallFunction("window.open(u); return '';", {{"u", server_.Url("/linked")}},
                         [&](bool, const std::string&) { done = true; });
  ASSERT_TRUE(WaitUntil([&] { return done && !events_.opened.empty(); }));
  ASSERT_TRUE(WaitUntil([&] { return events_.opened_events[0]->completes > 0; }));
  EXPECT_EQ(events_.opened[0]->LocationURL(), server_.Url("/linked"));
  events_.opened.clear();
}

TEST_F(WebBrowserTest, RefusedNewWindowOpensNothing) {
  server_.AddPage("/opener", "<body>opener</body>");
  ASSERT_TRUE(Load("/opener"));
  events_.refuse_new_windows = true;
  EXPECT_EQ(EvaluateScript(*browser_, "String(window.open('about:blank', 'x'))"), "null");
  EXPECT_TRUE(events_.opened.empty());
}

TEST_F(WebBrowserTest, KilledWebProcessIsReportedAndTheViewLoadsAgain) {
  server_.AddPage("/live", "<title>Live</title>live");
  ASSERT_TRUE(Load("/live"));
  webkit_web_view_terminate_web_process(EngineViewOf(*browser_));
  ASSERT_TRUE(WaitUntil([&] { return events_.terminated > 0; }));
  EXPECT_EQ(browser_->ReadyState(), kReadyStateComplete);
  ASSERT_TRUE(Load("/live"));
  EXPECT_EQ(EvaluateScript(*browser_, "document.title"), "Live");
}

// A navigation asked for right after another one lands, however the two meet in the engine.
// The engine now and then drops the second load after starting it when the pair leaves the
// empty page of a new view for a site (a new web process each), so each round takes a new view.
TEST_F(WebBrowserTest, TwoNavigationsInARowEndAtTheSecondPage) {
  server_.AddPage("/first", "<title>First</title>first");
  server_.AddPage("/second", "<title>Second</title>second");
  for (int round = 0; round < Rounds(12); ++round) {
    SCOPED_TRACE(round);
    // Addresses of their own, so that no round's page comes from the cache.
    const std::string first = server_.Url("/first?" + std::to_string(round));
    const std::string second = server_.Url("/second?" + std::to_string(round));
    ShowNewBrowser();
    int before = events_.completes;
    browser_->Navigate2("about:blank");
    ASSERT_TRUE(WaitUntil([&] { return events_.completes > before; }));

    before = events_.completes;
    const int hits = server_.HitCount("/second");
    browser_->Navigate2(first);
    browser_->Navigate2(second);
    ASSERT_TRUE(WaitUntil([&] {
      return events_.completes > before && !browser_->IsLoading() &&
             browser_->LocationURL() == second;
    })) << browser_->LocationURL();
    EXPECT_GT(server_.HitCount("/second"), hits);
  }
}

// A view is often asked for the empty page and for its address right after. The empty page the
// engine then loads is the one asked for, not one put in place of the address: the address is
// requested once, and the load the view reports is that one.
TEST_F(WebBrowserTest, AnAddressAskedForRightAfterTheEmptyPageIsRequestedOnce) {
  for (int round = 0; round < Rounds(8); ++round) {
    SCOPED_TRACE(round);
    const std::string path = "/after-empty-" + std::to_string(round);
    server_.AddPage(path, "<title>After</title>after the empty page");
    const std::string address = server_.Url(path);
    ShowNewBrowser();
    const std::size_t logged = events_.log.size();
    browser_->Navigate2("about:blank");
    // The address is asked for while the empty page loads, half the rounds once the engine has
    // started it.
    if (round % 2) {
      ASSERT_TRUE(WaitUntil([&] { return events_.log.size() > logged; }));
    }
    browser_->Navigate2(address);
    ASSERT_TRUE(WaitUntil([&] {
      return !browser_->IsLoading() &&
             std::find(events_.log.begin() + static_cast<std::ptrdiff_t>(logged), events_.log.end(),
                       "navigated " + address) != events_.log.end();
    })) << browser_->LocationURL();
    EXPECT_EQ(server_.HitCount(path), 1);
    EXPECT_EQ(browser_->LocationURL(), address);
  }
}

// A load that fails is answered by its failure: it is not asked for again.
TEST_F(WebBrowserTest, AFailedLoadIsAskedForOnce) {
  std::string closed;
  {
    // A port just free on 127.0.0.1, asked for on 127.0.0.2: the loopback servers of tests
    // running beside this one listen on 127.0.0.1 alone, so even one that takes the port over
    // leaves this address refusing connections.
    LoopbackServer gone;
    closed = gone.Url("/");
    closed.replace(closed.find("127.0.0.1"), 9, "127.0.0.2");
  }
  // The redirect counts the attempts; its target refuses the connection.
  server_.AddRedirect("/away", closed);
  const int before = events_.completes;
  browser_->Navigate2(server_.Url("/away"));
  // The failed load completes, and then the engine's error page for it.
  ASSERT_TRUE(
      WaitUntil([&] { return events_.completes > before + 1 && !browser_->IsLoading(); }));
  brenvo_test::DrainEvents();
  EXPECT_FALSE(browser_->IsLoading());
  EXPECT_EQ(server_.HitCount("/away"), 1);
  EXPECT_EQ(browser_->LocationURL(), closed);
}

// The engine refuses a port it keeps closed to the web without a word, as if it dropped the
// load. The load ends at once instead, once, on an error page under the address that says why
// it cannot be loaded, and the page before it is the one to go back to. Refresh on that page
// tries the address again.
TEST_F(WebBrowserTest, ARefusedPortEndsOnAnErrorPageThatSaysWhy) {
  server_.AddPage("/start", "<title>Start</title><body>start</body>");
  for (const char* closed : {"http://127.0.0.1:1/", "http://127.0.0.1:9/"}) {
    SCOPED_TRACE(closed);
    ASSERT_TRUE(Load("/start"));
    const int entries = browser_->HistoryLength();
    const int before = events_.completes;
    browser_->Navigate2(closed);
    ASSERT_TRUE(WaitUntil([&] { return events_.completes > before && !browser_->IsLoading(); }))
        << browser_->LocationURL();
    brenvo_test::DrainEvents();
    EXPECT_FALSE(browser_->IsLoading());
    EXPECT_EQ(events_.completes, before + 1);
    EXPECT_EQ(browser_->LocationURL(), closed);
    EXPECT_TRUE(browser_->ShowsErrorPage());
    EXPECT_EQ(EvaluateScript(*browser_, "document.body.textContent"), LoadTracker::kRefusedPortReason);
    ASSERT_FALSE(browser_->BackTitles().empty());
    EXPECT_EQ(browser_->BackTitles().front(), "Start");
    EXPECT_EQ(browser_->HistoryLength(), entries + 1);
    // Refresh tries the address again, which ends on the same error page, in the same place of
    // the history.
    for (int level : {0, 2}) {
      const int reloaded = events_.completes;
      ASSERT_EQ(EvaluateScript(*browser_, "window.mark = 'set'"), "set");
      browser_->Refresh2(level);
      ASSERT_TRUE(WaitUntil([&] {
        return events_.completes > reloaded && !browser_->IsLoading() &&
               EvaluateScript(*browser_, "typeof window.mark") == "undefined";
      })) << browser_->LocationURL();
      EXPECT_EQ(browser_->LocationURL(), closed) << level;
      EXPECT_TRUE(browser_->ShowsErrorPage()) << level;
      EXPECT_EQ(EvaluateScript(*browser_, "document.body.textContent"),
                LoadTracker::kRefusedPortReason)
          << level;
      EXPECT_EQ(browser_->HistoryLength(), entries + 1) << level;
      EXPECT_EQ(browser_->BackTitles().front(), "Start") << level;
    }
  }
}

TEST_F(WebBrowserTest, HomeAndSearchComeFromTheOptions) {
  EXPECT_EQ(GetStartPage(), "about:blank");
  EXPECT_EQ(GetSearchPage(), "https://duckduckgo.com/");
  server_.AddPage("/home", "<title>Home</title>home");
  server_.AddPage("/search", "<title>Search</title>search");
  const char* key = "Software\\Corvanta\\Brenvo\\Options";
  std::string home = server_.Url("/home");
  std::string search = server_.Url("/search");
  ASSERT_TRUE(RegWriteValue(RegRoot::kCurrentUser, key, "Start Page", REG_SZ, home.c_str(),
                            static_cast<std::uint32_t>(home.size() + 1)));
  ASSERT_TRUE(RegWriteValue(RegRoot::kCurrentUser, key, "Search Page", REG_SZ, search.c_str(),
                            static_cast<std::uint32_t>(search.size() + 1)));
  // The options' own writers store what the readers read; empty text brings the default back.
  EXPECT_TRUE(SetStartPage("http://elsewhere.example/"));
  EXPECT_EQ(GetStartPage(), "http://elsewhere.example/");
  EXPECT_TRUE(SetSearchPage(""));
  EXPECT_EQ(GetSearchPage(), "https://duckduckgo.com/");
  EXPECT_TRUE(SetStartPage(home) && SetSearchPage(search));
  int before = events_.completes;
  browser_->GoHome();
  ASSERT_TRUE(WaitUntil([&] { return events_.completes > before; }));
  EXPECT_EQ(browser_->LocationURL(), home);
  before = events_.completes;
  browser_->GoSearch();
  ASSERT_TRUE(WaitUntil([&] { return events_.completes > before; }));
  EXPECT_EQ(browser_->LocationURL(), search);
}

TEST_F(WebBrowserTest, AResponseThatCannotBeShownIsSavedOnlyWhereTheUserChose) {
  server_.AddPage("/files/data.bin", std::string("\x01\x02payload", 9), "application/octet-stream");
  std::string folder = g_get_tmp_dir() + std::string("/brenvo-download-XXXXXX");
  ASSERT_NE(g_mkdtemp(folder.data()), nullptr);
  std::string target = folder + "/chosen.bin";
  // How the engine ends each download: "failed" (a refusal cancels it) comes before "finished".
  struct Ends {
    int failed = 0, finished = 0;
  } ends;
  const gulong started = g_signal_connect(
      TheWebContext(), "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, Ends* ends) {
        g_signal_connect_swapped(download, "failed",
                                 G_CALLBACK(+[](Ends* ends) { ++ends->failed; }), ends);
        g_signal_connect_swapped(download, "finished",
                                 G_CALLBACK(+[](Ends* ends) { ++ends->finished; }), ends);
      }),
      &ends);

  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    // The user is asked with the program's file chooser, which suggests the file's own name.
    std::string suggested;
    brenvo_test::WindowDriver<Gtk::FileChooserDialog> chooser(
        "Save File", [&](Gtk::FileChooserDialog& dialog) {
          if (!brenvo_test::FolderListed(dialog)) return false;
          suggested = dialog.get_current_name();
          if (!accept) {
            dialog.response(Gtk::RESPONSE_CANCEL);
            return true;
          }
          dialog.set_current_folder(folder);
          dialog.set_current_name("chosen.bin");
          dialog.response(Gtk::RESPONSE_ACCEPT);
          return true;
        });
    int hits = server_.HitCount("/files/data.bin");
    const Ends before = ends;
    browser_->Navigate2(server_.Url("/files/data.bin"));
    ASSERT_TRUE(WaitUntil([&] { return ends.finished > before.finished; }));
    EXPECT_TRUE(chooser.done());
    EXPECT_EQ(suggested, "data.bin");
    EXPECT_EQ(ends.failed - before.failed, accept ? 0 : 1);
    if (accept) {
      std::stringstream saved;
      saved << std::ifstream(target, std::ios::binary).rdbuf();
      EXPECT_EQ(saved.str(), std::string("\x01\x02payload", 9));
    } else {
      EXPECT_FALSE(g_file_test(target.c_str(), G_FILE_TEST_EXISTS));
    }
    EXPECT_GT(server_.HitCount("/files/data.bin"), hits);
  }
  g_signal_handler_disconnect(TheWebContext(), started);
  g_unlink(target.c_str());
  g_rmdir(folder.c_str());
}

TEST(LoadableUriTest, TextBecomesAnAddressToLoad) {
  std::string folder = g_get_tmp_dir() + std::string("/brenvo-uri-test-XXXXXX");
  ASSERT_NE(g_mkdtemp(folder.data()), nullptr);
  std::string page = folder + "/page one.html";
  std::ofstream(page) << "x";
  std::string shortcut = folder + "/link.url";
  std::ofstream(shortcut) << "[Other]\r\nURL=http://wrong.example/\r\n[InternetShortcut]\r\n"
                             "url=http://right.example/page\r\n";
  std::string loop = folder + "/loop.url";
  std::ofstream(loop) << "[InternetShortcut]\nURL=" << shortcut << "\n";

  struct Case {
    std::string text;
    std::string uri;
  } cases[] = {
      {"example.com", "http://example.com"},
      {"  intranet/docs ", "http://intranet/docs"},
      {"https://example.com/a?b", "https://example.com/a?b"},
      {"about:blank", "about:blank"},
      {"mailto:x@example.com", "mailto:x@example.com"},
      {"localhost:8080/x", "http://localhost:8080/x"},
      {"news:comp.lang", "news:comp.lang"},
      {"", "about:blank"},
      {page, "file://" + folder + "/page%20one.html"},
      {"file://" + folder + "/page%20one.html", "file://" + folder + "/page%20one.html"},
      {shortcut, "http://right.example/page"},
      // A shortcut whose target is not an address is shown as the file it is.
      {loop, "file://" + loop},
      {"/no/such/file.html", "file:///no/such/file.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeLoadableUri(c.text), c.uri) << c.text;
  }
  EXPECT_EQ(DisplayTextForUri("file://" + folder + "/page%20one.html"), page);
  EXPECT_EQ(DisplayTextForUri("http://example.com/a%20b"), "http://example.com/a%20b");
  g_unlink(page.c_str());
  g_unlink(shortcut.c_str());
  g_unlink(loop.c_str());
  g_rmdir(folder.c_str());
}

TEST(ScriptErrorMessageTest, PageTextComesOutBoundedAndValid) {
  const std::string long_text(4095, 'a');
  struct Case {
    std::string json;
    std::string message;
    int line;
    int column;
  } cases[] = {
      {R"({"message":"x","source":"s","line":3,"column":4})", "x", 3, 4},
      {R"({"message":"x","line":1e30,"column":-99999999999})", "x", INT_MAX, INT_MIN},
      {R"({"message":"x","line":"12","column":"4x"})", "x", 12, 0},
      {R"({"message":"x","line":NaN})", "", 0, 0},
      {R"([{"message":"x"}])", "", 0, 0},
      {"not json", "", 0, 0},
      {std::string(R"({"message":"y"})") + '\0' + "trailing", "y", 0, 0},
      // The cut at 4096 bytes does not split the two-byte character that straddles it.
      {R"({"message":")" + long_text + "\xC3\xA9" + R"("})", long_text, 0, 0},
  };
  for (const Case& c : cases) {
    ScriptErrorInfo info = ParseScriptErrorMessage(c.json);
    EXPECT_EQ(info.message, c.message) << c.json;
    EXPECT_EQ(info.line, c.line) << c.json;
    EXPECT_EQ(info.column, c.column) << c.json;
  }
  // A lone surrogate, which a page may put into a string, never reaches the program as text
  // that is not UTF-8.
  ScriptErrorInfo info = ParseScriptErrorMessage(R"({"message":"a\ud800b","source":"\udfff"})");
  EXPECT_TRUE(g_utf8_validate(info.message.data(), info.message.size(), nullptr));
  EXPECT_TRUE(g_utf8_validate(info.source.data(), info.source.size(), nullptr));
}

TEST(DownloadNameTest, OnlyTheLastPartOfTheSuggestionIsOfferedAsAFileName) {
  struct Case {
    std::string suggested;
    std::string name;
  } cases[] = {
      {"data.bin", "data.bin"},
      {"../../etc/passwd", "passwd"},
      {"dir/..", ""},
      {"a\x01"
       "b\x7F.txt",
       "ab.txt"},
      {"caf\xE9.txt", "caf\xEF\xBF\xBD.txt"},
      {std::string(250, 'x'), std::string(200, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadNameOfSuggestion(c.suggested), c.name);
}

TEST(RequestHeaderFieldsTest, OnlyWellFormedLinesBecomeHeaders) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::string lines;
    Fields fields;
  } cases[] = {
      {"Referer: http://example.org/\r\nX-Test:1\r\n",
       {{"Referer", "http://example.org/"}, {"X-Test", "1"}}},
      // Blanks around a value go; a last line needs no line end.
      {"Accept:  \t*/* \t\nDNT: 1", {{"Accept", "*/*"}, {"DNT", "1"}}},
      // A name that is no token, an empty name and a line without a colon are left out.
      {"Bad Name: x\n: empty\nno colon\nX(y): z\nGood: a", {{"Good", "a"}}},
      // A carriage return or other control character inside a value could end the header
      // early and start another: the whole line is left out.
      {"X-A: one\rInjected: two\nX-B: nul\x01byte\nX-C: ok", {{"X-C", "ok"}}},
      {std::string("X-D: a\0b\nX-E: e", 15), {{"X-E", "e"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestHeaderFields(c.lines), c.fields) << c.lines;
}

}  // namespace
