// The Page-Tab view against real WebKitGTK pages of the loopback server, with a recording owner.

#include "browser/page_tab_view.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "engine/web_engine.h"
#include "platform/history_store.h"
#include "support/loopback_server.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::LoopbackServer;
using brenvo_test::EvaluateScript;
using brenvo_test::WaitUntil;

struct StateCall {
  int code;
  long value;
  std::string text;
  long extra;
};

class RecordingOwner : public IQV_WEBViewOwner {
 public:
  std::vector<StateCall> states;
  std::vector<std::string> calls;
  std::string title;
  std::vector<std::string> titles;  // every title reported, in order
  bool refuse = false;
  Gtk::Box* popup_parent = nullptr;
  std::vector<CQV_WEBView*> opened;
  std::vector<unsigned> causes;

  void OnURLChanged(CQV_WEBView*, const std::string& url) override {
    calls.push_back("url " + url);
  }
  void OnURLChanged2(CQV_WEBView*, const std::string& url) override {
    calls.push_back("url2 " + url);
  }
  void OnTitleChanged(CQV_WEBView*, const std::string& text) override {
    title = text;
    titles.push_back(text);
  }
  CQVH_HTMLView* OnNewWindow(CQV_WEBView* opener, WebBrowser** browser, unsigned cause) override {
    causes.push_back(cause);
    if (refuse || !popup_parent) return nullptr;
    CQV_WEBView* view = CQV_WEBView::CreateView(this, *popup_parent, opener);
    if (!view) return nullptr;
    opened.push_back(view);
    *browser = view->browser();
    return view;
  }
  void OnViewState(CQV_WEBView*, int code, long value, const std::string& text,
                   long extra) override {
    states.push_back({code, value, text, extra});
    if (code == kViewStateComplete) ++completes;
  }
  int completes = 0;

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const StateCall& call : states) codes.push_back(call.code);
    return codes;
  }
};

class WEBViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(640, 480);
    window_->add(box_);
    view_ = CQV_WEBView::CreateView(&owner_, box_);
    ASSERT_NE(view_, nullptr);
    owner_.popup_parent = &box_;
    window_->show_all();
    alive_ = view_->Watch();
  }
  void TearDown() override { window_.reset(); }

  bool WaitComplete(int before) {
    return WaitUntil([&] { return owner_.completes > before; });
  }

  std::string Eval(const std::string& script) { return EvaluateScript(*view_->browser(), script); }

  LoopbackServer server_;
  RecordingOwner owner_;
  std::unique_ptr<Gtk::Window> window_;
  Gtk::Box& box_ = *Gtk::manage(new Gtk::Box);  // Goes with the window.
  CQV_WEBView* view_ = nullptr;
  std::weak_ptr<const void> alive_;
};

TEST_F(WEBViewTest, ALoadReachesTheOwnerInOrder) {
  server_.AddPage("/a", "<title>Title A</title><body>a</body>");
  std::string url = server_.Url("/a");
  view_->NavigateLink(url, "", "");
  ASSERT_TRUE(WaitComplete(0));
  ASSERT_TRUE(WaitUntil([&] { return owner_.title == "Title A"; }));
  EXPECT_EQ(view_->GetPageTitle(), "Title A");
  EXPECT_FALSE(view_->IsBlank());

  // Busy, the loopback zone (intranet), navigation starting, progress, completion, idle.
  std::vector<int> codes = owner_.Codes();
  ASSERT_GE(codes.size(), 6u);
  EXPECT_EQ(codes[0], kViewStateBusy);
  EXPECT_EQ(owner_.states[0].value, 1);
  EXPECT_EQ(codes[1], kViewStateZone);
  EXPECT_EQ(owner_.states[1].value, 1);
  EXPECT_EQ(codes[2], kViewStateNavigating);
  auto complete = std::find(codes.begin(), codes.end(), kViewStateComplete);
  ASSERT_NE(complete, codes.end());
  EXPECT_EQ(owner_.states[complete - codes.begin()].text, url);
  auto idle = std::find_if(owner_.states.begin(), owner_.states.end(), [](const StateCall& c) {
    return c.code == kViewStateBusy && c.value == 0;
  });
  ASSERT_NE(idle, owner_.states.end());
  EXPECT_LT(idle - owner_.states.begin(), complete - codes.begin());
  // The committed address, then the address again as the load's downloads end.
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"url " + url, "url " + url, "url2 " + url}));
  EXPECT_TRUE(view_->CanRefreshPage());
  // Zone and busy are reported only when they change: a second load of the same site gives
  // neither a zone report nor a secure report.
  owner_.states.clear();
  view_->Navigate2(url);
  ASSERT_TRUE(WaitComplete(1));
  for (const StateCall& call : owner_.states) {
    EXPECT_NE(call.code, kViewStateZone);
    EXPECT_NE(call.code, kViewStateSecure);
  }
  // Each committed load is a visit, and the page's title is the entry's.
  HistoryEntry entry;
  ASSERT_TRUE(TheHistoryStore().Lookup(url, &entry));
  EXPECT_EQ(entry.visit_count, 2);
  EXPECT_EQ(entry.title, "Title A");
}

TEST_F(WEBViewTest, AskingTheViewForTheFocusGivesItToThePage) {
  // An address entry holds the focus first, as it does when the window opens.
  Gtk::Entry& entry = *Gtk::manage(new Gtk::Entry);
  box_.pack_start(entry, false, false);
  entry.show();
  entry.grab_focus();
  ASSERT_TRUE(entry.is_focus());
  view_->grab_focus();
  EXPECT_FALSE(entry.is_focus());
  EXPECT_TRUE(gtk_widget_is_focus(view_->browser()->widget()));
}

TEST_F(WEBViewTest, AnAddressChangeInsideThePageReportsBothURLCalls) {
  server_.AddPage("/doc", "<body><p id='x'>x</p></body>");
  std::string url = server_.Url("/doc");
  view_->Navigate2(url);
  ASSERT_TRUE(WaitComplete(0));
  owner_.calls.clear();
  Eval("location.hash = 'x'; 1");
  ASSERT_TRUE(WaitUntil([&] { return owner_.calls.size() >= 2; }));
  EXPECT_EQ(owner_.calls, (std::vector<std::string>{"url " + url + "#x", "url2 " + url + "#x"}));
  EXPECT_EQ(view_->GetLastUrl(), url + "#x");
  EXPECT_EQ(view_->GetBusy(), 0);
}

TEST_F(WEBViewTest, ScriptAddressRunsOnceAfterTheFirstCompleteLoad) {
  server_.AddPage("/page", "<body>page</body>");
  server_.AddPage("/script", "<body>script</body>");
  view_->NavigateLink(server_.Url("/page"), server_.Url("/script"), "");
  ASSERT_TRUE(WaitUntil([&] { return server_.HitCount("/script") == 1; }));
  ASSERT_TRUE(WaitComplete(1));
  EXPECT_TRUE(view_->GetPendingScript().empty());
  // Loading the script address completed a document; it does not run again.
  view_->Navigate2(server_.Url("/page"));
  ASSERT_TRUE(WaitComplete(2));
  EXPECT_EQ(server_.HitCount("/script"), 1);
}

TEST_F(WEBViewTest, ANavigationBeforeTheLoadCancelsThePendingScript) {
  // The first page never finishes loading: the second navigation comes while it loads.
  server_.AddTrickle("/page", "text/html");
  server_.AddPage("/other", "<body>other</body>");
  server_.AddPage("/script", "<body>script</body>");
  view_->NavigateLink(server_.Url("/page"), server_.Url("/script"), "");
  ASSERT_TRUE(WaitUntil([&] { return server_.HitCount("/page") > 0; }));
  EXPECT_FALSE(view_->GetPendingScript().empty());
  view_->Navigate2(server_.Url("/other"));
  EXPECT_TRUE(view_->GetPendingScript().empty());
  ASSERT_TRUE(WaitUntil([&] {
    return view_->browser()->LocationURL() == server_.Url("/other") && owner_.completes > 0;
  }));
  brenvo_test::DrainEvents();
  EXPECT_EQ(server_.HitCount("/script"), 0);
}

TEST_F(WEBViewTest, JavascriptAddressRunsOnlyOnItsOwnSite) {
  server_.AddPage("/page", "<body>page</body>");
  view_->NavigateLink(server_.Url("/page"), "javascript:void(document.title='ran')", "");
  ASSERT_TRUE(WaitUntil([&] { return owner_.title == "ran"; }));

  // The link's page goes to another site (another host name of the same server) before it
  // completes: the Library's script does not run there.
  std::string url = server_.Url("/page");
  std::string other = url;
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  int before = owner_.completes;
  view_->NavigateLink(url, "javascript:void(document.title='leaked')", "");
  view_->browser()->Navigate2(other);
  ASSERT_TRUE(WaitUntil(
      [&] { return owner_.completes > before && view_->browser()->LocationURL() == other; }));
  ASSERT_TRUE(WaitUntil([&] { return view_->GetPendingScript().empty(); }));
  // The view has decided on the Library's script. A script address the view loads after that
  // runs after the script would have: once its title is reported, the script's would have been.
  view_->Navigate2("javascript:void(document.title='after')");
  ASSERT_TRUE(WaitUntil([&] { return owner_.title == "after"; }))
      << ::testing::PrintToString(owner_.titles);
  EXPECT_EQ(std::count(owner_.titles.begin(), owner_.titles.end(), "leaked"), 0);
  EXPECT_EQ(Eval("document.title"), "after");
}

// An origin is the scheme, the host and the port, each written one way only, so that two
// spellings of one place are one origin.
TEST(AddressOriginTest, EachPlaceHasOneOrigin) {
  const struct {
    const char* address;
    const char* origin;
  } cases[] = {
      {"HTTP://Example.COM/a", "http://example.com:80"},
      {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/page?x", "http://127.0.0.1:8080"},
      {"http://localhost:8080/page", "http://localhost:8080"},
      {"http://example.com:80/b?c", "http://example.com:80"},
      {"https://example.com", "https://example.com:443"},
      {"https://example.com:443/", "https://example.com:443"},
      {"http://example.com:443/", "http://example.com:443"},
      {"https://example.com:8443/", "https://example.com:8443"},
      {"ftp://example.com/", "ftp://example.com:21"},
      {"ftp://example.com:21/", "ftp://example.com:21"},
      {"gopher://example.com/", "gopher://example.com:0"},
      {"http://example.com:0/", "http://example.com:0"},
      {"FILE:///tmp/x.html", "file://"},
      {"about:blank", ""},
      {"not an address", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressOrigin(c.address), c.origin) << c.address;
}

TEST_F(WEBViewTest, FramesAreRestoredOnlyWhenTheCountMatches) {
  server_.AddPage("/frames",
                  "<body><iframe src='/f1'></iframe><iframe src='/f2'></iframe>"
                  "</body>");
  server_.AddPage("/f1", "<body>one</body>");
  server_.AddPage("/f2", "<body>two</body>");
  server_.AddPage("/f3", "<body>three</body>");
  // Three addresses for two frames: nothing is restored.
  view_->NavigateLink(
      server_.Url("/frames"), "",
      server_.Url("/f3") + "\r\n" + server_.Url("/f2") + "\r\n" + server_.Url("/f3"));
  ASSERT_TRUE(WaitComplete(0));
  brenvo_test::DrainEvents();
  EXPECT_EQ(view_->GetPendingFrames().size(), 3u);
  EXPECT_EQ(server_.HitCount("/f3"), 0);

  // Two addresses: the first frame is navigated, the second already shows its own.
  int before = owner_.completes;
  view_->NavigateLink(server_.Url("/frames"), "", server_.Url("/f3") + "\r\n" + server_.Url("/f2"));
  ASSERT_TRUE(WaitComplete(before));
  ASSERT_TRUE(WaitUntil([&] { return server_.HitCount("/f3") == 1; }));
  EXPECT_EQ(server_.HitCount("/f2"), 2);  // Once per load of the frame page, never again.
  // The restoring script's answer comes after the frame's request it made: the list is consumed
  // then.
  EXPECT_TRUE(WaitUntil([&] { return view_->GetPendingFrames().empty(); }));
}

TEST_F(WEBViewTest, FrameTextSplitsAtEachLineBreak) {
  struct Case {
    std::string frames;
    std::vector<std::string> pending;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n", {"a"}},
      {"\r\n\r\nb", {"", "", "b"}},
      {"a\nb", {"a\nb"}},
  };
  for (const Case& c : cases) {
    view_->NavigateLink("about:blank", "", c.frames);
    EXPECT_EQ(view_->GetPendingFrames(), c.pending) << c.frames;
  }
}

TEST_F(WEBViewTest, WindowCloseByThePageReachesTheOwner) {
  server_.AddPage("/closer", "<body>closer</body>");
  view_->Navigate2(server_.Url("/closer"));
  ASSERT_TRUE(WaitComplete(0));
  Eval("window.close()");
  ASSERT_TRUE(WaitUntil(
      [&] { return !owner_.states.empty() && owner_.states.back().code == kViewStateClosed; }));
}

TEST_F(WEBViewTest, AClosedViewIgnoresEventsAndGoesOneSecondLater) {
  server_.AddPage("/slow", "<title>Late</title><body>slow</body>");
  view_->Navigate2(server_.Url("/slow"));
  view_->ClosePage();
  EXPECT_EQ(view_->GetOwner(), nullptr);
  std::size_t seen = owner_.states.size();
  EXPECT_FALSE(view_->get_visible());
  ASSERT_TRUE(WaitUntil([&] { return alive_.expired(); }));
  EXPECT_EQ(owner_.states.size(), seen);
  EXPECT_TRUE(owner_.title.empty());
  view_ = nullptr;
}

TEST_F(WEBViewTest, ActivatingReplaysFiveStatesInOrder) {
  server_.AddPage("/a", "<body>a</body>");
  view_->Navigate2(server_.Url("/a"));
  ASSERT_TRUE(WaitComplete(0));
  owner_.states.clear();
  view_->Activate(true);
  EXPECT_EQ(owner_.Codes(), (std::vector<int>{1, 2, 4, 3, 6}));
  EXPECT_EQ(owner_.states[1].value, -1);  // The last progress report of the load.
  EXPECT_EQ(owner_.states[4].value, 1);   // Intranet.
  owner_.states.clear();
  view_->Activate(false);
  EXPECT_TRUE(owner_.states.empty());
}

TEST_F(WEBViewTest, SecureStateFollowsTheAddressScheme) {
  server_.AddPage("/a", "<body>a</body>");
  // The secure address refuses the connection (a port just freed, on 127.0.0.2, where no test's
  // server listens) and ends on the engine's error page, which is enough to see the state the
  // navigation started with.
  std::string secure_url;
  {
    LoopbackServer gone;
    secure_url = gone.Url("/a");
  }
  secure_url.replace(0, std::string("http://127.0.0.1").size(), "HTTPS://127.0.0.2");
  struct Case {
    std::string url;
    int secure;
  } cases[] = {
      {server_.Url("/a") + "?next=https:", 0},
      {secure_url, 1},
  };
  for (const Case& c : cases) {
    owner_.states.clear();
    int before = owner_.completes;
    view_->Navigate2(c.url);
    ASSERT_TRUE(WaitComplete(before)) << c.url;
    ASSERT_TRUE(WaitUntil([&] { return !view_->browser()->IsLoading(); })) << c.url;
    // The state is taken from the address when the navigation starts.
    auto secure = std::find_if(
        owner_.states.begin(), owner_.states.end(),
        [](const StateCall& call) { return call.code == kViewStateSecure && call.value == 1; });
    EXPECT_EQ(secure != owner_.states.end(), c.secure == 1) << c.url;
  }
}

TEST_F(WEBViewTest, NewWindowsCarryTheirCauseAndARefusalOpensNothing) {
  server_.AddPage("/opener", "<body><a id='l' href='/target' target='_blank'>x</a></body>");
  server_.AddPage("/target", "<title>Target</title><body>target</body>");
  view_->Navigate2(server_.Url("/opener"));
  ASSERT_TRUE(WaitComplete(0));

  owner_.refuse = true;
  EXPECT_EQ(Eval("String(window.open('/target'))"), "null");
  ASSERT_EQ(owner_.causes.size(), 1u);
  EXPECT_EQ(owner_.causes[0], kNewPageCauseSitePopup);

  owner_.refuse = false;
  view_->ControlSite()->Exec(SiteCommandGroup::kExplorer, kExplorerOpenInNewWindow);
  Eval("window.open('/target'); 1");
  ASSERT_EQ(owner_.causes.size(), 2u);
  EXPECT_EQ(owner_.causes[1], kNewPageCauseOpenInNewWindow);
  EXPECT_FALSE(view_->OpenInNewWindowPending);
  ASSERT_EQ(owner_.opened.size(), 1u);
  CQV_WEBView* opened = owner_.opened[0];
  ASSERT_TRUE(WaitUntil([&] { return opened->GetHomeUrl() == server_.Url("/target"); }));
  EXPECT_FALSE(opened->FirstUrlIsHome);
}

// A zoom is written to the page only when it changes; the zoom the view reports is what the page
// holds. (The default zoom of a loaded page comes from the desktop's settings and is tested in
// the running program.)
TEST_F(WEBViewTest, PageZoomIsWrittenOnlyWhenItChanges) {
  server_.AddPage("/z", "<body>zoom</body>");
  view_->Navigate2(server_.Url("/z"));
  ASSERT_TRUE(WaitComplete(0));
  ASSERT_TRUE(WaitUntil([&] { return view_->GetZoom() == 100; }));
  EXPECT_EQ(Eval("document.body.style.zoom"), "");

  struct Step {
    int percent;
    bool written;
    const char* body;
  };
  for (const Step& step : {Step{250, true, "250%"}, Step{250, false, "250%"},
                           Step{100, true, "100%"}, Step{100, false, "100%"}}) {
    SCOPED_TRACE(step.percent);
    bool done = false, written = !step.written;
    view_->ApplyZoom(step.percent, [&](bool w) {
      written = w;
      done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(written, step.written);
    EXPECT_EQ(view_->GetZoom(), step.percent);
    EXPECT_EQ(Eval("document.body.style.zoom"), step.body);
  }
}

TEST_F(WEBViewTest, EncodingMenuStatesAreLookedUpAfterTheMenuIsBuilt) {
  server_.AddPage("/enc", "<body>enc</body>");
  view_->Navigate2(server_.Url("/enc"));
  ASSERT_TRUE(WaitComplete(0));
  unsigned state = 0;
  EXPECT_FALSE(view_->LookupEncodingState(37484, &state));
  std::vector<EncodingMenuItem> menu = view_->GetEncodingMenu();
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(view_->LookupEncodingState(37484, &state));  // Top level.
  EXPECT_TRUE(view_->LookupEncodingState(37496, &state));  // Inside "More".
  EXPECT_TRUE(view_->LookupEncodingState(kEncodingAutoSelect, &state));
  EXPECT_EQ(state, 0u);
  EXPECT_FALSE(view_->LookupEncodingState(12345, &state));
}

TEST_F(WEBViewTest, FileOpenIsSwallowedAndOtherCommandsPassOn) {
  EXPECT_TRUE(view_->OnCommand(CQV_WEBView::ID_FILE_OPEN, kCommandFromMenu));
  EXPECT_FALSE(view_->OnCommand(32809, kCommandFromMenu));
  EXPECT_FALSE(view_->OnCommand(57600, kCommandFromMenu));
  brenvo_test::DrainEvents();
  EXPECT_TRUE(owner_.states.empty());
}

TEST_F(WEBViewTest, TravelListsAndHistoryMovesComeFromTheBrowser) {
  server_.AddPage("/a", "<title>Alpha</title>a");
  server_.AddPage("/b", "<title>Beta</title>b");
  server_.AddPage("/c", "<title>Gamma</title>c");
  int loads = 0;
  for (const char* path : {"/a", "/b", "/c"}) {
    view_->Navigate2(server_.Url(path));
    ASSERT_TRUE(WaitComplete(loads++));
  }
  std::vector<std::string> back;
  ASSERT_TRUE(view_->GetTravelList(1, &back));
  EXPECT_EQ(back, (std::vector<std::string>{"Beta", "Alpha"}));
  view_->HistoryGo(-2);
  ASSERT_TRUE(WaitUntil([&] { return view_->browser()->LocationURL() == server_.Url("/a"); }));
  ASSERT_TRUE(WaitComplete(loads++));
  std::vector<std::string> forward;
  ASSERT_TRUE(view_->GetTravelList(2, &forward));
  EXPECT_EQ(forward, (std::vector<std::string>{"Beta", "Gamma"}));
  ASSERT_TRUE(view_->GetTravelList(1, &back));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(view_->GetTravelList(3, &forward));
  EXPECT_FALSE(view_->GetTravelList(1, nullptr));
}

TEST_F(WEBViewTest, AKilledWebProcessEndsBusyAndTheViewLoadsAgain) {
  server_.AddPage("/p", "<title>P</title><body>p</body>");
  view_->Navigate2(server_.Url("/p"));
  ASSERT_TRUE(WaitComplete(0));
  webkit_web_view_terminate_web_process(EngineViewOf(*view_->browser()));
  ASSERT_TRUE(WaitUntil([&] { return view_->ProcessGone(); }));
  EXPECT_EQ(view_->GetBusy(), 0);
  int before = owner_.completes;
  view_->Navigate2(server_.Url("/p"));
  ASSERT_TRUE(WaitComplete(before));
  EXPECT_FALSE(view_->ProcessGone());
  EXPECT_EQ(Eval("document.title"), "P");
}

}  // namespace
