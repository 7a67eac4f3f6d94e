// The running program driven as its user drives it, through the main menu, the web toolbar, the
// tab rows and the keys, on pages of the loopback server: moving back and forward, loading a
// page again, zooming, finding a word, saving a page, adding a Favorite and opening it from the
// Favorites menu, opening, switching and closing Page-Tabs, and closing the Sections of a Drawer
// after its question. Each step checks what the user would see change.

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/container.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolitem.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "browser/add_favorite_dialog.h"
#include "browser/address_bar.h"
#include "browser/find_bar.h"
#include "browser/open_url_dialog.h"
#include "engine/web_browser.h"
#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/favorites.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/string_ids.h"
#include "shell/command_manager.h"
#include "shell/desktop.h"
#include "support/key_events.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Answers the program's Yes/No question with the button named `button` ("yes" or "no") and
// keeps the question's text.
class QuestionAnswerer {
 public:
  explicit QuestionAnswerer(const std::string& button)
      : driver_({}, [this, button](Gtk::Dialog& dialog) {
          if (dialog.get_name() != "warning-dialog") return false;
          auto* message = dynamic_cast<Gtk::Label*>(FindNamed(dialog, "message"));
          auto* answer = dynamic_cast<Gtk::Button*>(FindNamed(dialog, button));
          if (!message || !answer) return false;
          text = message->get_text();
          answer->clicked();
          return true;
        }) {}
  bool done() const { return driver_.done(); }
  std::string text;

 private:
  WindowDriver<Gtk::Dialog> driver_;
};

constexpr const char* kOnePage =
    "<html><head><title>One</title></head><body><p>first page</p></body></html>";
constexpr const char* kTwoPage =
    "<html><head><title>Two</title></head>"
    "<body><p>The fox met another fox, and a Fox came too.</p></body></html>";

class CommandsRoadTest : public MainRoadTest {
 protected:
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  CQV_SectionPages* Pages() const { return Controller().CurrentSectionPages(); }
  CQV_WEBView* View() const {
    CQV_SectionPages* pages = Pages();
    return pages ? pages->CurrentView() : nullptr;
  }
  WebBrowser* Browser() const {
    CQV_WEBView* view = View();
    return view ? view->browser() : nullptr;
  }

  // Waits until the current Page-Tab has loaded the page of `path` with its title.
  bool Shows(const std::string& path, const std::string& title) {
    const std::string url = server_.Url(path);
    return WaitUntil([&] {
      WebBrowser* web = Browser();
      return web && web->LocationURL() == url && web->Title() == title && !web->IsLoading();
    });
  }
  std::string Shown() {
    WebBrowser* web = Browser();
    return web ? web->LocationURL() + " \"" + web->Title() + "\"" : "no page";
  }

  // The button of command `id` on the web toolbar or the address bar.
  Gtk::ToolItem* ToolButton(unsigned id) {
    for (Gtk::Toolbar* bar :
         {&Frame().GetWebToolbar(), static_cast<Gtk::Toolbar*>(&Frame().GetAddressBar())}) {
      for (Gtk::Widget* child : bar->get_children())
        if (BoundCommand(*child) == id) return dynamic_cast<Gtk::ToolItem*>(child);
    }
    return nullptr;
  }
  // Clicks the toolbar button of `id` once the button is offered.
  void Click(unsigned id) {
    Gtk::ToolItem* button = ToolButton(id);
    ASSERT_NE(button, nullptr) << "no button for " << id;
    ASSERT_TRUE(WaitUntil([&] { return button->is_sensitive(); })) << id << " stays greyed";
    g_signal_emit_by_name(button->gobj(), "clicked");
  }
  // Presses a key in the main window; it arrives as the display's own keys do.
  void Key(guint keyval, GdkModifierType state = GdkModifierType(0)) {
    PutKeyPress(Frame().get_window()->gobj(), keyval, state);
  }
  // Opens `address` in the current Page-Tab through the Open dialog, which `open` brings up.
  void OpenInDialog(const std::string& address, const std::function<void()>& open) {
    WindowDriver<CQV_OpenURLDlg> dialog("Open", [&](CQV_OpenURLDlg& d) {
      d.address_edit().set_text(address);
      d.ok_button().clicked();
      return true;
    });
    open();
    ASSERT_TRUE(WaitUntil([&] { return dialog.done(); })) << "no Open dialog";
  }

  // What `script` gives in the current page ("?" when it failed).
  std::string RunInPage(const std::string& script) {
    std::string value;
    Browser()->RunScript(script, [&](bool ok, const std::string& result) {
      value = ok ? result : "?";
      if (value.empty()) value = "(empty)";
    });
    EXPECT_TRUE(WaitUntil([&] { return !value.empty(); })) << script;
    return value;
  }
  // Waits until the zoom that the page has applied is `zoom` (a CSS zoom, "" for none).
  bool ZoomIs(const std::string& zoom) {
    const std::string want = zoom.empty() ? "(empty)" : zoom;
    return WaitUntil([&] { return RunInPage("document.body.style.zoom") == want; });
  }
  // How many times the engine finds `text` in the current page, case ignored.
  int CountOnPage(const std::string& text) {
    int count = -1;
    Browser()->CountMatches(text, [&](unsigned n) { count = static_cast<int>(n); });
    EXPECT_TRUE(WaitUntil([&] { return count >= 0; })) << "the engine did not count " << text;
    return count;
  }

  // Chooses the item of `id` in the open tab-row menu.
  void ChooseInTabRowMenu(unsigned id) {
    Gtk::Menu* menu = Controller().TabRowMenu();
    ASSERT_NE(menu, nullptr);
    Gtk::MenuItem* item = MenuDriver::ShownItem(*menu, id);
    ASSERT_NE(item, nullptr) << "the tab-row menu has no item " << id;
    ASSERT_TRUE(item->is_sensitive()) << id << " is greyed";
    menu->activate_item(*item, true);
  }
};

TEST_F(CommandsRoadTest, MenusToolbarAndKeysDriveThePages) {
  server_.AddPage("/one", kOnePage);
  server_.AddPage("/two", kTwoPage);
  std::string favorites = DefaultFavoritesFolder();
  GetFavoritesFolder(favorites);
  ASSERT_EQ(g_mkdir_with_parents(favorites.c_str(), 0700), 0);
  ASSERT_TRUE(Start({WriteLibrary("Commands.bvl", RoadLibraryXml(server_, 1, 2, 2))}));
  ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();
  MenuDriver menus(*Frame().GetMenuBar());

  // Two pages opened one after the other, from Page > Open... and with Ctrl+O.
  OpenInDialog(server_.Url("/one"), [&] { menus.Choose(ID_WEB_OPEN); });
  ASSERT_TRUE(Shows("/one", "One")) << Shown();
  OpenInDialog(server_.Url("/two"), [&] { Key(GDK_KEY_o, GDK_CONTROL_MASK); });
  ASSERT_TRUE(Shows("/two", "Two")) << Shown();

  // Back and forward through the toolbar, the keys and the Go menu.
  Click(ID_WEB_BACK);
  ASSERT_TRUE(Shows("/one", "One")) << "toolbar Back: " << Shown();
  // With the page holding the keyboard, as after a click into it.
  View()->grab_focus();
  ASSERT_FALSE(Frame().GetAddressCombo()->GetEditCtrl().is_focus());
  Key(GDK_KEY_Right, GDK_MOD1_MASK);
  ASSERT_TRUE(Shows("/two", "Two")) << "Alt+Right: " << Shown();
  menus.Choose(ID_WEB_BACK);
  ASSERT_TRUE(Shows("/one", "One")) << "Go > Back: " << Shown();
  Click(ID_WEB_FORWARD);
  ASSERT_TRUE(Shows("/two", "Two")) << "toolbar Forward: " << Shown();
  // At the newest page there is nowhere forward to go.
  EXPECT_TRUE(WaitUntil([&] { return !ToolButton(ID_WEB_FORWARD)->is_sensitive(); }));
  Snapshot("commands-01-two-pages");

  // Refresh (F5) asks the server again, and the page starts afresh.
  const int hits = server_.HitCount("/two");
  ASSERT_EQ(RunInPage("window.marker = 7; 'set'"), "set");
  Key(GDK_KEY_F5);
  ASSERT_TRUE(WaitUntil([&] { return server_.HitCount("/two") > hits; })) << "F5 loaded nothing";
  // The server hears the request before the new document replaces the old one, so the check
  // waits for the page's fresh start.
  EXPECT_TRUE(WaitUntil([&] { return RunInPage("typeof window.marker") == "undefined"; }))
      << "F5 kept the old document";
  ASSERT_TRUE(Shows("/two", "Two")) << Shown();

  // Zoom to 200 % from the View menu, which then marks it, and back with the toolbar.
  menus.Choose(ID_WEB_ZOOM_200);
  ASSERT_TRUE(ZoomIs("200%")) << RunInPage("document.body.style.zoom");
  EXPECT_TRUE(menus.ShownCheck(ID_WEB_ZOOM_200));
  Snapshot("commands-02-zoom-200");
  Click(ID_WEB_ZOOM_100);
  ASSERT_TRUE(ZoomIs("100%")) << RunInPage("document.body.style.zoom");
  EXPECT_FALSE(menus.ShownCheck(ID_WEB_ZOOM_200));

  // Ctrl+F opens the find bar; the word typed is found, one that is not there is not.
  Key(GDK_KEY_f, GDK_CONTROL_MASK);
  CQV_FindBar& find = View()->FindBar();
  ASSERT_TRUE(WaitUntil([&] { return find.get_mapped(); })) << "Ctrl+F opened no find bar";
  find.text_entry().set_text("fox");
  ASSERT_TRUE(WaitUntil([&] { return find.LastResult() == 1; }));
  EXPECT_EQ(find.status_label().get_text(), "");
  EXPECT_EQ(CountOnPage("fox"), 3);
  Snapshot("commands-03-find");
  find.text_entry().set_text("zebra");
  ASSERT_TRUE(WaitUntil([&] { return find.LastResult() == 0; }));
  EXPECT_EQ(find.status_label().get_text(), "Not found");
  find.Close();
  ASSERT_TRUE(WaitUntil([&] { return !find.get_visible(); }));

  // Ctrl+S saves the page into the file the user chooses.
  // Into the test's own home folder, the one in the environment: GLib keeps the first one it
  // was asked for for the life of the process, which may be an earlier test's.
  const std::string home = g_getenv("HOME");
  const std::string saved = home + "/two.htm";
  {
    bool named = false;
    WindowDriver<Gtk::FileChooserDialog> chooser("Save Web Page", [&](Gtk::FileChooserDialog& d) {
      if (!named) {
        d.set_current_folder(home);
        d.set_current_name("two.htm");
        named = true;
        return false;
      }
      if (d.get_filename() != saved) return false;
      d.response(Gtk::RESPONSE_OK);
      return true;
    });
    Key(GDK_KEY_s, GDK_CONTROL_MASK);
    ASSERT_TRUE(WaitUntil([&] { return chooser.done(); })) << "Ctrl+S opened no file chooser";
  }
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(saved) == kTwoPage; })) << ReadFile(saved);

  // Favorites > Add to Favorites writes the page's shortcut, and the Favorites menu offers it.
  Gtk::Menu* favorites_menu =
      Frame().GetMenuBar()->FindPlaceholderMenu(ID_WEB_FAVORITES_PLACEHOLDER);
  ASSERT_NE(favorites_menu, nullptr);
  {
    WindowDriver<CQV_AddFavoriteDlg> dialog("Add Favorite", [&](CQV_AddFavoriteDlg& d) {
      EXPECT_EQ(d.name_entry().get_text(), "Two");
      d.response(Gtk::RESPONSE_OK);
      return true;
    });
    menus.ChooseIn(*favorites_menu, ID_WEB_ADD_FAVORITE);
    ASSERT_TRUE(WaitUntil([&] { return dialog.done(); })) << "no Add Favorite dialog";
  }
  const std::string shortcut = favorites + "/Two.url";
  ASSERT_TRUE(WaitUntil([&] { return ReadInternetShortcutUrl(shortcut) == server_.Url("/two"); }))
      << ReadFile(shortcut);
  Click(ID_WEB_BACK);
  ASSERT_TRUE(Shows("/one", "One")) << Shown();
  ASSERT_TRUE(menus.Open(*favorites_menu));
  unsigned favorite = 0;
  for (Gtk::Widget* child : favorites_menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
      if (unsigned id = MenuItemCommand(*item);
          id >= ID_FAVORITE_FIRST && GetFavoriteUrlByCommand(id) == server_.Url("/two"))
        favorite = id;
  menus.Close();
  ASSERT_NE(favorite, 0u) << "the Favorites menu does not offer the page just added";
  // Chosen, it opens in a Page-Tab of its own, behind the one shown (as the options say).
  const int page_tabs = Pages()->PageTabCount();
  ASSERT_EQ(page_tabs, 1);
  menus.ChooseIn(*favorites_menu, favorite);
  ASSERT_TRUE(WaitUntil([&] { return Pages()->PageTabCount() == page_tabs + 1; }));
  const int opened = page_tabs;
  ASSERT_TRUE(WaitUntil([&] {
    CQV_WEBView* view = Pages()->ViewAt(opened);
    return view && view->browser() && view->browser()->LocationURL() == server_.Url("/two") &&
           view->browser()->Title() == "Two";
  }));
  Snapshot("commands-04-favorite-opened");

  // Ctrl+N opens a blank Page-Tab, Ctrl+Tab goes round the Page-Tabs, Ctrl+W closes one.
  Key(GDK_KEY_n, GDK_CONTROL_MASK);
  ASSERT_TRUE(WaitUntil([&] { return Pages()->PageTabCount() == page_tabs + 2; })) << "Ctrl+N";
  EXPECT_EQ(Controller().Bar()->TabWindow().GetTabsNum(), page_tabs + 2);
  Pages()->SelectPageTab(0);
  for (int expected : {1, 2, 0, 1}) {
    Key(GDK_KEY_Tab, GDK_CONTROL_MASK);
    ASSERT_TRUE(WaitUntil([&] { return Pages()->CurrentIndex() == expected; })) << expected;
    EXPECT_EQ(Controller().Bar()->TabWindow().GetActiveTab(), expected);
  }
  ASSERT_TRUE(Shows("/two", "Two")) << Shown();
  {
    QuestionAnswerer answerer("yes");
    Key(GDK_KEY_w, GDK_CONTROL_MASK);
    ASSERT_TRUE(WaitUntil([&] { return Pages()->PageTabCount() == page_tabs + 1; })) << "Ctrl+W";
    EXPECT_TRUE(answerer.done()) << "Ctrl+W closed the Page-Tab without asking";
    EXPECT_NE(answerer.text.find("Two"), std::string::npos) << answerer.text;
  }
  EXPECT_EQ(Controller().Bar()->TabWindow().GetTabsNum(), page_tabs + 1);
  for (int i = 0; i < Pages()->PageTabCount(); ++i) {
    CQV_WEBView* view = Pages()->ViewAt(i);
    ASSERT_TRUE(view && view->browser());
    EXPECT_NE(view->browser()->LocationURL(), server_.Url("/two")) << "Page-Tab " << i;
  }
  Snapshot("commands-05-page-tab-closed");

  // Closing the Sections of another Drawer from its tab's menu: No keeps them, Yes closes them
  // and leaves the Section shown.
  ClickTab(Tabs().SectionRow(), 1);
  ASSERT_TRUE(Shows(RoadPath(0, 0, 1), RoadTitle(0, 0, 1))) << Shown();
  ClickTab(Tabs().DrawerRow(), 1);
  ASSERT_TRUE(Shows(RoadPath(0, 1, 0), RoadTitle(0, 1, 0))) << Shown();
  Snapshot("commands-06-other-drawer");
  ASSERT_TRUE(Controller().SectionAt(0, 0)->HasWindows());
  ASSERT_TRUE(Controller().SectionAt(0, 1)->HasWindows());
  const std::string question =
      FormatText(TextOrId(IDS_CLOSE_DRAWER_SECTIONS_QUESTION), std::string("Drawer 0"));
  for (const char* answer : {"no", "yes"}) {
    ASSERT_TRUE(OpenDrawerMenu(0)) << answer;
    QuestionAnswerer answerer(answer);
    ChooseInTabRowMenu(ID_CLOSE_SECTIONS_IN_DRAWER);
    ASSERT_TRUE(WaitUntil([&] { return answerer.done(); })) << "no question before closing";
    EXPECT_EQ(answerer.text, question);
    const bool kept = std::string(answer) == "no";
    EXPECT_TRUE(WaitUntil([&] {
      return Controller().SectionAt(0, 0)->HasWindows() == kept &&
             Controller().SectionAt(0, 1)->HasWindows() == kept;
    })) << answer;
  }
  EXPECT_EQ(Tabs().GetCurrentDrawer(), 1);
  EXPECT_TRUE(Shows(RoadPath(0, 1, 0), RoadTitle(0, 1, 0))) << Shown();
  Snapshot("commands-07-drawer-sections-closed");
}

// Shift+F10 and the menu key open the context menu of the tab row or the Page-Tab bar that has
// the keyboard, for its active tab: what is chosen there acts on that tab.
// The keys of the find bar as the user types them into the main window: the word letter by
// letter, Enter for the next match and Shift+Enter for the one before, and the bar says when
// the word is not on the page.
TEST_F(CommandsRoadTest, EnterAndShiftEnterInTheFindBarFindTheNextAndThePreviousMatch) {
  server_.AddPage("/two", kTwoPage);
  ASSERT_TRUE(Start({WriteLibrary("Find.bvl", RoadLibraryXml(server_, 1, 1, 1))}));
  ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();
  OpenInDialog(server_.Url("/two"), [&] { Key(GDK_KEY_o, GDK_CONTROL_MASK); });
  ASSERT_TRUE(Shows("/two", "Two")) << Shown();

  Key(GDK_KEY_f, GDK_CONTROL_MASK);
  CQV_FindBar& find = View()->FindBar();
  ASSERT_TRUE(WaitUntil([&] { return find.get_mapped() && find.text_entry().is_focus(); }))
      << "Ctrl+F opened no find bar";
  for (guint letter : {GDK_KEY_f, GDK_KEY_o, GDK_KEY_x}) Key(letter);
  ASSERT_TRUE(WaitUntil([&] { return find.text_entry().get_text() == "fox"; }))
      << find.text_entry().get_text();
  ASSERT_TRUE(WaitUntil([&] { return find.LastResult() == 1; }));
  // Where the current match starts in the page's text.
  auto match_at = [&] {
    return RunInPage(
        "(() => { const s = window.getSelection();"
        " return s.rangeCount ? String(s.anchorOffset) : 'none'; })()");
  };
  const std::string first = match_at();
  struct Step {
    guint state;
    const char* label;
  };
  for (const Step& step : {Step{0, "Enter"}, Step{GDK_SHIFT_MASK, "Shift+Enter"}}) {
    SCOPED_TRACE(step.label);
    const int answers = find.Answers();
    Key(GDK_KEY_Return, GdkModifierType(step.state));
    ASSERT_TRUE(WaitUntil([&] { return find.Answers() > answers; })) << "nothing was found";
    EXPECT_EQ(find.LastResult(), 1);
    EXPECT_TRUE(find.get_mapped()) << "the key closed the bar";
    // Enter goes on to the second "fox"; Shift+Enter comes back to the first.
    if (step.state == 0) {
      EXPECT_TRUE(WaitUntil([&] { return match_at() != first; })) << first;
    } else {
      EXPECT_TRUE(WaitUntil([&] { return match_at() == first; })) << first;
    }
  }

  // A word the page does not hold: Enter says so in the bar.
  find.text_entry().select_region(0, -1);
  for (guint letter : {GDK_KEY_z, GDK_KEY_e, GDK_KEY_b, GDK_KEY_r, GDK_KEY_a}) Key(letter);
  ASSERT_TRUE(WaitUntil([&] { return find.text_entry().get_text() == "zebra"; }))
      << find.text_entry().get_text();
  ASSERT_TRUE(WaitUntil([&] { return find.LastResult() == 0; }));
  const int answers = find.Answers();
  Key(GDK_KEY_Return);
  ASSERT_TRUE(WaitUntil([&] { return find.Answers() > answers; }));
  EXPECT_EQ(find.LastResult(), 0);
  EXPECT_EQ(find.status_label().get_text(), "Not found");
  Snapshot("find-by-keys-not-found");
}

// An address typed into the address bar and sent with Enter leaves the keyboard there; Ctrl+Tab
// still goes to the next Page-Tab, and Ctrl+Shift+Tab back.
TEST_F(CommandsRoadTest, CtrlTabSwitchesPageTabsWhileTheKeyboardIsInTheAddressBar) {
  server_.AddPage("/one", kOnePage);
  server_.AddPage("/two", kTwoPage);
  ASSERT_TRUE(Start({WriteLibrary("Keys.bvl", RoadLibraryXml(server_, 1, 1, 1))}));
  ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();
  Key(GDK_KEY_n, GDK_CONTROL_MASK);
  ASSERT_TRUE(WaitUntil([&] { return Pages()->PageTabCount() == 2; })) << "Ctrl+N";
  Pages()->SelectPageTab(1);
  ASSERT_TRUE(WaitUntil([&] { return Pages()->CurrentIndex() == 1; }));
  // The user types once the new Page-Tab shows its empty page and the address bar has caught up
  // with it: the bar's refresh, which follows every change of the current page, would otherwise
  // put the page's address over the typed one.
  ASSERT_TRUE(WaitUntil([&] {
    WebBrowser* web = Browser();
    return web && web->LocationURL() == "about:blank" && !web->IsLoading();
  })) << Shown();
  ASSERT_TRUE(
      WaitForTimerTicks(std::chrono::milliseconds(CQVO_Desktop::kAddressSyncMs), 1));
  CQV_AddressEdit& edit = Frame().GetAddressCombo()->GetEditCtrl();
  edit.grab_focus();
  edit.set_text(server_.Url("/two"));
  Key(GDK_KEY_Return);
  ASSERT_TRUE(Shows("/two", "Two")) << Shown();
  ASSERT_TRUE(edit.is_focus()) << "the keyboard left the address bar";

  Key(GDK_KEY_Tab, GDK_CONTROL_MASK);
  EXPECT_TRUE(WaitUntil([&] { return Pages()->CurrentIndex() == 0; })) << "Ctrl+Tab";
  Key(GDK_KEY_Tab, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_TRUE(WaitUntil([&] { return Pages()->CurrentIndex() == 1; })) << "Ctrl+Shift+Tab";
}

// A click on a tab leaves the keyboard in the tab rows, also when it changes the Section or the
// Drawer shown; the menu key and Shift+F10 then open the menu of the active tab of the row that
// was clicked, as a right click on that tab would.
TEST_F(CommandsRoadTest, MenuKeysOpenTheTabMenusOfTheActiveTab) {
  ASSERT_TRUE(Start({WriteLibrary("Keys.bvl", RoadLibraryXml(server_, 1, 2, 2))}));
  ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();

  auto tab_row_menu_shown = [&] {
    Gtk::Menu* menu = Controller().TabRowMenu();
    return menu && menu->get_mapped();
  };
  struct Case {
    const char* what;
    bool section_row;
    int tab;
    guint keyval;
    GdkModifierType state;
    int drawer, section;  // the Section shown after the click
  };
  // Over a Section tab the menu offers Close Section; over a Drawer tab it does not.
  const Case cases[] = {
      {"Section 1, Shift+F10", true, 1, GDK_KEY_F10, GDK_SHIFT_MASK, 0, 1},
      {"Section 0, Menu", true, 0, GDK_KEY_Menu, GdkModifierType(0), 0, 0},
      {"Section 0 again, Menu", true, 0, GDK_KEY_Menu, GdkModifierType(0), 0, 0},
      {"Drawer 1, Shift+F10", false, 1, GDK_KEY_F10, GDK_SHIFT_MASK, 1, 0},
      {"Drawer 0, Menu", false, 0, GDK_KEY_Menu, GdkModifierType(0), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickTab(c.section_row ? Tabs().SectionRow() : Tabs().DrawerRow(), c.tab);
    ASSERT_TRUE(Shows(RoadPath(0, c.drawer, c.section), RoadTitle(0, c.drawer, c.section)))
        << Shown();
    ASSERT_TRUE(OpenUntilShown([&] { Key(c.keyval, c.state); }, tab_row_menu_shown));
    EXPECT_EQ(MenuDriver::ShownItem(*Controller().TabRowMenu(), ID_CLOSE_SECTION) != nullptr,
              c.section_row);
    Controller().TabRowMenu()->deactivate();
    ASSERT_TRUE(WaitUntil([&] { return !Controller().TabRowMenu()->get_mapped(); }));
  }
  // Its Close Section closes the active Section 1, after the question.
  ClickTab(Tabs().SectionRow(), 1);
  ASSERT_TRUE(OpenUntilShown([&] { Key(GDK_KEY_F10, GDK_SHIFT_MASK); }, tab_row_menu_shown));
  {
    QuestionAnswerer answerer("yes");
    ChooseInTabRowMenu(ID_CLOSE_SECTION);
    ASSERT_TRUE(WaitUntil([&] { return answerer.done(); }));
    EXPECT_NE(answerer.text.find("Section 1"), std::string::npos) << answerer.text;
  }
  ASSERT_TRUE(WaitUntil([&] { return !Controller().SectionAt(0, 1)->HasWindows(); }));
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();

  // On the Page-Tab bar the menu is the one of the active Page-Tab: its Close Page-Tab closes
  // that Page-Tab and no other.
  CQV_SectionPages* pages = Pages();
  ASSERT_EQ(pages->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other")), 1);
  ASSERT_EQ(pages->NewPageTab(-1, NewPageTabKind::kBlank, ""), 2);
  pages->SelectPageTab(1);
  ASSERT_TRUE(WaitUntil([&] { return Controller().Bar()->TabWindow().GetActiveTab() == 1; }));
  const auto second = pages->PageTabs()[1]->id;
  // A click on a Page-Tab leaves the keyboard where it was, so the bar is given it here.
  Gtk::Widget* bar = Controller().Bar()->TabWindow().widget();
  ASSERT_NE(bar, nullptr);
  bar->grab_focus();
  ASSERT_TRUE(OpenUntilShown([&] { Key(GDK_KEY_Menu); },
                             [&] {
                               Gtk::Menu* menu = Controller().PageTabMenu();
                               return menu && menu->get_mapped();
                             }));
  {
    QuestionAnswerer answerer("yes");
    Gtk::Menu* menu = Controller().PageTabMenu();
    Gtk::MenuItem* close = MenuDriver::ShownItem(*menu, ID_TAB_CLOSE);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->is_sensitive()) << "Close Page-Tab is greyed for Page-Tab 1";
    menu->activate_item(*close, true);
    ASSERT_TRUE(WaitUntil([&] { return pages->PageTabCount() == 2; }));
  }
  for (const auto& entry : pages->PageTabs()) EXPECT_NE(entry->id, second);
}

// While a Library loads, the Cabinet's commands that close or switch its Sections are greyed
// and refused: a command that arrives then (here from a call that was waiting in the loop)
// changes nothing and asks nothing.
TEST_F(CommandsRoadTest, CabinetCommandsWaitWhileALibraryLoads) {
  ASSERT_TRUE(Start({WriteLibrary("First.bvl", RoadLibraryXml(server_, 2, 1, 2))}));
  ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();
  // A second Page-Tab gives Close All Sections something to close, so that it is offered.
  ASSERT_EQ(Pages()->NewPageTab(-1, NewPageTabKind::kBlank, ""), 1);
  ASSERT_TRUE(WaitUntil([&] { return IsCommandEnabled(ID_CLOSE_ALL_SECTIONS_IN_CABINET); }));

  struct Seen {
    bool ran = false;
    bool loading = false;
    bool close_enabled = true;
    bool cabinet_enabled = true;
  } seen;
  dialogs_.chosen_file = WriteLibrary("Second.bvl", RoadLibraryXml(server_, 2, 1, 2));
  dialogs_.on_choose = [&] {
    Glib::signal_idle().connect_once([&] {
      seen.ran = true;
      seen.loading = app_->IsLoading();
      seen.close_enabled = IsCommandEnabled(ID_CLOSE_ALL_SECTIONS_IN_CABINET);
      seen.cabinet_enabled = IsCommandEnabled(ID_CABINET_FIRST + 1);
      Dispatch(ID_CLOSE_ALL_SECTIONS_IN_CABINET, kCommandFromMenu);
      Dispatch(ID_CABINET_FIRST + 1, kCommandFromMenu);
    });
  };
  QuestionAnswerer answerer("no");
  ASSERT_TRUE(Dispatch(ID_LIBRARY_OPEN, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return seen.ran && !app_->IsLoading(); }));
  ASSERT_TRUE(seen.loading) << "the waiting call ran outside the load";
  EXPECT_FALSE(seen.close_enabled);
  EXPECT_FALSE(seen.cabinet_enabled);
  ASSERT_TRUE(Shows(RoadPath(0, 0, 0), RoadTitle(0, 0, 0))) << Shown();
  EXPECT_FALSE(answerer.done()) << "a question came up during the load: " << answerer.text;
  EXPECT_EQ(Controller().ShownCabinet(), Desktop().GetLibrary()->GetChildAt(0));
  // Once the load is over they are offered again, where there is something to close.
  EXPECT_TRUE(IsCommandEnabled(ID_CABINET_FIRST + 1));
  if (Pages()->PageTabCount() < 2) Pages()->NewPageTab(-1, NewPageTabKind::kBlank, "");
  EXPECT_TRUE(WaitUntil([&] { return IsCommandEnabled(ID_CLOSE_ALL_SECTIONS_IN_CABINET); }));
}

}  // namespace
}  // namespace brenvo_test
