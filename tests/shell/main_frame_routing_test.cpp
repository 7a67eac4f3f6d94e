// The command chain from the main frame through the application, the desktop and the cabinet
// controller to the current view, the update-UI answers by id range, the desktop's key table and
// full screen.
#include <gdk/gdkkeysyms.h>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/filechooserdialog.h>

#include <functional>
#include <map>
#include <ostream>

#include "browser/open_url_dialog.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/tab_bar.h"
#include "main_road_fixture.h"
#include "platform/command_bars.h"
#include "platform/drawing.h"
#include "res/command_ids.h"
#include "support/key_events.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

class MainFrameRoutingTest : public MainRoadTest {
 protected:
  // Starts on a Library whose one Section shows a blank page in its view.
  void StartShowingASection() {
    ASSERT_TRUE(Start({WriteLibrary("Routing.bvl")}));
    CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
    ASSERT_TRUE(WaitUntil([&] {
      CQV_SectionPages* section = controller.CurrentSectionPages();
      return section && section->CurrentView();
    }));
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }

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
  CQVO_Desktop& desktop = *app_->GetDesktop();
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

// What the desktop's keys change, as the user sees it.
struct KeyEffects {
  bool address_bar, web_toolbar, side_bar, drawer_row, section_row, page_tab_bar;
  int page_tabs, zoom, library_choosers, open_dialogs, save_choosers;
  bool operator==(const KeyEffects&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyEffects& e) {
  return out << "bars: address " << e.address_bar << ", web " << e.web_toolbar << ", side "
             << e.side_bar << "; rows: Drawer " << e.drawer_row << ", Section " << e.section_row
             << ", Page-Tabs " << e.page_tab_bar << "; " << e.page_tabs << " Page-Tabs, zoom "
             << e.zoom << "; dialogs: Library " << e.library_choosers << ", Open "
             << e.open_dialogs << ", Save " << e.save_choosers;
}

// Cancels the Open dialog and the Save Web Page chooser whenever one is up, counting them, and
// answers Yes to the question before a Page-Tab closes.
class DialogCanceller {
 public:
  DialogCanceller() {
    timer_ = Glib::signal_timeout().connect(
        [this] {
          if (auto* open = ShownWindow<CQV_OpenURLDlg>("Open"); open && open->get_mapped()) {
            ++open_dialogs;
            open->response(Gtk::RESPONSE_CANCEL);
          }
          auto* save = ShownWindow<Gtk::FileChooserDialog>("Save Web Page");
          if (save && save->get_mapped() && FolderListed(*save)) {
            ++save_choosers;
            save->response(Gtk::RESPONSE_CANCEL);
          }
          for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            if (window->get_name() != "warning-dialog" || !window->get_mapped()) continue;
            if (auto* yes = dynamic_cast<Gtk::Button*>(FindNamed(*window, "yes"))) yes->clicked();
          }
          return true;
        },
        20);
  }
  ~DialogCanceller() { timer_.disconnect(); }
  int open_dialogs = 0;
  int save_choosers = 0;

 private:
  sigc::connection timer_;
};

TEST_F(MainFrameRoutingTest, DesktopKeysSendTheirCommandsAsKeys) {
  ASSERT_TRUE(Start({WriteLibrary("Keys.bvl", RoadLibraryXml(server_, 1, 1, 1))}));
  ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  const std::string url = server_.Url(RoadPath(0, 0, 0));
  auto view = [&]() -> CQV_WEBView* {
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    return pages ? pages->CurrentView() : nullptr;
  };
  ASSERT_TRUE(WaitUntil([&] {
    CQV_WEBView* v = view();
    return v && v->browser() && v->browser()->LocationURL() == url && !v->browser()->IsLoading();
  }));
  DialogCanceller dialogs;
  auto effects = [&] {
    CCtrlTab2DSettings rows;
    Tabs().GetSettings(rows);
    CQV_SectionPages* pages = Controller().CurrentSectionPages();
    CQV_WEBView* v = view();
    return KeyEffects{Frame().IsControlBarVisible(kAddressBarId),
                      Frame().IsControlBarVisible(kWebToolbarId),
                      Frame().IsControlBarVisible(kSideBarId),
                      rows.bDrawerVisible != 0,
                      rows.bSectionVisible != 0,
                      Controller().Bar() && Controller().Bar()->IsVisible(),
                      pages ? pages->PageTabCount() : -1,
                      v ? (v->GetZoom() > 0 ? v->GetZoom() : 100) : -1,
                      dialogs_.choose_calls,
                      dialogs.open_dialogs,
                      dialogs.save_choosers};
  };
  // What each command of the table does.
  const std::map<unsigned, std::function<void(KeyEffects&)>> command_effects = {
      {32832, [](KeyEffects& e) { e.address_bar = !e.address_bar; }},
      {34586, [](KeyEffects& e) { e.drawer_row = !e.drawer_row; }},
      {34587, [](KeyEffects& e) { e.section_row = !e.section_row; }},
      {34588, [](KeyEffects& e) { e.section_row = e.drawer_row = !e.drawer_row; }},
      {32804, [](KeyEffects& e) { ++e.library_choosers; }},
      {34647, [](KeyEffects& e) { ++e.page_tabs; }},
      {34747, [](KeyEffects& e) { ++e.open_dialogs; }},
      {34646, [](KeyEffects& e) { e.page_tab_bar = !e.page_tab_bar; }},
      {32841, [](KeyEffects& e) { e.side_bar = !e.side_bar; }},
      {34722, [](KeyEffects& e) { ++e.save_choosers; }},
      {32838, [](KeyEffects& e) { e.web_toolbar = !e.web_toolbar; }},
      {34654, [](KeyEffects& e) { --e.page_tabs; }},
      {34753, [](KeyEffects& e) { e.zoom = 100; }},
      {34756, [](KeyEffects& e) { e.zoom += 10; }},
      {34757, [](KeyEffects& e) { e.zoom -= 10; }},
  };
  struct Row {
    const char* key;
    guint keyval;
    GdkModifierType state;
    unsigned command;
  };
  const auto ctrl = GDK_CONTROL_MASK;
  const auto ctrl_shift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  // The desktop's key table. Zoom in comes before 100 % here, so that 100 % changes the zoom;
  // Ctrl+N comes before Ctrl+W, which closes the Page-Tab it opened.
  const Row table[] = {
      {"Ctrl+Shift+A", GDK_KEY_A, ctrl_shift, 32832},
      {"Ctrl+Shift+D", GDK_KEY_D, ctrl_shift, 34586},
      {"Ctrl+Shift+F", GDK_KEY_F, ctrl_shift, 34587},
      {"Ctrl+Shift+H", GDK_KEY_H, ctrl_shift, 34588},
      {"Ctrl+L", GDK_KEY_l, ctrl, 32804},
      {"Ctrl+N", GDK_KEY_n, ctrl, 34647},
      {"Ctrl+O", GDK_KEY_o, ctrl, 34747},
      {"Ctrl+Shift+P", GDK_KEY_P, ctrl_shift, 34646},
      {"Ctrl+Shift+S", GDK_KEY_S, ctrl_shift, 32841},
      {"Ctrl+S", GDK_KEY_s, ctrl, 34722},
      {"Ctrl+Shift+T", GDK_KEY_T, ctrl_shift, 32838},
      {"Ctrl+W", GDK_KEY_w, ctrl, 34654},
      {"Ctrl+keypad +", GDK_KEY_KP_Add, ctrl, 34756},
      {"Ctrl+keypad *", GDK_KEY_KP_Multiply, ctrl, 34753},
      {"Ctrl+keypad -", GDK_KEY_KP_Subtract, ctrl, 34757},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.key);
    if (row.command == 34654) {
      // Close Page-Tab acts on the current Page-Tab, and the first one never closes.
      ASSERT_GE(Controller().CurrentSectionPages()->PageTabCount(), 2);
      Controller().CurrentSectionPages()->SelectPageTab(1);
    }
    KeyEffects expected = effects();
    command_effects.at(row.command)(expected);
    PutKeyPress(Frame().get_window()->gobj(), row.keyval, row.state);
    EXPECT_TRUE(WaitUntil([&] { return effects() == expected; }))
        << "expected " << expected << "\nbut have " << effects();
    // Nothing else follows a moment later.
    DrainEvents();
    EXPECT_EQ(effects(), expected);
  }
  // Pressed again, a switch goes back.
  KeyEffects expected = effects();
  expected.web_toolbar = !expected.web_toolbar;
  PutKeyPress(Frame().get_window()->gobj(), GDK_KEY_T, ctrl_shift);
  EXPECT_TRUE(WaitUntil([&] { return effects() == expected; })) << effects();
}

// The keys that the desktop leaves to the page: keys outside the table, a key whose command is
// not offered, and every key while a menu is open.
TEST_F(MainFrameRoutingTest, OtherKeysGoOnToThePage) {
  ASSERT_TRUE(Start());
  struct Case {
    const char* what;
    unsigned keyval;
    unsigned state;
  };
  const Case cases[] = {
      {"Ctrl+Alt+N is not in the table", GDK_KEY_n, GDK_CONTROL_MASK | GDK_MOD1_MASK},
      {"N alone", GDK_KEY_n, 0},
      {"Shift+Ctrl+N is not Ctrl+N", GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"Ctrl+N without a Section to open a Page-Tab in", GDK_KEY_n, GDK_CONTROL_MASK},
      {"Ctrl+keypad + without a page to zoom", GDK_KEY_KP_Add, GDK_CONTROL_MASK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(PressKey(c.keyval, c.state));
  }
  // A key whose command is offered is taken.
  EXPECT_TRUE(PressKey(GDK_KEY_l, GDK_CONTROL_MASK));
  EXPECT_EQ(dialogs_.choose_calls, 1);

  // While a menu is open the keys are the menu's.
  {
    Gtk::Menu menu;
    // A menu takes its grab once it is on the screen, with its window made.
    gtk_widget_realize(GTK_WIDGET(menu.gobj()));
    gtk_grab_add(GTK_WIDGET(menu.gobj()));
    EXPECT_FALSE(PressKey(GDK_KEY_n, GDK_CONTROL_MASK));
    EXPECT_FALSE(PressKey(GDK_KEY_l, GDK_CONTROL_MASK));
    EXPECT_FALSE(PressKey(GDK_KEY_F11, 0));
    gtk_grab_remove(GTK_WIDGET(menu.gobj()));
  }
  EXPECT_EQ(dialogs_.choose_calls, 1);
  EXPECT_EQ(app_->GetDesktop()->IsFullScreen(), 0);

  // F4 with Ctrl held is still the address list, and it never reaches the accelerators.
  EXPECT_TRUE(PressKey(GDK_KEY_F4, GDK_CONTROL_MASK));
  // F11 switches full screen.
  EXPECT_TRUE(PressKey(GDK_KEY_F11, 0));
  EXPECT_EQ(app_->GetDesktop()->IsFullScreen(), 1);
}

TEST_F(MainFrameRoutingTest, FullScreenHidesTheBarsAndBringsThemBack) {
  ASSERT_TRUE(Start());
  CQVO_Desktop& desktop = *app_->GetDesktop();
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
  app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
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
