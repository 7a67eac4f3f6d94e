// The command chain from the main frame through the application, the desktop and the cabinet
// controller to the current view, the update-UI answers by id range, the desktop's key table and
// full screen.
#include <gdk/gdkkeysyms.h>

#include "app_test_fixture.h"
#include "cabinet/cabinet_controller.h"
#include "platform/command_bars.h"
#include "platform/drawing.h"
#include "res/command_ids.h"
#include "support/key_events.h"

namespace brenvo_test {
namespace {

class MainFrameRoutingTest : public AppTest {
 protected:
  // Starts on a Library whose one Section shows a blank page in its view.
  void StartShowingASection() {
    ASSERT_TRUE(Start({WriteLibrary("Routing.bvl")}));
    CQV_CabinetController& controller = *app_->m_pDesktop->GetCabinetController();
    ASSERT_TRUE(WaitUntil([&] {
      CQV_SectionPages* section = controller.CurrentSectionPages();
      return section && section->CurrentView();
    }));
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
};

TEST_F(MainFrameRoutingTest, CommandsStopAtTheFirstLinkThatTakesThem) {
  StartShowingASection();
  // The desktop passes what it does not take to the cabinet controller, which the program
  // linked when it made them; the controller passes it to the current view.
  CQVO_Desktop& desktop = *app_->m_pDesktop;
  EXPECT_EQ(desktop.GetNextCommandTarget(),
            static_cast<CommandTarget*>(desktop.GetCabinetController()));
  struct Case {
    const char* what;
    unsigned id;
    int source;
    bool taken;
  };
  // The view swallows File Open, so it is taken exactly when it reaches the end of the chain.
  const Case cases[] = {
      {"the view's command from a menu", ID_FILE_OPEN, kCommandFromMenu, true},
      {"the view's command from a key", ID_FILE_OPEN, kCommandFromAccelerator, true},
      {"control notification", ID_FILE_OPEN, 2, false},
      {"Go from the address combo's notification", ID_GO, 5, false},
      {"Go from a menu: the desktop's", ID_GO, kCommandFromMenu, true},
      {"bar switch: the frame's", ID_VIEW_STATUS_BAR, kCommandFromMenu, true},
      {"text labels: taken, nothing else", ID_VIEW_TOOLBAR_TEXT_LABELS, kCommandFromMenu, true},
      {"address list: the desktop's", ID_ADDRESS_DROP_DOWN, kCommandFromAccelerator, true},
      {"recent Library: the application's", ID_RECENT_LIBRARY_FIRST + 3, kCommandFromMenu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Dispatch(c.id, c.source), c.taken);
  }
  // Links that act on a command and pass it on.
  Dispatch(ID_VIEW_LOOK_XP, kCommandFromMenu);
  Dispatch(ID_SIDE_BAR_HISTORY, kCommandFromMenu);
  EXPECT_EQ(Frame().m_nVisualStyle, 0);
  EXPECT_EQ(VisualManager::Current().style(), VisualManager::Style::kXP);
  EXPECT_FALSE(Frame().IsControlBarVisible(kStatusBarId));
  EXPECT_TRUE(Frame().IsControlBarVisible(kSideBarId));
  EXPECT_EQ(desktop.GetCurrentSideBarPage(), 2);
}

TEST_F(MainFrameRoutingTest, UpdateUiReachesTheOwnerOfEachRange) {
  ASSERT_TRUE(Start());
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
      // About is always offered; Back is greyed on a page without history.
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
      {ID_APP_EXIT, true, 0},
      {ID_WEB_BACK, false, -1},
  };
  for (const Case& c : normal) check(c);

  // While the bar settings are open, the program's own commands stand still.
  Frame().m_bCustomizing = true;
  const Case customizing[] = {
      {ID_APP_ABOUT, false, 0},          {ID_VIEW_STATUS_BAR, false, 1}, {ID_APP_EXIT, false, 0},
      {ID_LIBRARY_OPEN, false, 0},       {ID_WEB_ZOOM_IN, false, -1},    {ID_VIEW_LOOK_XP, true, 0},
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
  ASSERT_TRUE(Start());
  struct Case {
    const char* what;
    unsigned keyval;
    unsigned state;
    unsigned command;  // 0: not a key of the table
  };
  // A key of the table is taken exactly when its command is offered (a handler takes it); the
  // others go on to the page.
  const Case cases[] = {
      {"Ctrl+N", GDK_KEY_n, GDK_CONTROL_MASK, ID_NEW_TAB_BLANK},
      {"Ctrl+W", GDK_KEY_w, GDK_CONTROL_MASK, ID_TAB_CLOSE},
      {"Ctrl+S", GDK_KEY_s, GDK_CONTROL_MASK, ID_WEB_SAVE_AS},
      {"Ctrl+Shift+D", GDK_KEY_D, GDK_CONTROL_MASK | GDK_SHIFT_MASK, ID_TOGGLE_DRAWER_TABS},
      {"Ctrl+keypad +", GDK_KEY_KP_Add, GDK_CONTROL_MASK, ID_WEB_ZOOM_IN},
      {"Ctrl+Shift+T", GDK_KEY_T, GDK_CONTROL_MASK | GDK_SHIFT_MASK, ID_VIEW_WEB_TOOLBAR},
      {"Ctrl+Shift+T again", GDK_KEY_T, GDK_CONTROL_MASK | GDK_SHIFT_MASK, ID_VIEW_WEB_TOOLBAR},
      {"Ctrl+Alt+N is not in the table", GDK_KEY_n, GDK_CONTROL_MASK | GDK_MOD1_MASK, 0},
      {"N alone", GDK_KEY_n, 0, 0},
      {"Shift+Ctrl+N is not Ctrl+N", GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool offered = c.command != 0 && IsCommandEnabled(c.command);
    EXPECT_EQ(PressKey(c.keyval, c.state), offered);
  }
  // The commands go down the chain as keys: the frame's bar switches act on them, and the
  // application, which takes commands from menus and keys only, opens its Library dialog.
  EXPECT_TRUE(PressKey(GDK_KEY_S, GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_TRUE(Frame().IsControlBarVisible(kSideBarId));
  EXPECT_TRUE(PressKey(GDK_KEY_a, GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_FALSE(Frame().IsControlBarVisible(kAddressBarId));
  EXPECT_TRUE(PressKey(GDK_KEY_l, GDK_CONTROL_MASK));
  EXPECT_EQ(dialogs_.choose_calls, 1);

  // While a menu is open the keys are the menu's.
  {
    Gtk::Menu menu;
    gtk_grab_add(GTK_WIDGET(menu.gobj()));
    EXPECT_FALSE(PressKey(GDK_KEY_n, GDK_CONTROL_MASK));
    EXPECT_FALSE(PressKey(GDK_KEY_l, GDK_CONTROL_MASK));
    EXPECT_FALSE(PressKey(GDK_KEY_F11, 0));
    gtk_grab_remove(GTK_WIDGET(menu.gobj()));
  }
  EXPECT_EQ(dialogs_.choose_calls, 1);
  EXPECT_EQ(app_->m_pDesktop->IsFullScreen(), 0);

  // F4 with Ctrl held is still the address list, and it never reaches the accelerators.
  EXPECT_TRUE(PressKey(GDK_KEY_F4, GDK_CONTROL_MASK));
  // F11 switches full screen.
  EXPECT_TRUE(PressKey(GDK_KEY_F11, 0));
  EXPECT_EQ(app_->m_pDesktop->IsFullScreen(), 1);
}

TEST_F(MainFrameRoutingTest, FullScreenHidesTheBarsAndBringsThemBack) {
  ASSERT_TRUE(Start());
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
  EXPECT_EQ(desktop.IsFullScreen(), 0);
  EXPECT_TRUE(Frame().HasCaption());
}

TEST_F(MainFrameRoutingTest, MenuPromptsUseTheStatusBarsFullWidth) {
  ASSERT_TRUE(Start());
  CXBCGPStatusBar& bar = Frame().GetStatusBar();
  Frame().OnSetMessageString(ID_LIBRARY_OPEN, nullptr);
  EXPECT_TRUE(bar.IsFullWidthMode());
  EXPECT_EQ(bar.GetFullWidthText(), LoadCommandField(ID_LIBRARY_OPEN, CommandField::kPrompt));
  // An item without a command takes the prompt away.
  EXPECT_EQ(Frame().OnSetMessageString(0, nullptr), ID_LIBRARY_OPEN);
  EXPECT_TRUE(bar.IsFullWidthMode());
  EXPECT_EQ(bar.GetFullWidthText(), "");
  EXPECT_EQ(Frame().OnSetMessageString(kIdleMessageId, nullptr), ID_LIBRARY_OPEN);
  EXPECT_FALSE(bar.IsFullWidthMode());
}

}  // namespace
}  // namespace brenvo_test
