// The main window's Encoding menu on the current page: an encoding chosen from it shows the page
// in that encoding, and Auto-Select afterwards gives the page back to the engine's detection.
#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "res/command_ids.h"

namespace brenvo_test {
namespace {

class EncodingMenuTest : public MainRoadTest {
 protected:
  CQV_WEBView* View() {
    CQV_SectionPages* section = Controller().CurrentSectionPages();
    return section ? section->CurrentView() : nullptr;
  }
  Gtk::Menu& EncodingMenu() {
    return *app_->GetMainFrame()->GetMenuBar()->FindPlaceholderMenu(ID_ENCODING_MENU_PLACEHOLDER);
  }

  // The labels of the menu's items that show a check mark, submenus included.
  static std::vector<std::string> TickedLabels(Gtk::Menu& menu) {
    std::vector<std::string> ticked;
    for (Gtk::Widget* child : menu.get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (!item || !item->get_visible()) continue;
      if (Gtk::Menu* submenu = item->get_submenu()) {
        for (const std::string& label : TickedLabels(*submenu)) ticked.push_back(label);
      } else if (MenuItemChecked(*item)) {
        ticked.push_back(item->get_label());
      }
    }
    return ticked;
  }

  // Opens the Encoding menu, reads its marks and chooses the item labelled `label` (when not
  // empty), as its user does.
  std::vector<std::string> OpenEncodingMenu(const std::string& label = {}) {
    MenuDriver driver(*app_->GetMainFrame()->GetMenuBar());
    Gtk::Menu& menu = EncodingMenu();
    EXPECT_TRUE(driver.Open(menu)) << "the Encoding menu opens";
    std::vector<std::string> ticked = TickedLabels(menu);
    if (!label.empty()) {
      Gtk::MenuItem* chosen = nullptr;
      for (Gtk::Widget* child : menu.get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        if (item && item->get_visible() && item->get_label() == label) chosen = item;
      }
      EXPECT_NE(chosen, nullptr) << "the menu offers " << label;
      if (chosen)
        gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu.gobj()), GTK_WIDGET(chosen->gobj()), TRUE);
    }
    driver.Close();
    return ticked;
  }

  // The text of the page's body as the page shows it.
  std::string BodyText() { return Evaluate(*View(), "document.body.textContent"); }
};

TEST_F(EncodingMenuTest, AutoSelectAfterAChosenEncodingReturnsToDetection) {
  // The page says it is UTF-8, and it is.
  server_.AddPage("/cafe", "<html><head><title>cafe</title></head><body>caf\xC3\xA9</body></html>",
                  "text/html; charset=utf-8");
  const std::string library = WriteLibrary(
      "Encoding.bvl", "<LIBRARY><BOOK name=\"c\" caption=\"Enc\"><CHAPTER name=\"d\">"
                      "<PAGE name=\"s\"><LINK><PAGEURL>" +
                          server_.Url("/cafe") + "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>");
  ASSERT_TRUE(Start({library}));
  ASSERT_TRUE(WaitUntil([&] { return View() && View()->GetLastUrl() == server_.Url("/cafe"); }));
  ASSERT_EQ(BodyText(), "caf\xC3\xA9");
  EXPECT_EQ(OpenEncodingMenu(), std::vector<std::string>{}) << "nothing is chosen yet";

  // The user forces Latin-1: the UTF-8 bytes show as two characters each.
  OpenEncodingMenu("Western European (ISO)");
  ASSERT_TRUE(WaitUntil([&] {
    return View()->GetBusy() == 0 && BodyText() == "caf\xC3\x83\xC2\xA9";
  })) << BodyText();
  EXPECT_EQ(OpenEncodingMenu(), std::vector<std::string>{"Western European (ISO)"});

  // Auto-Select: the page is shown again in the encoding it declares, and only Auto-Select is
  // ticked.
  OpenEncodingMenu("Auto-Select");
  ASSERT_TRUE(WaitUntil([&] { return View()->GetBusy() == 0 && BodyText() == "caf\xC3\xA9"; }))
      << BodyText();
  EXPECT_EQ(OpenEncodingMenu(), std::vector<std::string>{"Auto-Select"});
  Snapshot("encoding-auto-select");
}

}  // namespace
}  // namespace brenvo_test
