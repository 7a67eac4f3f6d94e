// The command chain from the main frame through the application and the desktop to the next
// link, the update-UI answers by id range, the desktop's key table and full screen.
#include <gdk/gdkkeysyms.h>

#include "app_test_fixture.h"
#include "platform/command_bars.h"
#include "platform/drawing.h"
#include "res/command_ids.h"
#include "support/key_events.h"

namespace brenvo_test {
namespace {

// Stands where the cabinet controller joins the chain and records what reaches it.
class RecordingLink : public CommandTarget {
 public:
  bool OnCommand(unsigned id, int source) override {
    reached.push_back({id, source});
    return true;
  }
  std::vector<std::pair<unsigned, int>> reached;
};

class MainFrameRoutingTest : public AppTest {
 protected:
  void StartWithLink() {
    ASSERT_TRUE(Start());
    app_->m_pDesktop->m_pNextCommandTarget = &link_;
  }
  CQV_MainFrame& Frame() { return *app_->m_pMainFrame; }

  // A key press on the main window as the pre-filter sees it.
  bool PressKey(unsigned keyval, unsigned state) {
    GdkEvent* event = NewKeyEvent(Frame().get_window()->gobj(), GDK_KEY_PRESS, keyval,
                                  static_cast<GdkModifierType>(state));
    const bool taken = app_->PreTranslateMessage(event);
    gdk_event_free(event);
    return taken;
  }

  RecordingLink link_;
};

TEST_F(MainFrameRoutingTest, CommandsStopAtTheFirstLinkThatTakesThem) {
  StartWithLink();
  struct Case {
    const char* what;
    unsigned id;
    int source;
    bool taken;
    bool reaches_next;
  };
  const Case cases[] = {
      {"browser command from a menu", ID_WEB_REFRESH, kCommandFromMenu, true, true},
      {"browser command from a key", ID_WEB_REFRESH, kCommandFromAccelerator, true, true},
      {"control notification", ID_WEB_REFRESH, 2, false, false},
      {"Go from the address combo's notification", ID_GO, 5, false, false},
      {"Go from a menu: the desktop's", ID_GO, kCommandFromMenu, true, false},
      {"bar switch: the frame's", ID_VIEW_STATUS_BAR, kCommandFromMenu, true, false},
      {"text labels: taken, nothing else", ID_VIEW_TOOLBAR_TEXT_LABELS, kCommandFromMenu, true,
       false},
      {"look: the frame's, then passed on", ID_VIEW_LOOK_XP, kCommandFromMenu, true, true},
      {"side-bar page: the desktop's, then passed on", ID_SIDE_BAR_HISTORY, kCommandFromMenu, true,
       true},
      {"address list: the desktop's", ID_ADDRESS_DROP_DOWN, kCommandFromAccelerator, true, false},
      {"recent Library: the application's", ID_RECENT_LIBRARY_FIRST + 3, kCommandFromMenu, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_.reached.clear();
    EXPECT_EQ(Dispatch(c.id, c.source), c.taken);
    ASSERT_EQ(link_.reached.size(), c.reaches_next ? 1u : 0u);
    if (c.reaches_next) {
      EXPECT_EQ(link_.reached[0].first, c.id);
    }
  }
  // What the frame and the desktop did on the way.
  EXPECT_EQ(Frame().m_nVisualStyle, 0);
  EXPECT_EQ(VisualManager::Current().style(), VisualManager::Style::kXP);
  EXPECT_FALSE(Frame().IsControlBarVisible(kStatusBarId));
  EXPECT_TRUE(Frame().IsControlBarVisible(kSideBarId));
  EXPECT_EQ(app_->m_pDesktop->m_nCurrentSideBarPage, 2);
}

TEST_F(MainFrameRoutingTest, UpdateUiReachesTheOwnerOfEachRange) {
  StartWithLink();
  Dispatch(ID_SIDE_BAR_FAVORITES, kCommandFromMenu);
  Frame().ShowControlBar(kAddressBarId, false);
  struct Case {
    unsigned id;
    bool enabled;
    int check;  // -1: left alone
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.id);
    CCmdUI ui(c.id);
    ui.SetItemState(CCmdUI::Item::kMenuItem, true, true, false);
    UpdateCommandUI(ui);
    EXPECT_EQ(ui.enabled(), c.enabled);
    if (c.check >= 0) {
      EXPECT_TRUE(ui.check_changed());
      EXPECT_EQ(ui.check(), c.check);
    } else {
      EXPECT_FALSE(ui.check_changed());
    }
  };
  const Case normal[] = {
      {ID_VIEW_LOOK_XP, true, 0},
      {ID_VIEW_LOOK_OFFICE2003, true, 1},
      {ID_ADDRESS_LABEL, false, 0},
      {ID_APP_ABOUT, true, 0},
      {ID_VIEW_STATUS_BAR, true, 1},
      {ID_VIEW_ADDRESS_BAR, true, 0},
      {ID_VIEW_WEB_TOOLBAR, true, 1},
      {ID_VIEW_SIDE_BAR, true, 1},
      {ID_VIEW_TOOLBAR_TEXT_LABELS, true, 0},
      {ID_SIDE_BAR_DESKTOP_MANAGER, true, 0},
      {ID_SIDE_BAR_FAVORITES, true, 1},
      {ID_HISTORY_ENTRY_FIRST + 7, true, 0},
      {ID_LIBRARY_CLOSE, false, -1},
      {ID_APP_EXIT, true, -1},
      {ID_WEB_BACK, true, -1},
  };
  for (const Case& c : normal) check(c);

  // While the bar settings are open, the program's own commands stand still.
  Frame().m_bCustomizing = true;
  const Case customizing[] = {
      {ID_APP_ABOUT, false, 0},          {ID_VIEW_STATUS_BAR, false, 1}, {ID_APP_EXIT, false, -1},
      {ID_LIBRARY_OPEN, false, -1},      {ID_WEB_ZOOM_IN, false, -1},    {ID_VIEW_LOOK_XP, true, 0},
      {ID_HISTORY_ENTRY_FIRST, true, 0},
  };
  for (const Case& c : customizing) check(c);
  // And no run-time menu is filled meanwhile.
  Gtk::Menu menu;
  EXPECT_FALSE(Frame().OnShowPopupMenu(&menu, ID_RECENT_LIBRARIES_PLACEHOLDER));
  Frame().m_bCustomizing = false;
  EXPECT_TRUE(Frame().OnShowPopupMenu(&menu, ID_RECENT_LIBRARIES_PLACEHOLDER));
}

TEST_F(MainFrameRoutingTest, DesktopKeysSendTheirCommandsAsKeys) {
  StartWithLink();
  struct Case {
    const char* what;
    unsigned keyval;
    unsigned state;
    bool taken;
    unsigned reaches;  // the id that reaches the next link, 0 none
  };
  const Case cases[] = {
      {"Ctrl+N", GDK_KEY_n, GDK_CONTROL_MASK, true, ID_NEW_TAB_BLANK},
      {"Ctrl+W", GDK_KEY_w, GDK_CONTROL_MASK, true, ID_TAB_CLOSE},
      {"Ctrl+S", GDK_KEY_s, GDK_CONTROL_MASK, true, ID_WEB_SAVE_AS},
      {"Ctrl+Shift+D", GDK_KEY_D, GDK_CONTROL_MASK | GDK_SHIFT_MASK, true, ID_TOGGLE_DRAWER_TABS},
      {"Ctrl+keypad +", GDK_KEY_KP_Add, GDK_CONTROL_MASK, true, ID_WEB_ZOOM_IN},
      {"Ctrl+Shift+S is the side bar", GDK_KEY_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK, true, 0},
      {"Ctrl+Alt+N is not in the table", GDK_KEY_n, GDK_CONTROL_MASK | GDK_MOD1_MASK, false, 0},
      {"N alone", GDK_KEY_n, 0, false, 0},
      {"Shift+Ctrl+N is not Ctrl+N", GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link_.reached.clear();
    EXPECT_EQ(PressKey(c.keyval, c.state), c.taken);
    if (c.reaches) {
      ASSERT_EQ(link_.reached.size(), 1u);
      EXPECT_EQ(link_.reached[0], std::make_pair(c.reaches, kCommandFromAccelerator));
    } else {
      EXPECT_TRUE(link_.reached.empty());
    }
  }
  EXPECT_TRUE(Frame().IsControlBarVisible(kSideBarId));

  // While a menu is open the keys are the menu's.
  {
    Gtk::Menu menu;
    gtk_grab_add(GTK_WIDGET(menu.gobj()));
    link_.reached.clear();
    EXPECT_FALSE(PressKey(GDK_KEY_n, GDK_CONTROL_MASK));
    EXPECT_FALSE(PressKey(GDK_KEY_F11, 0));
    EXPECT_TRUE(link_.reached.empty());
    gtk_grab_remove(GTK_WIDGET(menu.gobj()));
  }
  EXPECT_EQ(app_->m_pDesktop->m_nFullScreen, 0);

  // F4 with Ctrl held is still the address list, and it never reaches the accelerators.
  EXPECT_TRUE(PressKey(GDK_KEY_F4, GDK_CONTROL_MASK));
  // F11 switches full screen.
  EXPECT_TRUE(PressKey(GDK_KEY_F11, 0));
  EXPECT_EQ(app_->m_pDesktop->m_nFullScreen, 1);
}

TEST_F(MainFrameRoutingTest, FullScreenHidesTheBarsAndBringsThemBack) {
  StartWithLink();
  CQVO_Desktop& desktop = *app_->m_pDesktop;
  Frame().ShowControlBar(kAddressBarId, false);
  desktop.ToggleFullScreen();
  EXPECT_EQ(Frame().IsFullScreen(), 1);
  EXPECT_FALSE(Frame().HasCaption());
  for (unsigned bar : {kMenuBarId, kWebToolbarId, kStatusBarId, kSideBarId}) {
    EXPECT_FALSE(Frame().IsControlBarVisible(bar)) << bar;
  }
  // What the user shows in full screen is kept for the next time.
  Frame().ShowControlBar(kStatusBarId, true);
  desktop.ToggleFullScreen();
  EXPECT_TRUE(Frame().HasCaption());
  EXPECT_TRUE(Frame().IsControlBarVisible(kMenuBarId));
  EXPECT_TRUE(Frame().IsControlBarVisible(kWebToolbarId));
  EXPECT_FALSE(Frame().IsControlBarVisible(kAddressBarId));
  desktop.ToggleFullScreen();
  EXPECT_FALSE(Frame().IsControlBarVisible(kMenuBarId));
  EXPECT_TRUE(Frame().IsControlBarVisible(kStatusBarId));
  // Closing leaves full screen first.
  app_->m_pMainFrame->SendSysCommand(SC_CLOSE);
  EXPECT_EQ(desktop.m_nFullScreen, 0);
  EXPECT_TRUE(Frame().HasCaption());
}

TEST_F(MainFrameRoutingTest, MenuPromptsUseTheStatusBarsFullWidth) {
  StartWithLink();
  CXBCGPStatusBar& bar = Frame().GetStatusBar();
  Frame().OnSetMessageString(ID_LIBRARY_OPEN, nullptr);
  EXPECT_TRUE(bar.IsFullWidthMode());
  EXPECT_EQ(bar.GetFullWidthText(), LoadCommandField(ID_LIBRARY_OPEN, CommandField::kPrompt));
  EXPECT_EQ(Frame().OnSetMessageString(0, nullptr), ID_LIBRARY_OPEN);
  EXPECT_TRUE(bar.IsFullWidthMode());
  EXPECT_EQ(Frame().OnSetMessageString(kIdleMessageId, nullptr), ID_LIBRARY_OPEN);
  EXPECT_FALSE(bar.IsFullWidthMode());
}

}  // namespace
}  // namespace brenvo_test
