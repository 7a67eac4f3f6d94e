// A receiver of the engine's events may delete the browser from inside any of them (a page that
// closes its Page-Tab, a view that goes as its page loads). The adapter must then stop: nothing
// of the deleted browser is touched afterwards, which the sanitizer builds check.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/web_browser.h"
#include "support/loopback_server.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::LoopbackServer;
using brenvo_test::WaitUntil;

enum class Event {
  kBeforeNavigate,
  kNavigated,
  kDownloadComplete,
  kComplete,
  kTitle,
  kNewWindow,
  kClose
};

// Deletes its browser from inside the one event it waits for, and counts what arrives after.
class Deleter : public WebBrowserEvents {
 public:
  Deleter(std::unique_ptr<WebBrowser>& owner, Event when) : owner_(owner), when_(when) {}

  bool deleted = false;
  int after = 0;  // Events that reached the receiver after the deletion.

  void OnBeforeNavigate2(const std::string&) override { Seen(Event::kBeforeNavigate); }
  void OnNavigateComplete2(const std::string&) override { Seen(Event::kNavigated); }
  void OnDownloadBegin() override { Seen(Event::kBeforeNavigate, false); }
  void OnDownloadComplete() override { Seen(Event::kDownloadComplete); }
  void OnDocumentComplete(const std::string&) override { Seen(Event::kComplete); }
  void OnProgressChange(long, long) override { Seen(Event::kComplete, false); }
  void OnTitleChange(const std::string& title) override {
    if (!title.empty()) Seen(Event::kTitle);
  }
  void OnCommandStateChange(int, bool) override { Seen(Event::kComplete, false); }
  void OnNewWindow2(WebBrowser** browser, bool* cancel) override {
    // The window is refused; the opener goes while it is asked.
    *browser = nullptr;
    *cancel = true;
    Seen(Event::kNewWindow);
  }
  void OnWindowClosing() override { Seen(Event::kClose); }

 private:
  void Seen(Event event, bool may_delete = true) {
    if (deleted) {
      ++after;
      return;
    }
    if (!may_delete || event != when_) return;
    deleted = true;
    owner_.reset();
  }

  std::unique_ptr<WebBrowser>& owner_;
  Event when_;
};

class WebBrowserLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 320, 240);
    server_.AddPage("/page", "<title>Page</title><body>page</body>");
    server_.AddPage("/opener",
                    "<title>Opener</title><body><script>"
                    "window.addEventListener('load', function () {"
                    "  document.title = 'Opener';"
                    "});</script>opener</body>");
  }
  void TearDown() override {
    browser_.reset();
    if (window_) gtk_widget_destroy(window_);
  }

  // A browser in the window whose events go to `events`.
  void MakeBrowser(WebBrowserEvents& events) {
    browser_ = WebBrowser::Create();
    browser_->SetEvents(&events);
    gtk_container_add(GTK_CONTAINER(window_), browser_->widget());
    gtk_widget_show_all(window_);
  }

  void RunScript(const std::string& script) {
    if (browser_) browser_->RunScript(script);
  }

  LoopbackServer server_;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<WebBrowser> browser_;
};

TEST_F(WebBrowserLifetimeTest, ABrowserDeletedInsideAnyOfItsEventsGetsNoMore) {
  struct Case {
    const char* name;
    Event when;
  };
  const Case cases[] = {
      {"before navigation", Event::kBeforeNavigate},
      {"navigation committed", Event::kNavigated},
      {"downloads complete", Event::kDownloadComplete},
      {"load finished", Event::kComplete},
      {"title", Event::kTitle},
  };
  // The cases load side by side, each browser in a window of its own.
  struct Round {
    std::unique_ptr<WebBrowser> browser;
    std::unique_ptr<Deleter> events;
    GtkWidget* window = nullptr;
  };
  std::vector<Round> rounds(std::size(cases));
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    Round& round = rounds[i];
    round.events = std::make_unique<Deleter>(round.browser, cases[i].when);
    round.browser = WebBrowser::Create();
    round.browser->SetEvents(round.events.get());
    round.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(round.window), 320, 240);
    gtk_container_add(GTK_CONTAINER(round.window), round.browser->widget());
    gtk_widget_show_all(round.window);
    round.browser->Navigate2(server_.Url("/page"));
  }
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    EXPECT_TRUE(WaitUntil([&] { return rounds[i].events->deleted; })) << cases[i].name;
  }
  // The engine's work for the views that went ends here; a later event would have arrived by
  // the time a new page has loaded in another browser.
  Deleter next(browser_, Event::kComplete);
  MakeBrowser(next);
  browser_->Navigate2(server_.Url("/page"));
  ASSERT_TRUE(WaitUntil([&] { return next.deleted; }));
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    EXPECT_EQ(rounds[i].events->after, 0) << cases[i].name;
    rounds[i].browser.reset();
    gtk_widget_destroy(rounds[i].window);
  }
}

TEST_F(WebBrowserLifetimeTest, ABrowserDeletedWhileItsPageAsksForAWindowOrClosesItGetsNoMore) {
  for (Event when : {Event::kNewWindow, Event::kClose}) {
    SCOPED_TRACE(when == Event::kNewWindow ? "new window" : "close");
    Deleter events(browser_, when);
    MakeBrowser(events);
    browser_->Navigate2(server_.Url("/opener"));
    ASSERT_TRUE(WaitUntil([&] {
      return browser_ && !browser_->IsLoading() && browser_->ReadyState() == kReadyStateComplete &&
             browser_->Title() == "Opener";
    }));
    // A script the program runs counts as a gesture of the user, so the window is asked for;
    // a page may close a window that has one page in its history.
    RunScript(when == Event::kNewWindow ? "window.open('/page'); 1" : "window.close(); 1");
    ASSERT_TRUE(WaitUntil([&] { return events.deleted; }));
    Deleter next(browser_, Event::kComplete);
    MakeBrowser(next);
    browser_->Navigate2(server_.Url("/page"));
    ASSERT_TRUE(WaitUntil([&] { return next.deleted; }));
    EXPECT_EQ(events.after, 0);
  }
}

}  // namespace
