// Popup browser windows in the running program, with pages of the loopback server: where a
// page's new window goes (a Page-Tab or a popup window), a popup window's size, bars and
// history, the New Popup command, the close query over open and busy popup windows, and pages
// that open windows in a loop.

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/dialog.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/menutoolbutton.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "browser/find_bar.h"
#include "browser/open_url_dialog.h"
#include "browser/popup_view.h"
#include "cabinet/web_options.h"
#include "main_road_fixture.h"
#include "menu_driver_fixture.h"
#include "settings_sheet_driver.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/icons.h"
#include "platform/main_loop.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "engine/web_engine.h"
#include "res/command_ids.h"
#include "res/popup_menus.h"
#include "shell/command_manager.h"
#include "shell/popup_frame.h"
#include "shell/popup_manager.h"
#include "shell/settings_pages.h"
#include "shell/toolbar_layout.h"
#include "shell/web_toolbar_bar.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

class PopupWindowsTest : public MainRoadTest {
 protected:
  // Starts the program on a Library of one Section that shows `path`, and waits for its page.
  void StartOn(const std::string& path) {
    const std::string xml =
        "<LIBRARY><BOOK name=\"Cab\" caption=\"Cab\"><CHAPTER name=\"Dr\" caption=\"Dr\">"
        "<PAGE name=\"Sec\" caption=\"Sec\"><LINK><PAGEURL>" +
        server_.Url(path) + "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>";
    ASSERT_TRUE(Start({WriteLibrary("Popups.bvl", xml)}));
    ASSERT_TRUE(WaitUntil([&] { return SectionView() && SectionView()->browser(); }));
    ASSERT_TRUE(Shows(SectionView()->browser(), server_.Url(path)));
  }
  CQV_SectionPages* Section() { return Controller().CurrentSectionPages(); }
  CQV_WEBView* SectionView() {
    CQV_SectionPages* section = Section();
    return section ? section->ViewAt(0) : nullptr;
  }
  CQV_PopupManager& Popups() { return *Desktop().GetPopupManager(); }
  // Closes `popup` with its close box, as the user does, and waits until no popup window is
  // left.
  bool ClosePopup(CQVPB_MainFrame& popup) {
    popup.SendSysCommand(SC_CLOSE);
    return WaitUntil([&] { return Popups().GetPopupCount() == 0; });
  }
  // Starts the program on a page of its own, "/start".
  void StartOnStartPage() {
    server_.AddPage("/start", "<title>Start</title><body>start</body>");
    StartOn("/start");
  }
  // Starts the program on a page of its own and opens an empty popup window from the menu; null
  // when none opened.
  CQVPB_MainFrame* StartAndOpenEmptyPopup() {
    StartOnStartPage();
    return HasFatalFailure() ? nullptr : NewEmptyPopup();
  }
  // Starts the program on the page "/opener", turns the site-popup switch off and clicks the
  // page's element "open", which asks for a window of the page `path`; waits until that window
  // opens as a popup window and shows its page. Null when it did not.
  CQVPB_MainFrame* StartAndOpenPopupFromPage(const std::string& path) {
    StartOn("/opener");
    if (HasFatalFailure()) return nullptr;
    Desktop().GetOptions()->newTabSwitches[3] = 0;
    Click(*SectionView()->browser(), "open");
    if (HasFatalFailure()) return nullptr;
    if (!WaitUntil([&] { return Popups().GetPopupCount() == 1; })) {
      ADD_FAILURE() << "the page's click opened " << Popups().GetPopupCount() << " popup windows";
      return nullptr;
    }
    CQVPB_MainFrame* popup = Popups().Popups()[0].get();
    if (!Shows(popup->GetView()->browser(), server_.Url(path))) {
      ADD_FAILURE() << "the popup window never showed " << path;
      return nullptr;
    }
    return popup;
  }
  // New Popup as the menu sends it: the one window it opened, or null when it opened none.
  CQVPB_MainFrame* NewEmptyPopup() {
    const int before = Popups().GetPopupCount();
    Dispatch(ID_NEW_POPUP_BROWSER, kCommandFromMenu);
    if (Popups().GetPopupCount() != before + 1) return nullptr;
    return Popups().Popups().back().get();
  }

  // Runs a script in `browser`'s page as the program does (the page takes it for a gesture of
  // the user) and waits for it to end.
  static void Run(WebBrowser& browser, const std::string& script) {
    bool done = false;
    browser.RunScript(script, [&](bool, const std::string&) { done = true; });
    ASSERT_TRUE(WaitUntil([&] { return done; })) << script;
  }
  // Clicks the middle of the page's element `id` with `button`, `keys` held, the way the
  // pointer does: a press and a release delivered to the page's own window.
  static void Click(WebBrowser& browser, const std::string& id, guint button = 1,
                    unsigned keys = 0) {
    bool done = false;
    std::string where;
    browser.RunScript(
        "var r = document.getElementById('" + id +
            "').getBoundingClientRect();"
            "Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)",
        [&](bool, const std::string& result) {
          where = result;
          done = true;
        });
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(where.c_str(), "%lf %lf", &x, &y), 2) << where;
    GtkWidget* widget = browser.widget();
    ASSERT_TRUE(gtk_widget_get_mapped(widget)) << "the page is not on the screen";
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = NewPointerEvent(gtk_widget_get_window(widget), type, x, y, button);
      event->button.state = static_cast<GdkModifierType>(event->button.state | keys);
      gtk_widget_event(widget, event);
      gdk_event_free(event);
    }
  }
  // Waits until `browser` shows `url`, loaded: the page itself says where it is (the browser
  // names the address it goes to before the load starts).
  static bool Shows(WebBrowser* browser, const std::string& url) {
    auto answer = std::make_shared<std::string>();
    auto asking = std::make_shared<bool>(false);
    return WaitUntil([&] {
      if (!browser || browser->LocationURL() != url || browser->IsLoading()) return false;
      if (*answer == url) return true;
      if (!*asking) {
        *asking = true;
        browser->RunScript("location.href", [answer, asking](bool, const std::string& href) {
          *answer = href;
          *asking = false;
        });
      }
      return false;
    });
  }
  // Whether the popup window leaves its command `id` enabled.
  static bool IsEnabledIn(CQVPB_MainFrame& frame, unsigned id) {
    CCmdUI ui(id);
    frame.OnUpdateCommandUI(ui);
    return !ui.enable_changed() || ui.enabled();
  }
  // The popup window frames that are made but hidden: the one the manager keeps ready for the
  // next window, when no window is on its way.
  static std::vector<Gtk::Window*> HiddenPopupFrames() {
    std::vector<Gtk::Window*> hidden;
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
      if (dynamic_cast<CQVPB_MainFrame*>(window) && !window->get_visible())
        hidden.push_back(window);
    return hidden;
  }
  static std::string AddressOf(CQVPB_MainFrame& frame) {
    return frame.GetAddressCombo() ? frame.GetAddressCombo()->GetEditCtrl().get_text() : "";
  }

  // Draws a popup window into <name>.png in BRENVO_SCREENSHOT_DIR, when that is set.
  static void SnapshotPopup(CQVPB_MainFrame& frame, const std::string& name) {
    const char* dir = g_getenv("BRENVO_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    if (CQVPB_View* view = frame.GetView(); view && view->browser()) {
      EXPECT_TRUE(WaitForPageFrame(*view->browser()))
          << "the popup's page never rendered for the picture " << name;
    }
    SaveWindowPicture(GTK_WIDGET(frame.gobj()), name);
  }
};

TEST_F(PopupWindowsTest, NewWindowsGoWhereTheSwitchesAndKeysSayAndPopupsWorkOnTheirOwn) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/opener",
                  "<title>Opener</title><body>"
                  "<a id='blank' href='/target' target='_blank'>blank</a> "
                  "<a id='plain' href='/target'>plain</a> "
                  "<button id='open' onclick=\"window.open('/one', 'pop', "
                  "'width=320,height=240,left=40,top=30,menubar=no,toolbar=yes,location=yes,"
                  "status=yes')\">open</button></body>");
  server_.AddPage("/target", "<title>Target</title><body>target</body>");
  server_.AddPage("/one",
                  "<title>Popup One</title><body style='background:#ffe4c4'><h1>Popup One</h1>"
                  "<a id='next' href='/two'>next</a></body>");
  server_.AddPage("/two", "<title>Popup Two</title><body><h1>Popup Two</h1></body>");
  StartOn("/opener");
  CQV_WEBView* opener = SectionView();
  ASSERT_NE(opener, nullptr);

  // With the switches as they come, a link that targets a new window opens a Page-Tab.
  Click(*opener->browser(), "blank");
  ASSERT_TRUE(WaitUntil([&] { return Section()->PageTabCount() == 2; }));
  EXPECT_TRUE(Shows(Section()->ViewAt(1)->browser(), server_.Url("/target")));
  EXPECT_EQ(Popups().GetPopupCount(), 0);

  // A link clicked with Ctrl held opens a popup window, and the page stays where it was.
  Click(*opener->browser(), "plain", 1, GDK_CONTROL_MASK);
  ASSERT_TRUE(WaitUntil([&] { return Popups().GetPopupCount() == 1; }));
  CQVPB_MainFrame& ctrl_popup = *Popups().Popups()[0];
  EXPECT_TRUE(Shows(ctrl_popup.GetView()->browser(), server_.Url("/target")));
  EXPECT_TRUE(WaitUntil([&] { return ctrl_popup.get_visible(); }));
  EXPECT_EQ(opener->browser()->LocationURL(), server_.Url("/opener"));
  EXPECT_EQ(Section()->PageTabCount(), 2);
  // A window the page gave no features has all its bars.
  for (unsigned bar : {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId})
    EXPECT_TRUE(ctrl_popup.IsControlBarVisible(bar)) << bar;
  EXPECT_TRUE(WaitUntil([&] { return AddressOf(ctrl_popup) == server_.Url("/target"); }));
  SnapshotPopup(ctrl_popup, "popup-window-from-ctrl-click");

  // With the site-popup switch off, a window a click opens is a popup window of the asked
  // size, placed where asked, with the bars the page asked for.
  Desktop().GetOptions()->newTabSwitches[3] = 0;
  Click(*opener->browser(), "open");
  ASSERT_TRUE(WaitUntil([&] { return Popups().GetPopupCount() == 2; }));
  CQVPB_MainFrame& popup = *Popups().Popups()[1];
  CQVPB_View& view = *popup.GetView();
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/one")));
  ASSERT_TRUE(WaitUntil([&] {
    return popup.get_visible() && view.get_allocated_width() == 320 &&
           view.get_allocated_height() == 240;
  })) << view.get_allocated_width()
      << " x " << view.get_allocated_height();
  int x = 0, y = 0;
  popup.get_position(x, y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  // The bars are those the engine reports for the page's features; the address bar goes with
  // the toolbar.
  const WindowFeatures features = view.browser()->GetWindowFeatures();
  EXPECT_FALSE(features.menu_bar);
  EXPECT_EQ(popup.IsControlBarVisible(kMenuBarId), features.menu_bar);
  EXPECT_EQ(popup.IsControlBarVisible(kWebToolbarId), features.tool_bar);
  EXPECT_EQ(popup.IsControlBarVisible(kAddressBarId), features.tool_bar);
  EXPECT_EQ(popup.IsControlBarVisible(kStatusBarId), features.status_bar);
  EXPECT_TRUE(WaitUntil([&] { return popup.get_title() == "Popup One - Brenvo Browser Window"; }))
      << popup.get_title();
  EXPECT_TRUE(WaitUntil([&] { return AddressOf(popup) == server_.Url("/one"); }));
  // The opener's page knows its window.
  bool answered = false;
  std::string opener_seen;
  view.browser()->RunScript("String(window.opener !== null)", [&](bool, const std::string& r) {
    opener_seen = r;
    answered = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return answered; }));
  EXPECT_EQ(opener_seen, "true");
  SnapshotPopup(popup, "popup-window-320x240");

  // Back and Forward of the popup window move through its own history.
  Click(*view.browser(), "next");
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/two")));
  ASSERT_TRUE(WaitUntil([&] { return IsEnabledIn(popup, ID_WEB_BACK); }));
  EXPECT_TRUE(popup.OnCommand(ID_WEB_BACK, kCommandFromMenu));
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/one")));
  EXPECT_TRUE(WaitUntil([&] { return AddressOf(popup) == server_.Url("/one"); }));
  ASSERT_TRUE(WaitUntil([&] { return IsEnabledIn(popup, ID_WEB_FORWARD); }));
  EXPECT_TRUE(popup.OnCommand(ID_WEB_FORWARD, kCommandFromMenu));
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/two")));
  // The main window's Back is not the popup's: the Section's page has nothing behind it.
  EXPECT_EQ(opener->browser()->LocationURL(), server_.Url("/opener"));

  // New Popup opens an empty popup window.
  ASSERT_TRUE(IsCommandEnabled(ID_NEW_POPUP_BROWSER));
  CQVPB_MainFrame* made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& empty = *made;
  EXPECT_TRUE(empty.get_visible());
  EXPECT_TRUE(Shows(empty.GetView()->browser(), "about:blank"));
  // No popup window has closed in this profile yet, so it has every bar, as they come.
  for (unsigned bar : {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId})
    EXPECT_TRUE(empty.IsControlBarVisible(bar)) << bar;
  EXPECT_FALSE(empty.GetWebToolbar().get_children().empty());

  // Closing the main window with popup windows open asks first, then closes them.
  std::vector<std::weak_ptr<const void>> views;
  for (const auto& frame : Popups().Popups()) views.push_back(frame->GetView()->Watch());
  dialogs_.question_answer = IDOK;
  EXPECT_TRUE(app_->QueryClose());
  EXPECT_EQ(ShownTexts().back(), FormatText(44155, 3));
  EXPECT_EQ(Popups().GetPopupCount(), 0);
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& v : views)
      if (!v.expired()) return false;
    return true;
  })) << "the popup windows' views are gone";
}

TEST_F(PopupWindowsTest, ShiftAndMiddleClicksOnLinksAskForNewWindowsAsTheUser) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/links",
                  "<title>Links</title><body><a id='plain' href='/target'>plain</a></body>");
  server_.AddPage("/target", "<title>Target</title><body>target</body>");
  StartOn("/links");
  CQV_WEBView* opener = SectionView();
  // The user's new windows follow the "open in a new window" switch: a Page-Tab while it is
  // on, a popup window while it is off. The page itself stays.
  struct Case {
    const char* name;
    guint button;
    unsigned keys;
    bool switch_on;
    int page_tabs;
    int popups;
  };
  const Case cases[] = {
      {"shift click", 1, GDK_SHIFT_MASK, true, 2, 0},
      {"middle click", 2, 0, true, 3, 0},
      {"middle click with the switch off", 2, 0, false, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop().GetOptions()->newTabSwitches[4] = c.switch_on ? 1 : 0;
    Click(*opener->browser(), "plain", c.button, c.keys);
    EXPECT_TRUE(WaitUntil([&] {
      return Section()->PageTabCount() == c.page_tabs && Popups().GetPopupCount() == c.popups;
    })) << Section()->PageTabCount()
        << " Page-Tabs, " << Popups().GetPopupCount() << " popups";
    EXPECT_EQ(opener->browser()->LocationURL(), server_.Url("/links"));
  }
  ASSERT_EQ(Popups().GetPopupCount(), 1);
  EXPECT_TRUE(Shows(Popups().Popups()[0]->GetView()->browser(), server_.Url("/target")));
  EXPECT_TRUE(Shows(Section()->ViewAt(2)->browser(), server_.Url("/target")));
}

TEST_F(PopupWindowsTest, APageThatClosesItsWindowClosesThePopupWindow) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/opener",
                  "<title>Opener</title><body>"
                  "<button id='open' onclick=\"window.open('/closing', 'c')\">o</button>"
                  "</body>");
  server_.AddPage("/closing", "<title>Closing</title><body>closing</body>");
  CQVPB_MainFrame* popup = StartAndOpenPopupFromPage("/closing");
  ASSERT_NE(popup, nullptr);
  CQVPB_View* view = popup->GetView();
  std::weak_ptr<const void> alive = view->Watch();
  Run(*view->browser(), "window.close(); 1");
  EXPECT_TRUE(WaitUntil([&] { return Popups().GetPopupCount() == 0 && alive.expired(); }));
}

// A window that a page asks for after its Page-Tab was closed is no longer its Section's: it
// opens as a popup window, and the closed view goes as it would have. The Page-Tab closes as its
// page asks for the window, which follows the script error the program shows a notice of in the
// same task of the page: the user closes the Page-Tab as the notice comes up, before the
// request reaches the program.
TEST_F(PopupWindowsTest, AWindowAskedForByAClosedPageTabOpensAsAPopupWindow) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/opener", "<title>Opener</title><body>opener</body>");
  server_.AddPage("/late", "<title>Late</title><body>late</body>");
  StartOnStartPage();
  RunSettingsSheet(*app_->GetMainFrame(), [](CXBCGPPropertySheet& sheet) {
    auto& page = ShowSettingsPage<CPP_Miscellaneous>(sheet, 1, 1);
    if (!page.scriptCheck->get_active()) page.scriptCheck->clicked();
    sheet.ok_button().clicked();
  });
  ASSERT_EQ(Desktop().State().scriptErrorNotice, 1);
  ASSERT_EQ(Section()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/opener")), 1);
  Section()->SelectPageTab(1);
  CQV_WEBView* view = Section()->ViewAt(1);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Shows(view->browser(), server_.Url("/opener")));
  const std::weak_ptr<const void> alive = view->Watch();

  // The user closes the Page-Tab the moment the notice shows.
  struct Closer {
    CQV_SectionPages* section;
    bool closed = false;
  } closer{Section()};
  const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      show, 0,
      +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        auto* closer = static_cast<Closer*>(data);
        if (!closer->closed && GTK_IS_MESSAGE_DIALOG(g_value_get_object(&values[0])))
          closer->closed = closer->section->ClosePageTab(1);
        return TRUE;
      },
      &closer, nullptr);
  Run(*view->browser(),
      "window.addEventListener('error', () => window.open('/late'), {once: true});"
      "setTimeout(() => { throw new Error('closing'); }); 1");
  const bool opened = WaitUntil([&] { return closer.closed && Popups().GetPopupCount() == 1; });
  g_signal_remove_emission_hook(show, hook);
  ASSERT_TRUE(closer.closed) << "the notice never showed";
  ASSERT_TRUE(opened) << "no popup window opened";
  CQVPB_MainFrame& popup = *Popups().Popups()[0];
  EXPECT_TRUE(Shows(popup.GetView()->browser(), server_.Url("/late")));
  EXPECT_TRUE(WaitUntil([&] { return popup.get_visible(); }));
  EXPECT_EQ(Section()->PageTabCount(), 1) << "the window became a Page-Tab";
  // The closed view goes, and the popup window it opened stays whole.
  EXPECT_TRUE(WaitUntil([&] { return alive.expired(); }));
  ASSERT_EQ(Popups().GetPopupCount(), 1);
  EXPECT_EQ(popup.GetView()->browser()->LocationURL(), server_.Url("/late"));
  EXPECT_EQ(Section()->PageTabCount(), 1);
}

// An empty popup window has the bars that the last popup window closed with.
TEST_F(PopupWindowsTest, AnEmptyPopupWindowHasTheBarsTheLastOneClosedWith) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& first = *made;
  EXPECT_TRUE(first.IsControlBarVisible(kWebToolbarId));
  EXPECT_TRUE(first.OnCommand(ID_POPUP_VIEW_TOOLBAR, kCommandFromMenu));
  EXPECT_FALSE(first.IsControlBarVisible(kWebToolbarId));
  ASSERT_TRUE(ClosePopup(first));

  made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& second = *made;
  EXPECT_TRUE(second.get_visible());
  EXPECT_FALSE(second.IsControlBarVisible(kWebToolbarId));
  for (unsigned bar : {kMenuBarId, kAddressBarId, kStatusBarId})
    EXPECT_TRUE(second.IsControlBarVisible(bar)) << bar;

  // The window's menus are made when the user opens the first of them, and that menu shows
  // its items: View, with the bars it toggles checked as they are.
  ASSERT_NE(second.GetMenuBar(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return second.GetMenuBar()->get_mapped(); }));
  auto* view_title = dynamic_cast<Gtk::MenuItem*>(second.GetMenuBar()->get_children().at(2));
  ASSERT_NE(view_title, nullptr);
  Gtk::Menu* view_menu = view_title->get_submenu();
  ASSERT_NE(view_menu, nullptr);
  EXPECT_TRUE(view_menu->get_children().empty());
  ASSERT_TRUE(OpenUntilShown([&] { PressMenuTitle(*view_title); },
                             [&] { return view_menu->get_mapped(); }));
  int minimum = 0, natural = 0;
  view_menu->get_preferred_height(minimum, natural);
  EXPECT_TRUE(WaitUntil([&] { return view_menu->get_allocated_height() >= minimum; }))
      << view_menu->get_allocated_height() << " < " << minimum;
  Gtk::MenuItem* toolbar_item = second.GetMenuBar()->FindItem(ID_POPUP_VIEW_TOOLBAR);
  ASSERT_NE(dynamic_cast<Gtk::CheckMenuItem*>(toolbar_item), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return toolbar_item->get_mapped(); }));
  EXPECT_FALSE(static_cast<Gtk::CheckMenuItem*>(toolbar_item)->get_active());
  second.GetMenuBar()->deactivate();
  EXPECT_TRUE(ClosePopup(second));
}

// Once a window has its page, the next one is made ahead, hidden and counted nowhere. The window
// that uses it shows the bars as they are kept when it is used, and works as any other.
TEST_F(PopupWindowsTest, AWindowMadeAheadShowsTheBarsAsKeptWhenItIsUsed) {
  BRENVO_REQUIRE_DISPLAY();
  StartOnStartPage();
  EXPECT_TRUE(HiddenPopupFrames().empty());
  CQVPB_MainFrame* made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& first = *made;
  ASSERT_TRUE(WaitUntil([&] { return HiddenPopupFrames().size() == 1; }));
  Gtk::Window* ahead = HiddenPopupFrames()[0];
  EXPECT_EQ(Popups().GetPopupCount(), 1);
  EXPECT_TRUE(first.OnCommand(ID_POPUP_VIEW_TOOLBAR, kCommandFromMenu));
  EXPECT_TRUE(first.OnCommand(ID_POPUP_VIEW_STATUS_BAR, kCommandFromMenu));
  ASSERT_TRUE(ClosePopup(first));
  // The closed window goes; the one made ahead stays.
  ASSERT_TRUE(WaitUntil([&] { return HiddenPopupFrames().size() == 1; }));
  EXPECT_EQ(HiddenPopupFrames()[0], ahead);

  made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& second = *made;
  EXPECT_EQ(static_cast<Gtk::Window*>(&second), ahead);
  EXPECT_TRUE(second.get_visible());
  EXPECT_FALSE(second.IsControlBarVisible(kWebToolbarId));
  EXPECT_FALSE(second.IsControlBarVisible(kStatusBarId));
  EXPECT_TRUE(second.IsControlBarVisible(kMenuBarId));
  EXPECT_TRUE(second.IsControlBarVisible(kAddressBarId));
  // Its address bar has its buttons, and its page loads; then the next window is made ahead.
  bool go_button = false;
  for (Gtk::Widget* child : second.GetAddressBar().get_children())
    go_button = go_button || child->get_name() == "go-button";
  EXPECT_TRUE(go_button);
  ASSERT_TRUE(Shows(second.GetView()->browser(), "about:blank"));
  ASSERT_TRUE(WaitUntil([&] { return HiddenPopupFrames().size() == 1; }));
  EXPECT_NE(HiddenPopupFrames()[0], ahead);
  // The user shows the toolbar again: it comes with its buttons.
  EXPECT_TRUE(second.OnCommand(ID_POPUP_VIEW_TOOLBAR, kCommandFromMenu));
  EXPECT_GT(second.GetWebToolbar().get_n_items(), 0);
  EXPECT_TRUE(ClosePopup(second));
}

// A popup window's toolbar ends in the quick-customize arrow. Its menu lists the toolbar's
// buttons, ticked while they show, and nothing else; unticking one takes its button off the bar
// in its place. The popup windows opened after it keep what the last one closed with; the main
// window's toolbar keeps its own.
TEST_F(PopupWindowsTest, ThePopupsQuickCustomizeArrowHidesButtonsForTheNextPopupWindowsToo) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  const std::vector<unsigned> defaults = DefaultWebToolbarButtons(CQVPB_MainFrame::kResourceId);
  std::vector<std::string> names;
  for (unsigned id : defaults) {
    if (id != kToolbarSeparator) names.push_back(ToolbarItemName(id));
  }
  const std::string print_name = ToolbarItemName(ID_WEB_PRINT);
  // Whether the button of `id` is on the screen in `popup`'s toolbar.
  auto shows = [](CQVPB_MainFrame& popup, unsigned id) {
    Gtk::ToolItem* item = ToolItemOf(popup.GetWebToolbar(), id);
    return item && item->get_mapped();
  };
  // Clicks the check item of Print in `menu`, open; returns whether it was ticked before.
  auto click_print = [&](Gtk::Menu* menu) {
    Gtk::CheckMenuItem* print = menu ? CheckItemLabelled(*menu, print_name) : nullptr;
    EXPECT_NE(print, nullptr);
    if (!print) return false;
    const bool ticked = print->get_active();
    PutMenuItemClick(*print);
    EXPECT_TRUE(WaitUntil([&] { return !menu->get_mapped(); }));
    return ticked;
  };

  CQVPB_MainFrame& first = *made;
  Gtk::MenuButton& arrow = first.GetWebToolbarBar().QuickCustomizeButton();
  ASSERT_TRUE(WaitUntil([&] { return arrow.get_mapped() && shows(first, defaults.back()); }));
  // The arrow stands at the end of the toolbar's bar, after its last button.
  Gtk::ToolItem* last = ToolItemOf(first.GetWebToolbar(), defaults.back());
  int last_end = 0, arrow_start = 0, y = 0;
  ASSERT_TRUE(last->translate_coordinates(first, last->get_allocated_width(), 0, last_end, y));
  ASSERT_TRUE(arrow.translate_coordinates(first, 0, 0, arrow_start, y));
  EXPECT_GE(arrow_start, last_end);
  EXPECT_EQ(arrow.get_parent(), first.GetWebToolbar().get_parent());

  // The menu holds the popup toolbar's buttons, all ticked, and no Customize... item: the
  // Customize sheet arranges the main window's toolbars.
  Gtk::Menu* menu = OpenMenuOfButton(arrow);
  ASSERT_NE(menu, nullptr) << "the arrow's menu did not open";
  std::vector<std::string> listed;
  for (Gtk::Widget* child : menu->get_children()) {
    auto* item = dynamic_cast<Gtk::CheckMenuItem*>(child);
    ASSERT_NE(item, nullptr) << "an item that is no button of the toolbar";
    listed.push_back(item->get_label());
    EXPECT_TRUE(item->get_active()) << item->get_label();
  }
  EXPECT_EQ(listed, names);
  SaveWindowPicture(GTK_WIDGET(menu->get_toplevel()->gobj()), "popup-quick-customize-menu");

  // Unticking Print takes its button off; the others keep their places.
  const int items = first.GetWebToolbar().get_n_items();
  EXPECT_TRUE(click_print(menu));
  EXPECT_TRUE(WaitUntil([&] { return !shows(first, ID_WEB_PRINT); })) << "Print still shows";
  EXPECT_TRUE(shows(first, ID_WEB_HOME));
  EXPECT_EQ(first.GetWebToolbar().get_n_items(), items);
  EXPECT_FALSE(first.GetWebToolbarBar().IsButtonShown(ID_WEB_PRINT));
  SnapshotPopup(first, "popup-quick-customize-print-hidden");
  ASSERT_TRUE(ClosePopup(first));
  // The main window's toolbar keeps its Print button.
  EXPECT_TRUE(app_->GetMainFrame()->GetWebToolbarBar().IsButtonShown(ID_WEB_PRINT));
  Gtk::ToolItem* main_print = ToolItemOf(app_->GetMainFrame()->GetWebToolbar(), ID_WEB_PRINT);
  ASSERT_NE(main_print, nullptr);
  EXPECT_TRUE(main_print->get_mapped());

  // The next popup window, made ahead while Print still showed, opens without it, and its menu
  // shows Print unticked; ticked again, the button comes back in its place.
  made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& second = *made;
  ASSERT_TRUE(WaitUntil([&] { return shows(second, ID_WEB_HOME); }));
  Gtk::ToolItem* print = ToolItemOf(second.GetWebToolbar(), ID_WEB_PRINT);
  ASSERT_NE(print, nullptr);
  EXPECT_FALSE(print->get_visible());
  menu = OpenMenuOfButton(second.GetWebToolbarBar().QuickCustomizeButton());
  ASSERT_NE(menu, nullptr) << "the arrow's menu did not open";
  EXPECT_FALSE(click_print(menu));
  EXPECT_TRUE(WaitUntil([&] { return shows(second, ID_WEB_PRINT); }));
  ASSERT_TRUE(ClosePopup(second));

  // And the one after that shows it again.
  made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return shows(*made, ID_WEB_PRINT); }));
  EXPECT_TRUE(ClosePopup(*made));
}

TEST_F(PopupWindowsTest, APopupRunningADialogKeepsTheProgramOpen) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  bool closed = true;
  std::size_t shown_before = dialogs_.shown.size();
  // Page Info shows a message box of the popup window; while it is open the close query warns
  // and the program stays.
  CallWhenReady([] { return FindDialog("To Do") != nullptr; },
                [&] {
                  EXPECT_TRUE(popup.IsBusy());
                  closed = app_->QueryClose();
                  if (Gtk::Dialog* dialog = FindDialog("To Do")) dialog->response(Gtk::RESPONSE_OK);
                },
                "the popup's message box");
  EXPECT_TRUE(popup.OnCommand(ID_WEB_PAGE_INFO, kCommandFromMenu));
  EXPECT_FALSE(closed);
  ASSERT_GT(dialogs_.shown.size(), shown_before);
  EXPECT_EQ(dialogs_.shown.back().text, FormatText(44153, 1));
  EXPECT_FALSE(popup.IsBusy());
  EXPECT_EQ(Popups().GetPopupCount(), 1);
}

TEST_F(PopupWindowsTest, PagesThatOpenWindowsInALoopGetNoMoreThanTheOptionsAllow) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/small", "<title>Small</title>small");
  server_.AddPage("/storm",
                  "<title>Storm</title><body onload=\"for (var i = 0; i < 20; i++) "
                  "window.open('/small', 'l' + i)\">"
                  "<button id='b' onclick=\"for (var i = 0; i < 20; i++) "
                  "window.open('/small', 'w' + i, 'width=200,height=150')\">b</button></body>");
  StartOn("/storm");
  // Windows opened while the page loads, without the user, are refused.
  EXPECT_EQ(Popups().GetPopupCount(), 0);
  EXPECT_EQ(Section()->PageTabCount(), 1);
  Desktop().GetOptions()->newTabSwitches[3] = 0;
  Desktop().GetOptions()->maxPageTabs = 4;
  CQV_WEBView* view = SectionView();
  Click(*view->browser(), "b");
  ASSERT_TRUE(WaitUntil([&] { return Popups().GetPopupCount() >= 1; }));
  Click(*view->browser(), "b");
  // The page has asked for all its windows by the time it answers a script again.
  Run(*view->browser(), "1");
  EXPECT_LE(Popups().GetPopupCount(), 4);
  // The program goes on answering: a posted call runs and the page still answers.
  bool ran = false;
  PostCall([&] { ran = true; });
  EXPECT_TRUE(WaitUntil([&] { return ran; }));
  Run(*view->browser(), "1");
  // New Popup is greyed while no more popup windows may open.
  EXPECT_EQ(IsCommandEnabled(ID_NEW_POPUP_BROWSER), Popups().GetPopupCount() < 4);
}

TEST_F(PopupWindowsTest, APopupWindowIsWholeWhenItMayShowEvenBeforeTheMainLoopRan) {
  BRENVO_REQUIRE_DISPLAY();
  StartOnStartPage();
  // A page's new window as the engine asks for it; the engine may say the window is ready
  // before the main loop has run again, and the window shows as soon as the engine's pending
  // messages are handled, so it must be whole from the start.
  WebBrowser* made = nullptr;
  ASSERT_NE(Popups().CreatePopupForNewWindow(SectionView(), &made), nullptr);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(Popups().GetPopupCount(), 1);
  CQVPB_MainFrame& popup = *Popups().Popups()[0];
  popup.ShowBars(true, true, true, true);
  for (unsigned bar : {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId})
    EXPECT_TRUE(popup.IsControlBarVisible(bar)) << bar;
  EXPECT_FALSE(popup.GetWebToolbar().get_children().empty());
  ASSERT_NE(popup.GetMenuBar(), nullptr);
  EXPECT_NE(popup.GetMenuBar()->FindItem(ID_POPUP_VIEW_TOOLBAR), nullptr);
  EXPECT_NE(popup.GetAddressCombo(), nullptr);
  // The window's keys are in place: Ctrl+Shift+T hides the toolbar.
  GdkModifierType keys = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(popup.gobj()), GDK_KEY_t, keys) ||
              gtk_accel_groups_activate(G_OBJECT(popup.gobj()), GDK_KEY_T, keys));
  EXPECT_FALSE(popup.IsControlBarVisible(kWebToolbarId));
  // Nothing made later doubles what is there.
  const std::size_t buttons = popup.GetWebToolbar().get_children().size();
  PumpPendingMessages(20);
  EXPECT_EQ(popup.GetWebToolbar().get_children().size(), buttons);
  EXPECT_TRUE(ClosePopup(popup));
}

// The engine says a page's window may show, and the window closes before the main loop runs
// again (a page that closes at once what it opened): it never shows. A window that stays shows
// once, with the page's area.
TEST_F(PopupWindowsTest, AWindowClosedAsItMayShowNeverShows) {
  BRENVO_REQUIRE_DISPLAY();
  StartOnStartPage();
  int maps = 0;
  auto open = [&]() -> CQVPB_MainFrame* {
    WebBrowser* made = nullptr;
    if (!Popups().CreatePopupForNewWindow(SectionView(), &made) || !made) return nullptr;
    CQVPB_MainFrame* popup = Popups().Popups().back().get();
    popup->signal_map().connect([&] { ++maps; });
    g_signal_emit_by_name(EngineViewOf(*made), "ready-to-show");
    return popup;
  };
  CQVPB_MainFrame* closed = open();
  ASSERT_NE(closed, nullptr);
  closed->SendSysCommand(SC_CLOSE);
  ASSERT_TRUE(
      WaitUntil([&] { return Popups().GetPopupCount() == 0 && PendingPostedCalls() == 0; }));
  EXPECT_EQ(maps, 0);

  CQVPB_MainFrame* kept = open();
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return kept->get_mapped(); }));
  EXPECT_TRUE(kept->GetView()->FeaturesApplied());
  DrainEvents();
  EXPECT_EQ(maps, 1);
  EXPECT_TRUE(ClosePopup(*kept));
}

// A page's window without the toolbar and the address bar: when the user shows them,
// they come with all their buttons and the window's address, and Back lists the window's own
// history.
TEST_F(PopupWindowsTest, BarsThatAPageHidComeWholeWhenTheUserShowsThem) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/opener",
                  "<title>Opener</title><body><button id='open' onclick=\"window.open('/one', "
                  "'bare', 'width=300,height=200')\">open</button></body>");
  server_.AddPage("/one", "<title>One</title><body><a id='next' href='/two'>next</a></body>");
  server_.AddPage("/two", "<title>Two</title><body>two</body>");
  CQVPB_MainFrame* made = StartAndOpenPopupFromPage("/one");
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  CQVPB_View& view = *popup.GetView();
  ASSERT_TRUE(WaitUntil([&] { return popup.get_visible(); }));
  // The engine gives a window with a size and nothing else no toolbar.
  ASSERT_FALSE(view.browser()->GetWindowFeatures().tool_bar);
  ASSERT_FALSE(popup.IsControlBarVisible(kWebToolbarId));
  ASSERT_FALSE(popup.IsControlBarVisible(kAddressBarId));
  Click(*view.browser(), "next");
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/two")));

  EXPECT_TRUE(popup.OnCommand(ID_POPUP_VIEW_TOOLBAR, kCommandFromMenu));
  EXPECT_TRUE(popup.OnCommand(ID_POPUP_VIEW_ADDRESS_BAR, kCommandFromMenu));
  auto* bar = dynamic_cast<CQV_WebToolbarBar*>(popup.GetControlBar(kWebToolbarId));
  auto* address_bar = dynamic_cast<Gtk::Toolbar*>(popup.GetControlBar(kAddressBarId));
  ASSERT_NE(bar, nullptr);
  Gtk::Toolbar* toolbar = &bar->Toolbar();
  ASSERT_NE(address_bar, nullptr);
  ASSERT_TRUE(WaitUntil([&] {
    return toolbar->get_mapped() && toolbar->get_allocated_height() > 1 &&
           address_bar->get_mapped() && address_bar->get_allocated_height() > 1;
  }));
  // The buttons are those of every popup window's toolbar, each of them once.
  ASSERT_NE(TheCommandManager, nullptr);
  Gtk::Toolbar reference;
  TheCommandManager->ResetWebToolbar(CQVPB_MainFrame::kResourceId, reference);
  EXPECT_EQ(toolbar->get_n_items(), reference.get_n_items());
  Gtk::MenuToolButton* back = nullptr;
  for (int i = 0; i < toolbar->get_n_items() && !back; ++i) {
    auto* button = dynamic_cast<Gtk::MenuToolButton*>(toolbar->get_nth_item(i));
    if (button && button->get_menu() &&
        MenuPlaceholder(*button->get_menu()) == ID_BACK_HISTORY_PLACEHOLDER)
      back = button;
  }
  ASSERT_NE(back, nullptr);
  bool go_button = false;
  for (Gtk::Widget* child : address_bar->get_children())
    go_button = go_button || child->get_name() == "go-button";
  EXPECT_TRUE(go_button);
  // The address bar shows the window's page, though it was not there when the page came.
  auto* combo = dynamic_cast<CXBCGPAddressBar&>(*address_bar).GetAddressButton();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetEditCtrl().get_text(), server_.Url("/two"));
  SnapshotPopup(popup, "popup-window-bars-shown-later");
  // Back's menu lists the page before this one when it opens.
  Gtk::Menu* menu = back->get_menu();
  menu->show();
  EXPECT_EQ(menu->get_children().size(), 1u);
  menu->hide();
  EXPECT_TRUE(ClosePopup(popup));
}

TEST_F(PopupWindowsTest, HistoryListsOfAPopupKeepEveryPage) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string long_title(400, 'L');
  server_.AddPage("/long", "<title>" + long_title + "</title><body>long</body>");
  server_.AddPage("/untitled", "<body>no title</body>");
  server_.AddPage("/last", "<title>Last</title><body>last</body>");
  StartOnStartPage();
  CQVPB_MainFrame* popup = Popups().CreateEmptyPopup(true);
  ASSERT_NE(popup, nullptr);
  // The window is named after the program until its page has a title, and again when a page
  // has none.
  EXPECT_EQ(popup->get_title(), "Brenvo Browser Window");
  CQVPB_View& view = *popup->GetView();
  for (const char* path : {"/long", "/untitled", "/last"}) {
    view.Navigate2(server_.Url(path));
    ASSERT_TRUE(Shows(view.browser(), server_.Url(path)));
    if (std::string(path) == "/untitled") {
      EXPECT_TRUE(WaitUntil([&] { return popup->get_title() == "Brenvo Browser Window"; }))
          << popup->get_title();
    }
  }
  EXPECT_TRUE(WaitUntil([&] { return popup->get_title() == "Last - Brenvo Browser Window"; }))
      << popup->get_title();
  std::vector<std::string> back;
  ASSERT_TRUE(view.GetTravelList(1, &back));
  // about:blank, the long title and the untitled page are behind the last page.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], server_.Url("/untitled"));
  EXPECT_EQ(back[1], long_title.substr(0, kMaxTravelTitleBytes));
  // The entries of the Back menu go to the page they name.
  Gtk::Menu menu;
  view.FillHistoryMenu(menu, true);
  EXPECT_EQ(menu.get_children().size(), 3u);
  EXPECT_TRUE(popup->OnCommand(ID_HISTORY_ENTRY_FIRST + 1, kCommandFromMenu));
  EXPECT_TRUE(Shows(view.browser(), server_.Url("/long")));
}

// An address typed into a popup window's own address bar, then Enter: the popup window's Go
// opens it there, records it with the typed addresses, and the text is no longer "typed".
TEST_F(PopupWindowsTest, EnterInAPopupsAddressBarLoadsTheTypedAddressThereAndRecordsIt) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/typed", "<title>Typed</title><body>typed</body>");
  StartOnStartPage();
  CQVPB_MainFrame* popup = NewEmptyPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return popup->get_mapped(); }));
  ASSERT_NE(popup->GetAddressCombo(), nullptr);
  CQV_AddressEdit& edit = popup->GetAddressCombo()->GetEditCtrl();
  const std::string url = server_.Url("/typed");
  const std::string typed = url.substr(std::string("http://").size());  // "127.0.0.1:port/typed"
  edit.set_text("");
  auto key = [&](guint keyval) {
    GdkEvent* event = NewKeyEvent(popup->get_window()->gobj(), GDK_KEY_PRESS, keyval);
    gtk_widget_event(GTK_WIDGET(edit.gobj()), event);
    gdk_event_free(event);
  };
  for (char c : typed) key(gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
  ASSERT_EQ(edit.get_text(), typed);
  ASSERT_TRUE(edit.IsTyped());
  key(GDK_KEY_Return);
  ASSERT_TRUE(Shows(popup->GetView()->browser(), url));
  EXPECT_FALSE(edit.IsTyped());
  // A host with a port has a ':' after its first character: stored as typed.
  CQV_URLHistory& history = *Desktop().GetUrlHistory();
  ASSERT_GT(history.list()->GetSize(), 0);
  EXPECT_EQ((*history.list())[0], typed);
  // The main window's Page-Tab stayed where it was.
  EXPECT_EQ(Section()->PageTabCount(), 1);
  EXPECT_EQ(SectionView()->browser()->LocationURL(), server_.Url("/start"));
}

// Exit with ten popup windows open, as the user chooses it from the Library menu: once the user
// says Yes, every popup window closes and the program ends, at the first Exit.
TEST_F(PopupWindowsTest, ExitWithTenPopupWindowsClosesThemAllAndEnds) {
  BRENVO_REQUIRE_DISPLAY();
  StartOnStartPage();
  std::vector<std::weak_ptr<const void>> views;
  for (int i = 0; i < 10; ++i) {
    CQVPB_MainFrame* popup = NewEmptyPopup();
    ASSERT_NE(popup, nullptr) << i;
    views.push_back(popup->GetView()->Watch());
  }
  ASSERT_EQ(Popups().GetPopupCount(), 10);
  dialogs_.question_answer = IDOK;
  EXPECT_TRUE(Dispatch(ID_APP_EXIT, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsWindowDestroyed(); }))
      << Popups().GetPopupCount() << " popup windows left";
  EXPECT_TRUE(IsQuitRequested());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text,
            "There are 10 open popup WEB Windows. If you close Brenvo, this Windows will be "
            "closed too!\nShould Brenvo be closed ?");
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& v : views)
      if (!v.expired()) return false;
    return true;
  })) << "the popup windows' views are gone";
}

// A window of a popup window's own (a dialog), open now. It counts the close requests that reach
// it and gives in to them only once `gives_in` is set.
class PopupDialog {
 public:
  explicit PopupDialog(CQVPB_MainFrame& popup) {
    window_.set_title("Popup Dialog");
    window_.set_transient_for(popup);
    window_.set_default_size(200, 100);
    window_.signal_delete_event().connect([this](GdkEventAny*) {
      ++close_requests;
      if (!gives_in) return true;
      window_.hide();
      return true;
    });
    window_.show();
  }
  bool open() const { return window_.get_visible(); }

  int close_requests = 0;
  bool gives_in = false;

 private:
  Gtk::Window window_;
};

// Closing popup windows whose dialogs stay open: each window is asked three times, and neither
// closes. Exit then asks once and keeps the program, which asks the windows again every half
// second and ends once the dialogs have given in; each window closes its own dialog first, then
// itself.
TEST_F(PopupWindowsTest, PopupWindowsWithDialogsThatStayOpenAreAskedThreeTimesEach) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* first = StartAndOpenEmptyPopup();
  ASSERT_NE(first, nullptr);
  CQVPB_MainFrame* second = NewEmptyPopup();
  ASSERT_NE(second, nullptr);
  // The windows have their pages before the close requests are counted.
  ASSERT_TRUE(Shows(first->GetView()->browser(), "about:blank"));
  ASSERT_TRUE(Shows(second->GetView()->browser(), "about:blank"));
  PopupDialog first_dialog(*first);
  PopupDialog second_dialog(*second);
  ASSERT_TRUE(WaitUntil([&] { return first_dialog.open() && second_dialog.open(); }));

  EXPECT_FALSE(Popups().CloseAllPopups());
  EXPECT_EQ(first_dialog.close_requests + second_dialog.close_requests, 6);
  EXPECT_EQ(first_dialog.close_requests, 3);
  EXPECT_EQ(second_dialog.close_requests, 3);
  EXPECT_EQ(Popups().GetPopupCount(), 2);

  // A window that is not listed is not taken off the list.
  CQVPB_MainFrame stray;
  EXPECT_FALSE(Popups().RemovePopup(&stray));
  EXPECT_FALSE(Popups().RemovePopup(nullptr));
  ASSERT_EQ(Popups().GetPopupCount(), 2);
  EXPECT_EQ(Popups().Popups()[0].get(), first);
  EXPECT_EQ(Popups().Popups()[1].get(), second);

  // Each window keeps asking its dialog while it stays.
  const int asked = first_dialog.close_requests;
  EXPECT_TRUE(WaitUntil([&] { return first_dialog.close_requests > asked; }));
  EXPECT_EQ(Popups().GetPopupCount(), 2);

  dialogs_.question_answer = IDOK;
  EXPECT_TRUE(Dispatch(ID_APP_EXIT, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty(); }));
  EXPECT_EQ(dialogs_.shown[0].text, FormatText(44156, 2, 2));
  EXPECT_FALSE(app_->GetMainFrame()->IsWindowDestroyed());
  EXPECT_TRUE(app_->GetMainFrame()->IsCloseRetryTimerSet());

  // A popup window opened meanwhile is closed as well: the user has agreed to close them all.
  ASSERT_NE(NewEmptyPopup(), nullptr);
  first_dialog.gives_in = true;
  second_dialog.gives_in = true;
  ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsWindowDestroyed(); }))
      << Popups().GetPopupCount() << " popup windows left";
  EXPECT_FALSE(first_dialog.open());
  EXPECT_FALSE(second_dialog.open());
  EXPECT_EQ(dialogs_.shown.size(), 1u);
}

// About from a popup window's Help menu is owned by that window, which counts as busy while the
// box is open; from the main window it is owned by the main window.
TEST_F(PopupWindowsTest, AboutIsOwnedByTheWindowThatAskedForIt) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  auto shown_about = [] {
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
      if (window->get_mapped() && window->get_name() == "about-dialog")
        return dynamic_cast<Gtk::Dialog*>(window);
    return static_cast<Gtk::Dialog*>(nullptr);
  };
  struct Case {
    const char* what;
    Gtk::Window* sender;
    Gtk::Window* owner;
    bool popup_busy;
  };
  const Case cases[] = {
      {"from the popup window", &popup, &popup, true},
      {"from the main window", app_->GetMainFrame(), app_->GetMainFrame(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gtk::Window* owner = nullptr;
    bool busy = false;
    CallWhenReady([&] { return shown_about() != nullptr; },
                  [&] {
                    Gtk::Dialog* about = shown_about();
                    owner = about->get_transient_for();
                    busy = popup.IsBusy();
                    about->response(Gtk::RESPONSE_OK);
                  },
                  "the About box");
    EXPECT_TRUE(DispatchFrom(*c.sender, ID_APP_ABOUT, kCommandFromMenu));
    EXPECT_EQ(owner, c.owner);
    EXPECT_EQ(busy, c.popup_busy);
    EXPECT_FALSE(popup.IsBusy());
  }
}

// A page's window of 300 x 200 with every bar gets a page area of exactly that, though its bars
// are wider; then the page moves and sizes its window by script, and the window follows, on the
// screen (a display without a window manager, so the window is where the program puts it).
TEST_F(PopupWindowsTest, APageSizesAndMovesItsPopupWindowByScript) {
  BRENVO_REQUIRE_DISPLAY();
  server_.AddPage("/opener",
                  "<title>Opener</title><body><button id='open' onclick=\"window.open('/one', "
                  "'sized', 'width=300,height=200,menubar=yes,toolbar=yes,status=yes')\">open"
                  "</button></body>");
  server_.AddPage("/one", "<title>One</title><body style='background:#ffe4c4'>one</body>");
  CQVPB_MainFrame* made = StartAndOpenPopupFromPage("/one");
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  CQVPB_View& view = *popup.GetView();
  // The page's window features can reach the frame after its page has loaded, on a busy machine.
  const auto every_bar_shown = [&] {
    for (unsigned bar : {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId})
      if (!popup.IsControlBarVisible(bar)) return false;
    return true;
  };
  ASSERT_TRUE(WaitUntil(every_bar_shown));
  ASSERT_TRUE(WaitUntil([&] {
    return popup.get_mapped() && view.get_allocated_width() == 300 &&
           view.get_allocated_height() == 200;
  })) << view.get_allocated_width()
      << " x " << view.get_allocated_height();
  int bars_width = 0, natural = 0;
  popup.GetControlBar(kAddressBarId)->get_preferred_width(bars_width, natural);
  EXPECT_GT(bars_width, 300) << "the test needs bars wider than the page";
  EXPECT_EQ(popup.get_allocated_width(), 300);
  SnapshotPopup(popup, "popup-window-300x200-with-bars");
  const int bars_height = popup.get_allocated_height() - 200;

  struct Case {
    const char* script;
    int x, y, width, height;  // the window's outer frame after the script
  };
  const Case cases[] = {
      {"window.resizeTo(500, 400)", 0, 0, 500, 400},
      {"window.moveTo(50, 60)", 50, 60, 500, 400},
      {"window.resizeBy(-100, -50)", 50, 60, 400, 350},
      {"window.moveBy(10, 20)", 60, 80, 400, 350},
      // Off the screen: the window stays on it.
      {"window.moveTo(-500, -400)", 0, 0, 400, 350},
  };
  // What the page sees of its window: "screenX screenY outerWidth outerHeight", asked anew
  // until it is `expected`.
  auto page_sees = [&](const std::string& expected) {
    auto answer = std::make_shared<std::string>();
    auto asking = std::make_shared<bool>(false);
    const bool seen = WaitUntil([&] {
      if (*answer == expected) return true;
      if (!*asking) {
        *asking = true;
        view.browser()->RunScript("[screenX, screenY, outerWidth, outerHeight].join(' ')",
                                  [answer, asking](bool, const std::string& result) {
                                    *answer = result;
                                    *asking = false;
                                  });
      }
      return false;
    });
    EXPECT_TRUE(seen) << *answer;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Run(*view.browser(), std::string(c.script) + "; 1");
    int x = -1, y = -1;
    EXPECT_TRUE(WaitUntil([&] {
      popup.get_position(x, y);
      return x == c.x && y == c.y && popup.get_allocated_width() == c.width &&
             popup.get_allocated_height() == c.height;
    })) << x << "," << y << " " << popup.get_allocated_width() << " x "
        << popup.get_allocated_height();
    // The page's area is the window less its bars.
    EXPECT_EQ(view.get_allocated_width(), c.width);
    EXPECT_EQ(view.get_allocated_height(), c.height - bars_height);
    // The page sees its window where it is, before it moves it again.
    page_sees(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.width) +
              " " + std::to_string(c.height));
  }
  SnapshotPopup(popup, "popup-window-sized-by-script");
  EXPECT_TRUE(ClosePopup(popup));
}

// The popup window leaves the commands it does not answer itself to its view: they are not
// greyed, and they run there. The class library's Open command shows the program's file dialog,
// owned by the popup window and offering the popup's file types, and the chosen file opens in
// the window.
TEST_F(PopupWindowsTest, CommandsThePopupWindowLeavesToItsViewRunThere) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string file = Glib::build_filename(Glib::getenv("HOME"), "local page.html");
  Glib::file_set_contents(file, "<title>Local</title><body>local</body>");
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  ASSERT_TRUE(Shows(popup.GetView()->browser(), "about:blank"));
  for (unsigned id : {ID_FILE_OPEN, ID_WEB_FAVORITES_BUTTON, ID_WEB_SEND_SUBMENU})
    EXPECT_TRUE(IsEnabledIn(popup, id)) << id;
  Gtk::Window* owner = nullptr;
  std::vector<std::string> filters;
  WindowDriver<Gtk::FileChooserDialog> driver("", [&](Gtk::FileChooserDialog& dialog) {
    if (!owner) {
      owner = dialog.get_transient_for();
      for (const auto& filter : dialog.list_filters()) filters.push_back(filter->get_name());
      dialog.set_filename(file);
      return false;
    }
    if (dialog.get_filename() != file) return false;
    dialog.response(Gtk::RESPONSE_OK);
    return true;
  });
  EXPECT_TRUE(DispatchFrom(popup, ID_FILE_OPEN, kCommandFromMenu));
  EXPECT_TRUE(driver.done());
  EXPECT_EQ(owner, &popup);
  const std::vector<std::string> expected = {"HTML Files", "Text Files", "GIF Files",
                                             "JPEG Files", "AU Files",   "AIFF Files",
                                             "XBM Files",  "All Files"};
  EXPECT_EQ(filters, expected);
  EXPECT_TRUE(Shows(popup.GetView()->browser(), Glib::filename_to_uri(file)));
  EXPECT_TRUE(ClosePopup(popup));
}

// The popup window's Encoding menu is made with its two placeholders, and lists the page's
// encodings when it opens.
TEST_F(PopupWindowsTest, ThePopupEncodingMenuListsTheEncodingsInPlaceOfItsPlaceholders) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* popup = StartAndOpenEmptyPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(Shows(popup->GetView()->browser(), "about:blank"));
  CCommandMenuBar& bar = *popup->GetMenuBar();
  Gtk::Menu* encodings = bar.FindPlaceholderMenu(ID_ENCODING_MENU_PLACEHOLDER);
  ASSERT_NE(encodings, nullptr);
  Gtk::MenuItem* second = bar.FindItem(ID_WEB_ENCODING_PLACEHOLDER);
  ASSERT_NE(second, nullptr) << "no second placeholder";
  EXPECT_EQ(second->get_parent(), encodings);
  EXPECT_EQ(second->get_label(), "Encoding Submenu ID");

  ASSERT_TRUE(WaitUntil([&] { return bar.get_mapped(); }));
  MenuDriver driver(bar);
  ASSERT_TRUE(driver.Open(*encodings)) << "the Encoding menu did not open";
  std::vector<unsigned> shown;
  for (Gtk::Widget* child : encodings->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_visible())
      shown.push_back(MenuItemCommand(*item));
  driver.Close();
  EXPECT_FALSE(shown.empty());
  for (unsigned id : shown) {
    if (id == 0) continue;  // separators
    EXPECT_TRUE(id > ID_ENCODING_FIRST && id <= ID_ENCODING_LAST) << id;
  }
  EXPECT_TRUE(ClosePopup(*popup));
}

// The popup window's address shows a picture as the main window's does: the icon of a web page
// until the page's own icon arrives, and the icon of the file a local address names.
TEST_F(PopupWindowsTest, ThePopupAddressShowsThePageIcon) {
  BRENVO_REQUIRE_DISPLAY();
  GdkPixbuf* red = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(red, 0xE02020FF);
  gchar* png = nullptr;
  gsize png_size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(red, &png, &png_size, "png", nullptr, nullptr));
  g_object_unref(red);
  server_.AddPage("/red.png", std::string(png, png_size), "image/png");
  g_free(png);
  server_.AddPageWithStatus("/favicon.ico", 404, "none", "text/plain");
  server_.AddPage("/iconless", "<title>No icon</title><body>no icon</body>");
  server_.AddPage("/red", "<html><head><title>Red</title><link rel='shortcut icon' href='" +
                              server_.Url("/red.png") + "'></head><body>red</body></html>");
  StartOnStartPage();
  CQVPB_MainFrame* made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  CQVPB_View& view = *popup.GetView();
  ASSERT_NE(popup.GetAddressCombo(), nullptr);
  CQV_AddressEdit& edit = popup.GetAddressCombo()->GetEditCtrl();
  auto shown_icon = [&] { return edit.get_icon_pixbuf(Gtk::ENTRY_ICON_PRIMARY); };
  // The middle pixel of the picture beside the address, as 0xRRGGBB.
  auto middle = [&]() -> guint32 {
    Glib::RefPtr<Gdk::Pixbuf> icon = shown_icon();
    if (!icon) return 0xFFFFFFFFu;
    const guint8* p = icon->get_pixels() + icon->get_height() / 2 * icon->get_rowstride() +
                      icon->get_width() / 2 * icon->get_n_channels();
    return (guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2];
  };
  auto same_picture = [](const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
    return a && b && a->get_width() == b->get_width() && a->get_height() == b->get_height() &&
           a->get_byte_length() == b->get_byte_length() &&
           std::equal(a->get_pixels(), a->get_pixels() + a->get_byte_length(), b->get_pixels());
  };

  view.Navigate2(server_.Url("/iconless"));
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/iconless")));
  EXPECT_TRUE(WaitUntil([&] {
    return edit.get_text() == server_.Url("/iconless") &&
           same_picture(shown_icon(), LoadNamedIcon("text-html", 16));
  }));

  view.Navigate2(server_.Url("/red"));
  ASSERT_TRUE(Shows(view.browser(), server_.Url("/red")));
  EXPECT_TRUE(WaitUntil([&] { return middle() == 0xE02020u; })) << std::hex << middle();
  EXPECT_EQ(edit.get_text(), server_.Url("/red"));

  const std::string file = Glib::build_filename(Glib::getenv("HOME"), "page.html");
  Glib::file_set_contents(file, "<title>File</title><body>file</body>");
  view.Navigate2(file);
  ASSERT_TRUE(Shows(view.browser(), Glib::filename_to_uri(file)));
  EXPECT_TRUE(WaitUntil([&] { return edit.get_text() == file && shown_icon(); }));
  EXPECT_NE(middle(), 0xE02020u);
  EXPECT_TRUE(ClosePopup(popup));
}

// Full screen keeps a record of the bars for each appearance: the first full screen shows no
// bar, leaving it brings back the bars shown before, and a bar shown in full screen is shown at
// the next full screen again.
TEST_F(PopupWindowsTest, FullScreenAndTheNormalWindowKeepTheirOwnBars) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  const unsigned bars[] = {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId};
  auto shown_bars = [&] {
    std::vector<bool> shown;
    for (unsigned bar : bars) shown.push_back(popup.IsControlBarVisible(bar));
    return shown;
  };
  auto full_screen_checked = [&] {
    CCmdUI ui(ID_VIEW_FULL_SCREEN);
    popup.OnUpdateCommandUI(ui);
    return ui.check_changed() && ui.check() == 1;
  };
  // The user hides the status bar in the normal window.
  EXPECT_TRUE(DispatchFrom(popup, ID_POPUP_VIEW_STATUS_BAR, kCommandFromMenu));
  const std::vector<bool> normal = {true, true, true, false};
  ASSERT_EQ(shown_bars(), normal);

  struct Step {
    const char* what;
    unsigned command;
    std::vector<bool> bars;
    bool full_screen;
  };
  const Step steps[] = {
      {"first full screen", ID_VIEW_FULL_SCREEN, {false, false, false, false}, true},
      {"the toolbar shown in full screen", ID_POPUP_VIEW_TOOLBAR, {false, true, false, false},
       true},
      {"back to the normal window", ID_VIEW_FULL_SCREEN, normal, false},
      {"full screen again", ID_VIEW_FULL_SCREEN, {false, true, false, false}, true},
      {"normal again", ID_VIEW_FULL_SCREEN, normal, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_TRUE(DispatchFrom(popup, step.command, kCommandFromAccelerator));
    EXPECT_EQ(shown_bars(), step.bars);
    EXPECT_EQ(popup.IsFullScreen(), step.full_screen);
    EXPECT_EQ(popup.HasCaption(), !step.full_screen);
    EXPECT_EQ(full_screen_checked(), step.full_screen);
  }
}

// The remembered labels of the popup window's toolbar come back when either number of the
// stored layout's version is the program's (1006 or 71), and not otherwise.
TEST_F(PopupWindowsTest, TheStoredLayoutVersionDecidesWhetherTheToolbarLabelsComeBack) {
  BRENVO_REQUIRE_DISPLAY();
  StartOnStartPage();
  struct Case {
    std::uint32_t major, minor;
    bool labels;
  };
  const Case cases[] = {{1006, 70, true}, {1005, 71, true}, {1005, 70, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "/" + std::to_string(c.minor));
    RegKey version, popup_key;
    ASSERT_EQ(version.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Toolbar Version"),
              ERROR_SUCCESS);
    ASSERT_EQ(version.SetDword("Major", c.major), ERROR_SUCCESS);
    ASSERT_EQ(version.SetDword("Minor", c.minor), ERROR_SUCCESS);
    ASSERT_EQ(popup_key.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\WEB Popup Window"),
              ERROR_SUCCESS);
    ASSERT_EQ(popup_key.SetDword("Labels", 1), ERROR_SUCCESS);
    CQVPB_MainFrame* popup = NewEmptyPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetWebToolbar().get_toolbar_style() == Gtk::TOOLBAR_BOTH, c.labels);
    ASSERT_TRUE(ClosePopup(*popup));
    // The window that closed wrote the program's own version.
    EXPECT_EQ(RegReadDword(RegRoot::kCurrentUser, "Software\\Corvanta\\Brenvo\\Toolbar Version",
                           "Major", 0),
              1006u);
  }
}

// The settings file as another reader sees it: the number that changes each time some other
// connection has changed the file.
std::int64_t SettingsFileVersion(sqlite3* reader) {
  sqlite3_stmt* statement = nullptr;
  std::int64_t version = -1;
  if (sqlite3_prepare_v2(reader, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    version = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return version;
}

// Each popup window that closes keeps its bars for the next one; a window that closes with the
// bars as they were kept changes nothing in the settings file.
TEST_F(PopupWindowsTest, ClosingPopupWindowsWritesTheirBarsOnlyWhenTheyChanged) {
  BRENVO_REQUIRE_DISPLAY();
  StartOnStartPage();
  auto open_and_close = [&](bool toggle_toolbar) {
    CQVPB_MainFrame* popup = NewEmptyPopup();
    ASSERT_NE(popup, nullptr);
    if (toggle_toolbar) {
      EXPECT_TRUE(popup->OnCommand(ID_POPUP_VIEW_TOOLBAR, kCommandFromMenu));
    }
    ASSERT_TRUE(ClosePopup(*popup));
  };
  // The first window keeps the bars, the version and the labels for good.
  ASSERT_NO_FATAL_FAILURE(open_and_close(false));
  sqlite3* reader = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(SettingsStoreFilePath().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  const std::int64_t before = SettingsFileVersion(reader);
  ASSERT_GE(before, 0);
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(open_and_close(false));
  EXPECT_EQ(SettingsFileVersion(reader), before) << "the same bars were written again";
  // A bar the user hid is kept, of course.
  ASSERT_NO_FATAL_FAILURE(open_and_close(true));
  EXPECT_NE(SettingsFileVersion(reader), before) << "the hidden toolbar was not kept";
  sqlite3_close(reader);
}

// A close request that reaches a popup window while a dialog of its own is open (its Open
// dialog) closes the dialog first; the window closes itself at its next try, without another
// request.
TEST_F(PopupWindowsTest, APopupWindowClosesItsOwnDialogFirstAndItselfAtTheNextTry) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  std::weak_ptr<const void> view = popup.GetView()->Watch();
  bool stayed = false;
  bool asked = false;
  WindowDriver<Gtk::FileChooserDialog> driver("", [&](Gtk::FileChooserDialog& dialog) {
    if (dialog.get_transient_for() != &popup) return false;
    asked = true;
    popup.SendSysCommand(SC_CLOSE);
    stayed = Popups().GetPopupCount() == 1 && !popup.IsWindowDestroyed();
    return true;
  });
  EXPECT_TRUE(DispatchFrom(popup, ID_FILE_OPEN, kCommandFromMenu));
  ASSERT_TRUE(asked);
  EXPECT_TRUE(stayed);
  // The dialog has gone, the command has returned; the window goes by itself.
  EXPECT_EQ(ShownWindow<Gtk::FileChooserDialog>(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Popups().GetPopupCount() == 0 && view.expired(); }));
}

// Every key of a popup window acts while its page has the keyboard, as in the main window: the
// page would take some of them (Alt with an arrow among them) and drop them. Each key comes
// after a click in the page, in its text or in its text field, as the display sends keys.
TEST_F(PopupWindowsTest, EveryKeyOfAPopupWindowActsWhileItsPageHasTheKeyboard) {
  BRENVO_REQUIRE_DISPLAY();
  // The page counts the clicks it has handled, so that the test knows when a click is over.
  const std::string body =
      "<body><p id='words'>some words</p><input id='field'>"
      "<script>var clicks = 0; addEventListener('click', function () { clicks++; });</script>"
      "</body>";
  server_.AddPage("/first", "<title>First</title>" + body);
  server_.AddPage("/second", "<title>Second</title>" + body);
  StartOnStartPage();
  CQVPB_MainFrame* made = NewEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  ASSERT_TRUE(WaitUntil([&] { return popup.get_mapped(); }));
  CQVPB_View& view = *popup.GetView();
  WebBrowser& browser = *view.browser();
  for (const char* path : {"/first", "/second"}) {
    view.Navigate2(server_.Url(path));
    ASSERT_TRUE(Shows(&browser, server_.Url(path)));
  }
  // The window is the active one, as the window manager makes the window the user types in:
  // the page's editing commands are offered only then.
  GdkEvent* activation = NewFocusEvent(popup.get_window()->gobj(), true);
  gtk_main_do_event(activation);
  gdk_event_free(activation);
  ASSERT_TRUE(popup.IsControlBarVisible(kWebToolbarId));
  ASSERT_TRUE(popup.IsControlBarVisible(kAddressBarId));
  Desktop().GetUrlHistory()->AddURL("typed.example");
  auto field = [&] { return EvaluateScript(browser, "document.getElementById('field').value"); };
  auto clipboard = std::make_shared<std::string>();
  auto read_clipboard = [clipboard] {
    Gtk::Clipboard::get()->request_text(
        [clipboard](const Glib::ustring& text) { *clipboard = text; });
  };

  struct Case {
    const char* what;
    guint keyval;
    unsigned state;
    const char* click;           // the element of the page that is clicked first
    std::function<void()> set;   // after the click, before the key
    std::function<bool()> done;  // what the key did
  };
  const unsigned ctrl = GDK_CONTROL_MASK, shift_ctrl = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
  const Case cases[] = {
      {"Alt+Left", GDK_KEY_Left, GDK_MOD1_MASK, "words", {},
       [&] { return Shows(&browser, server_.Url("/first")); }},
      {"Alt+Right", GDK_KEY_Right, GDK_MOD1_MASK, "words",
       [&] { EXPECT_EQ(browser.LocationURL(), server_.Url("/first")); },
       [&] { return Shows(&browser, server_.Url("/second")); }},
      {"F5", GDK_KEY_F5, 0, "words",
       [&] { ASSERT_EQ(EvaluateScript(browser, "window.reloadMark = 'set'"), "set"); },
       [&] {
         return !browser.IsLoading() &&
                EvaluateScript(browser, "typeof window.reloadMark") == "undefined";
       }},
      {"Ctrl+Num +", GDK_KEY_KP_Add, ctrl, "words", {}, [&] { return view.GetZoom() == 110; }},
      {"Ctrl+Num *", GDK_KEY_KP_Multiply, ctrl, "words", {},
       [&] { return view.GetZoom() == 100; }},
      {"Ctrl+Num -", GDK_KEY_KP_Subtract, ctrl, "words", {},
       [&] { return view.GetZoom() == 90; }},
      {"Ctrl+Shift+T", GDK_KEY_T, shift_ctrl, "words", {},
       [&] { return !popup.IsControlBarVisible(kWebToolbarId); }},
      {"Ctrl+Shift+T again", GDK_KEY_T, shift_ctrl, "words", {},
       [&] { return popup.IsControlBarVisible(kWebToolbarId); }},
      {"Ctrl+Shift+A", GDK_KEY_A, shift_ctrl, "words", {},
       [&] { return !popup.IsControlBarVisible(kAddressBarId); }},
      {"Ctrl+Shift+A again", GDK_KEY_A, shift_ctrl, "words", {},
       [&] { return popup.IsControlBarVisible(kAddressBarId); }},
      {"F11", GDK_KEY_F11, 0, "words", {}, [&] { return popup.IsFullScreen(); }},
      {"F11 again", GDK_KEY_F11, 0, "words", {}, [&] { return !popup.IsFullScreen(); }},
      {"F4", GDK_KEY_F4, 0, "words", {},
       [&] {
         CXBCGPToolbarComboBoxButton_Address* combo = popup.GetAddressCombo();
         if (!combo || !combo->IsDroppedDown()) return false;
         combo->CloseUp();
         // Until the display's next event tells the toolkit that the list has let go of the
         // keyboard, a key that the test puts in the queue would still go to the list; a key
         // from the display itself always comes after that event.
         GdkDisplay* display = gdk_display_get_default();
         GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
         return WaitUntil([&] { return !gdk_display_device_is_grabbed(display, keyboard); });
       }},
      {"Ctrl+F", GDK_KEY_f, ctrl, "words", {},
       [&] { return view.HasFindBar() && view.FindBar().IsOpen(); }},
      {"Ctrl+V", GDK_KEY_v, ctrl, "field",
       [&] { Gtk::Clipboard::get()->set_text("pasted"); }, [&] { return field() == "pasted"; }},
      {"Ctrl+A", GDK_KEY_a, ctrl, "field", {},
       [&] {
         return EvaluateScript(browser,
                               "var f = document.getElementById('field');"
                               "f.selectionStart + ' ' + f.selectionEnd") == "0 6";
       }},
      {"Ctrl+X", GDK_KEY_x, ctrl, "field",
       [&] { EvaluateScript(browser, "document.getElementById('field').select()"); },
       [&] { return field().empty(); }},
      {"Ctrl+Z", GDK_KEY_z, ctrl, "field", {}, [&] { return field() == "pasted"; }},
      {"Ctrl+Y", GDK_KEY_y, ctrl, "field", {}, [&] { return field().empty(); }},
      {"Ctrl+C", GDK_KEY_c, ctrl, "field",
       [&] {
         EvaluateScript(browser, "var f = document.getElementById('field');"
                                 "f.value = 'copied'; f.select()");
         Gtk::Clipboard::get()->set_text("nothing");
         *clipboard = "nothing";
       },
       [&] {
         read_clipboard();
         return *clipboard == "copied";
       }},
  };
  // A click on the page's element gives the page the keyboard. The engine hands the page the
  // release of the button only once the page has handled its press, and the release of a click
  // inside a selection collapses it: the click is over only once the page has counted it, or
  // the release could undo a selection that a case's script makes after the click.
  auto click_in_page = [&](const char* element) {
    const std::string before = EvaluateScript(browser, "String(clicks)");
    Click(browser, element);
    return WaitUntil([&] {
             return EvaluateScript(browser, "String(clicks)") != before;
           }) &&
           WaitUntil([&] {
             GtkWidget* focus = gtk_window_get_focus(popup.gobj());
             return focus &&
                    (focus == browser.widget() || gtk_widget_is_ancestor(focus, browser.widget()));
           });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(click_in_page(c.click)) << "the click left the keyboard outside the page";
    if (c.set) c.set();
    // The window offers the key's command once the page has told what the click changed, as
    // its menu shows.
    const unsigned id = FindAccelerator(PopupAcceleratorEntries(), c.keyval, c.state);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return IsEnabledIn(popup, id); })) << "the window greys " << id;
    PutKeyPress(popup.get_window()->gobj(), c.keyval, static_cast<GdkModifierType>(c.state));
    EXPECT_TRUE(WaitUntil(c.done));
  }

  // Ctrl+O asks for an address in the window's Open dialog; Ctrl+Shift+X closes the window.
  bool asked = false;
  WindowDriver<CQV_OpenURLDlg> open("Open", [&](CQV_OpenURLDlg& dialog) {
    asked = dialog.get_transient_for() == &popup;
    dialog.response(Gtk::RESPONSE_CANCEL);
    return true;
  });
  ASSERT_TRUE(click_in_page("words"));
  PutKeyPress(popup.get_window()->gobj(), GDK_KEY_o, GDK_CONTROL_MASK);
  ASSERT_TRUE(WaitUntil([&] { return open.done(); })) << "Ctrl+O";
  EXPECT_TRUE(asked);
  ASSERT_TRUE(click_in_page("words"));
  PutKeyPress(popup.get_window()->gobj(), GDK_KEY_X,
              static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_TRUE(WaitUntil([&] { return Popups().GetPopupCount() == 0; })) << "Ctrl+Shift+X";
}

// A dialog of a popup window, About from its Help menu, blocks that window only: meanwhile the
// main window's menus open, and its close button (the window manager's close request) warns
// that a popup window has a dialog open and keeps the program, the popup window and its dialog
// open.
TEST_F(PopupWindowsTest, APopupsDialogBlocksThatWindowOnlyAndTheMainWindowsCloseButtonWarns) {
  BRENVO_REQUIRE_DISPLAY();
  CQVPB_MainFrame* made = StartAndOpenEmptyPopup();
  ASSERT_NE(made, nullptr);
  CQVPB_MainFrame& popup = *made;
  ASSERT_TRUE(WaitUntil([&] { return popup.get_mapped(); }));
  CQV_MainFrame& main_window = *app_->GetMainFrame();
  auto shown_about = [] { return ShownNamed("about-dialog"); };
  bool popup_blocked = false;
  bool menu_opened = false;
  bool warned = false;
  bool about_stayed = false;
  sigc::connection about = CallWhenReady([&] { return shown_about() != nullptr; },
                [&] {
                  // The popup window itself takes no click while its dialog is open.
                  Gtk::MenuItem* item = popup.GetMenuBar()->FindItem(ID_WEB_OPEN);
                  auto* file_menu = item ? dynamic_cast<Gtk::Menu*>(item->get_parent()) : nullptr;
                  auto* file_title =
                      file_menu ? dynamic_cast<Gtk::MenuItem*>(file_menu->get_attach_widget())
                                : nullptr;
                  if (file_title) {
                    PressMenuTitle(*file_title);
                    popup_blocked = !file_menu->get_mapped();
                    gtk_menu_shell_deactivate(GTK_MENU_SHELL(popup.GetMenuBar()->gobj()));
                  }
                  MenuDriver main_menus(*main_window.GetMenuBar());
                  menu_opened = main_menus.OpenTo(ID_APP_EXIT) != nullptr;
                  main_menus.Close();
                  GdkEvent* close = gdk_event_new(GDK_DELETE);
                  close->any.window = GDK_WINDOW(g_object_ref(main_window.get_window()->gobj()));
                  close->any.send_event = TRUE;
                  gdk_event_put(close);
                  gdk_event_free(close);
                  warned = WaitUntil([&] {
                    for (const ShownMessage& message : dialogs_.shown)
                      if (message.text == FormatText(44153, 1)) return true;
                    return false;
                  });
                  EXPECT_TRUE(WaitUntil([&] { return !dialogs_.Answering(); }));
                  Gtk::Dialog* about = shown_about();
                  about_stayed = about != nullptr;
                  if (about) about->response(Gtk::RESPONSE_OK);
                },
                "the About box");
  MenuDriver(*popup.GetMenuBar()).Choose(ID_APP_ABOUT);
  about.disconnect();
  EXPECT_TRUE(popup_blocked) << "the popup window's menu opened over its dialog";
  EXPECT_TRUE(menu_opened) << "the main window's menu did not open";
  EXPECT_TRUE(warned) << "the main window's close button did not warn";
  EXPECT_TRUE(about_stayed);
  EXPECT_FALSE(main_window.IsWindowDestroyed());
  EXPECT_EQ(Popups().GetPopupCount(), 1);
  EXPECT_FALSE(popup.IsBusy());
}

}  // namespace
}  // namespace brenvo_test
