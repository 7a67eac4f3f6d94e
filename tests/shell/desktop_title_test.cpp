// The main window's title: the Library, the shown Cabinet, the current Drawer and Section when
// a tab row is hidden, and the page, which the title and the Page-Tab's label follow wherever
// the page goes; and what the window shows of the error page of an address that cannot be
// loaded when the user presses Refresh on it.
#include <gdk/gdkkeysyms.h>
#include <gio/gio.h>

#include <memory>
#include <string>

#include "app_test_fixture.h"
#include "browser/open_url_dialog.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "engine/load_tracker.h"
#include "main_road_fixture.h"
#include "platform/status_bar.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

class DesktopTitleTest : public AppTest {};

TEST_F(DesktopTitleTest, TitleNamesWhatTheTabRowsDoNotShow) {
  const std::string path = WriteLibrary(
      "Atlas.bvl",
      "<LIBRARY><BOOK name=\"c\" caption=\"Europe\"><CHAPTER name=\"d\" caption=\"North\">"
      "<PAGE name=\"s\" caption=\"Oslo\"/></CHAPTER></BOOK></LIBRARY>");
  ASSERT_TRUE(Start({path}));
  CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
  struct Case {
    int drawer_row, section_row;
    const char* page_title;
    const char* title;
  };
  // The Section has no link, so its Page-Tab shows a blank page, whose address ends the title
  // while no page title is given.
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - about:blank")) << Title();
  const Case cases[] = {
      {1, 1, nullptr, "Brenvo - Atlas - Europe - about:blank"},
      {1, 0, nullptr, "Brenvo - Atlas - Europe / North / Oslo - about:blank"},
      {0, 1, "Given", "Brenvo - Atlas - Europe / North / Oslo - Given"},
      {0, 0, "", "Brenvo - Atlas - Europe / North / Oslo - about:blank"},
      {1, 1, "Given", "Brenvo - Atlas - Europe - Given"},
  };
  for (const Case& c : cases) {
    controller.ViewState().drawerRowVisible = c.drawer_row;
    controller.ViewState().sectionRowVisible = c.section_row;
    app_->GetDesktop()->UpdateTitle(c.page_title);
    EXPECT_EQ(Title(), c.title) << c.drawer_row << c.section_row;
  }
  // Without a Library file the title is the program's name alone.
  Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu);
  EXPECT_TRUE(TitleBecomes("Brenvo - about:blank")) << Title();
}

TEST_F(DesktopTitleTest, LibraryWithoutCabinetsIsNamedAlone) {
  const std::string path = WriteLibrary("Plain.bvl", "this is not a Library text");
  ASSERT_TRUE(Start({path}));
  EXPECT_TRUE(app_->GetDesktop()->IsLibraryLoaded());
  EXPECT_EQ(Title(), "Brenvo - Plain");
}

class DesktopTitleRoadTest : public MainRoadTest {
 protected:
  CQV_WEBView* View() const {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    return pages ? pages->CurrentView() : nullptr;
  }
  // The label of the current Section's first Page-Tab, as the Page-Tab bar shows it.
  std::string Label() const {
    CCtrlWEBBar* bar = Controller().Bar();
    return bar && bar->TabWindow().GetTabsNum() > 0 ? bar->TabWindow().GetTabLabel(0) : "";
  }
  // Presses a key in the main window, as the keyboard does.
  void Key(guint keyval, GdkModifierType state) {
    PutKeyPress(app_->GetMainFrame()->get_window()->gobj(), keyval, state);
  }
  // Opens `address` in the current Page-Tab through the Open dialog that Ctrl+O brings up.
  void OpenWithCtrlO(const std::string& address) {
    WindowDriver<CQV_OpenURLDlg> dialog("Open", [&](CQV_OpenURLDlg& d) {
      d.address_edit().set_text(address);
      d.ok_button().clicked();
      return true;
    });
    Key(GDK_KEY_o, GDK_CONTROL_MASK);
    ASSERT_TRUE(WaitUntil([&] { return dialog.done(); })) << "no Open dialog";
  }
  // Waits until the current Page-Tab's page has ended its load at `address`.
  bool Loaded(const std::string& address) {
    return WaitUntil([&] {
      CQV_WEBView* view = View();
      return view && view->browser() && view->browser()->LocationURL() == address &&
             !view->browser()->IsLoading() && view->GetBusy() == 0;
    });
  }
};

// Back to a blank page, and a load that fails, leave no trace of the page that was left: the
// window title and the Page-Tab's label name the page shown now.
TEST_F(DesktopTitleRoadTest, TheTitleAndTheLabelFollowBackToABlankPageAndAFailedLoad) {
  server_.AddPage("/page", "<html><head><title>Page</title></head><body>page</body></html>");
  // A port that a socket of the test holds without listening refuses every connection, and no
  // other program can take it meanwhile, as it could the port of a server that has gone.
  GSocket* holder =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  ASSERT_NE(holder, nullptr);
  std::unique_ptr<GSocket, decltype(&g_object_unref)> held(holder, g_object_unref);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  const bool bound = g_socket_bind(holder, any_port, FALSE, nullptr);
  g_object_unref(any_port);
  g_object_unref(loopback);
  ASSERT_TRUE(bound);
  GSocketAddress* taken = g_socket_get_local_address(holder, nullptr);
  ASSERT_NE(taken, nullptr);
  const std::string refused =
      "http://127.0.0.1:" +
      std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(taken))) + "/nothing";
  g_object_unref(taken);
  ASSERT_NO_FATAL_FAILURE(StartOnLibrary(WriteLibrary(
      "Atlas.bvl",
      "<LIBRARY><BOOK name=\"c\" caption=\"Europe\"><CHAPTER name=\"d\" caption=\"North\">"
      "<PAGE name=\"s\" caption=\"Oslo\"/></CHAPTER></BOOK></LIBRARY>")));
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - about:blank")) << Title();

  ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(server_.Url("/page")));
  ASSERT_TRUE(Loaded(server_.Url("/page")));
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - Page")) << Title();
  ASSERT_TRUE(WaitUntil([&] { return Label() == "Page"; })) << Label();

  Key(GDK_KEY_Left, GDK_MOD1_MASK);
  ASSERT_TRUE(Loaded("about:blank"));
  EXPECT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - about:blank")) << Title();
  EXPECT_TRUE(WaitUntil([&] { return Label() == "about:blank"; })) << Label();
  Snapshot("title-back-to-blank");

  Key(GDK_KEY_Right, GDK_MOD1_MASK);
  ASSERT_TRUE(Loaded(server_.Url("/page")));
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - Page")) << Title();
  ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(refused));
  ASSERT_TRUE(Loaded(refused));
  ASSERT_TRUE(WaitUntil([&] { return View()->browser()->ShowsErrorPage(); }));
  EXPECT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - " + refused)) << Title();
  // A label without a title names the address's host.
  const std::string host = refused.substr(7, refused.find('/', 7) - 7);
  EXPECT_TRUE(WaitUntil([&] { return Label() == host; })) << Label();
  Snapshot("title-failed-load");

  // From a page without a title to another one without a title, when no title changes.
  Key(GDK_KEY_Left, GDK_MOD1_MASK);
  ASSERT_TRUE(Loaded(server_.Url("/page")));
  // The page has come once its title is shown: the next Back goes back from it.
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - Page")) << Title();
  Key(GDK_KEY_Left, GDK_MOD1_MASK);
  ASSERT_TRUE(Loaded("about:blank"));
  ASSERT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - about:blank")) << Title();
  ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(refused));
  ASSERT_TRUE(Loaded(refused));
  EXPECT_TRUE(TitleBecomes("Brenvo - Atlas - Europe - " + refused)) << Title();
  EXPECT_TRUE(WaitUntil([&] { return Label() == host; })) << Label();
}

// Refresh on the error page of an address on a port that is never loaded tries the address again
// and shows the error again, under the address and in the zone it belongs to.
TEST_F(DesktopTitleRoadTest, RefreshOnTheErrorPageOfARefusedPortShowsTheErrorAgain) {
  constexpr int kZonePane = 5;
  const std::string refused = "http://127.0.0.1:1/";
  ASSERT_NO_FATAL_FAILURE(StartOnLibrary(WriteLibrary("Atlas.bvl")));
  ASSERT_TRUE(Loaded("about:blank"));
  ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(refused));
  ASSERT_TRUE(Loaded(refused));
  CXBCGPStatusBar& status = app_->GetMainFrame()->GetStatusBar();
  auto shows_the_error = [&] {
    WebBrowser* browser = View()->browser();
    EXPECT_EQ(browser->LocationURL(), refused);
    EXPECT_TRUE(browser->ShowsErrorPage());
    EXPECT_EQ(Evaluate(*View(), "document.body.textContent"), LoadTracker::kRefusedPortReason);
    EXPECT_TRUE(WaitUntil([&] { return AddressText() == refused; })) << AddressText();
    EXPECT_TRUE(TitleBecomes("Brenvo - Atlas - Shelf - " + refused)) << Title();
    EXPECT_EQ(status.GetPaneText(kZonePane), "Local Intranet");
  };
  ASSERT_TRUE(WaitUntil([&] { return View()->browser()->ShowsErrorPage(); }));
  shows_the_error();
  const int entries = View()->browser()->HistoryLength();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(ReloadWithF5()) << View()->browser()->LocationURL();
    shows_the_error();
    EXPECT_EQ(View()->browser()->HistoryLength(), entries) << "Refresh adds no page to go back to";
  }
  Snapshot("refresh-on-refused-port");
}

}  // namespace
}  // namespace brenvo_test
