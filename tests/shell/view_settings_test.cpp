// The settings sheet's zoom and script-error settings in the running program: set through the
// sheet (or stored before the start), they take effect in the pages of the Page-Tabs.
#include <gtkmm/messagedialog.h>

#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "main_road_fixture.h"
#include "res/command_ids.h"
#include "settings_sheet_driver.h"
#include "shell/settings_pages.h"

namespace brenvo_test {
namespace {

constexpr const char* kNoticeText = "An error has occurred in the script on this page.";

// The script-error notices on the screen.
std::vector<Gtk::MessageDialog*> ShownNotices() {
  std::vector<Gtk::MessageDialog*> shown;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window);
    if (dialog && dialog->get_visible() && dialog->property_text().get_value() == kNoticeText)
      shown.push_back(dialog);
  }
  return shown;
}

// Whether the chain ticks command `id` in its menu.
bool MenuTicks(unsigned id) {
  CCmdUI ui(id);
  ui.SetItemState(CCmdUI::Item::kMenuItem, true, true, false);
  return UpdateCommandUI(ui) && ui.check_changed() && ui.check() == 1;
}

class ViewSettingsTest : public MainRoadTest {
 protected:
  void SetUp() override {
    MainRoadTest::SetUp();
    server_.AddPage("/a", "<html><head><title>A</title></head><body>page a</body></html>");
    server_.AddPage("/b", "<html><head><title>B</title></head><body>page b</body></html>");
    server_.AddPage("/err",
                    "<html><head><title>err</title></head><body>"
                    "<script>missingFunction();</script>"
                    "<script>document.title = 'scripts ran';</script></body></html>");
    // A page that throws again and again, as a broken page in a loop does.
    server_.AddPage("/loop",
                    "<html><head><title>loop</title></head><body><script>"
                    "var n = 0; var t = setInterval(function () {"
                    "  if (++n >= 200) { clearInterval(t); document.title = 'thrown'; }"
                    "  missingFunction();"
                    "}, 1);</script></body></html>");
    library_ = WriteLibrary(
        "Views.bvl", "<LIBRARY><BOOK name=\"c\" caption=\"Views\"><CHAPTER name=\"d\">"
                     "<PAGE name=\"s\"><LINK><PAGEURL>" +
                         server_.Url("/a") + "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>");
  }

  // Starts the program on the Library and waits until the Section's first page has loaded.
  void StartAndLoad() {
    ASSERT_TRUE(Start({library_}));
    ASSERT_TRUE(WaitUntil([&] { return View() && View()->GetLastUrl() == server_.Url("/a"); }))
        << "the Section's page loads";
  }
  void Restart() {
    EndProgram();
    StartAndLoad();
  }

  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  CQV_SectionPages* Section() { return Controller().CurrentSectionPages(); }
  CQV_WEBView* View() {
    CQV_SectionPages* section = app_ && app_->GetDesktop() ? Section() : nullptr;
    return section ? section->CurrentView() : nullptr;
  }

  // The zoom the page's body has, as the page itself reads it ("" when none was set).
  static std::string BodyZoom(CQV_WEBView& view) {
    return Evaluate(view, "document.body ? document.body.style.zoom : 'no body'");
  }
  // Waits until `view` shows `percent` and the Zoom menu ticks it.
  bool ShowsZoom(CQV_WEBView& view, int percent, unsigned menu_id) {
    const std::string text = std::to_string(percent) + "%";
    return WaitUntil([&] { return view.GetZoom() == percent && BodyZoom(view) == text; }) &&
           MenuTicks(menu_id);
  }

  // Loads `path` in the current Page-Tab as the address bar does, and waits until it completes.
  void Go(const std::string& path) {
    const std::string url = server_.Url(path);
    const std::weak_ptr<const void> alive = View()->Watch();
    View()->NavigateLink(url, "", "");
    ASSERT_TRUE(WaitUntil([&] { return !alive.expired() && View()->GetLastUrl() == url; }))
        << "the page " << path << " loads";
  }
  // Stores a desktop state with these zoom settings, as a run before this one left it.
  static void StoreZoomSettings(int factor, bool use_previous) {
    CQV_DesktopState state;
    state.libraryOpen = 1;
    state.zoomFactor = factor;
    state.usePreviousZoom = use_previous ? 1 : 0;
    ArchiveWriter writer;
    state.Write(writer);
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kOptionsKeyPath, kDesktopValueName, REG_BINARY,
                              writer.bytes().data(),
                              static_cast<std::uint32_t>(writer.bytes().size())));
  }

  std::string library_;
};

// Zoom Factor 200 with OK: the page shows at 200 % after F5, a new Page-Tab opens at 200 %, and
// so does the page after a restart; the Zoom menu ticks 200 % each time.
TEST_F(ViewSettingsTest, DefaultZoomFromTheSheetReachesReloadedNewAndRestartedPages) {
  StartAndLoad();
  // The page is shown at its actual size, which leaves its body as it is.
  ASSERT_TRUE(WaitUntil([&] { return View()->GetZoom() == 100; }));
  EXPECT_EQ(BodyZoom(*View()), "");
  EXPECT_TRUE(MenuTicks(ID_WEB_ZOOM_100));

  RunSettingsSheet(Frame(), [](CXBCGPPropertySheet& sheet) {
    auto& page = ShowSettingsPage<CPP_PageZoom>(sheet, 1, 2);
    page.zoomEdit->entry().set_text("200");
    sheet.ok_button().clicked();
  });
  ASSERT_EQ(Desktop().State().zoomFactor, 200);

  ASSERT_TRUE(ReloadWithF5());
  EXPECT_TRUE(ShowsZoom(*View(), 200, ID_WEB_ZOOM_200)) << "after F5: " << BodyZoom(*View());
  Snapshot("zoom-200-after-f5");

  ASSERT_EQ(Section()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/b")), 1);
  CQV_WEBView* second = Section()->PageTabs()[1]->View();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return second->GetLastUrl() == server_.Url("/b"); }));
  EXPECT_TRUE(WaitUntil([&] { return second->GetZoom() == 200 && BodyZoom(*second) == "200%"; }))
      << "the new Page-Tab: " << BodyZoom(*second);

  Restart();
  EXPECT_TRUE(ShowsZoom(*View(), 200, ID_WEB_ZOOM_200)) << "after a restart: " << BodyZoom(*View());
  Snapshot("zoom-200-after-restart");
}

// With "Use always zoom factor of previous opened web page" stored on, a view keeps the zoom the
// user chose from page to page; switched off in the sheet, the next page returns to the factor.
TEST_F(ViewSettingsTest, PreviousZoomSwitchKeepsTheViewsZoomUntilItIsSwitchedOff) {
  StoreZoomSettings(150, true);
  StartAndLoad();
  EXPECT_TRUE(ShowsZoom(*View(), 150, ID_WEB_ZOOM_150)) << BodyZoom(*View());

  ASSERT_TRUE(Dispatch(ID_WEB_ZOOM_200, kCommandFromMenu));
  ASSERT_TRUE(ShowsZoom(*View(), 200, ID_WEB_ZOOM_200));
  Go("/b");
  EXPECT_TRUE(ShowsZoom(*View(), 200, ID_WEB_ZOOM_200)) << "the next page: " << BodyZoom(*View());

  RunSettingsSheet(Frame(), [](CXBCGPPropertySheet& sheet) {
    auto& page = ShowSettingsPage<CPP_PageZoom>(sheet, 1, 2);
    ASSERT_TRUE(page.previousCheck->get_active());
    page.previousCheck->clicked();
    sheet.ok_button().clicked();
  });
  Go("/a");
  EXPECT_TRUE(ShowsZoom(*View(), 150, ID_WEB_ZOOM_150)) << "switched off: " << BodyZoom(*View());
}

// "Display a notification about every script error": off, a page's error passes silently; on
// through the sheet, the same page shows the notice over the main window; a page that throws in
// a loop opens one notice, not one per error; off again, nothing shows.
TEST_F(ViewSettingsTest, ScriptErrorNoticeFollowsTheSheetsSwitchAndOpensOnePerView) {
  StartAndLoad();
  Go("/err");
  ASSERT_TRUE(WaitUntil([&] { return View()->GetPageTitle() == "scripts ran"; }));
  DrainEvents();
  EXPECT_TRUE(ShownNotices().empty()) << "the notice is off by default";

  auto switch_notice = [&](bool on) {
    RunSettingsSheet(Frame(), [on](CXBCGPPropertySheet& sheet) {
      auto& page = ShowSettingsPage<CPP_Miscellaneous>(sheet, 1, 1);
      ASSERT_NE(page.scriptCheck->get_active(), on);
      page.scriptCheck->clicked();
      sheet.ok_button().clicked();
    });
    ASSERT_EQ(Desktop().State().scriptErrorNotice, on ? 1 : 0);
  };
  switch_notice(true);
  ASSERT_TRUE(ReloadWithF5());
  ASSERT_TRUE(WaitUntil([&] { return ShownNotices().size() == 1; })) << "the notice shows";
  Gtk::MessageDialog* notice = ShownNotices()[0];
  const std::string detail = notice->property_secondary_text().get_value();
  EXPECT_NE(detail.find("missingFunction"), std::string::npos) << detail;
  EXPECT_EQ(notice->get_transient_for(), &Frame());
  EXPECT_TRUE(WaitUntil([&] { return View()->GetPageTitle() == "scripts ran"; }))
      << "the page's scripts go on running";
  Snapshot("script-error-notice");
  notice->response(Gtk::RESPONSE_CLOSE);
  EXPECT_TRUE(ShownNotices().empty());

  Go("/loop");
  ASSERT_TRUE(WaitUntil([&] { return View()->GetPageTitle() == "thrown"; }));
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<Gtk::MessageDialog*> shown = ShownNotices();
    return shown.size() == 1 && std::string(shown[0]->property_secondary_text().get_value())
                                        .find("more errors") != std::string::npos;
  })) << "the errors that follow are counted on the one notice";
  DrainEvents();
  EXPECT_EQ(ShownNotices().size(), 1u);
  ShownNotices()[0]->response(Gtk::RESPONSE_CLOSE);

  switch_notice(false);
  Go("/err");
  ASSERT_TRUE(WaitUntil([&] { return View()->GetPageTitle() == "scripts ran"; }));
  DrainEvents();
  EXPECT_TRUE(ShownNotices().empty()) << "switched off again";
}

}  // namespace
}  // namespace brenvo_test
