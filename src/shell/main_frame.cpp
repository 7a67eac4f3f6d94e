#include "shell/main_frame.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/settings.h>

#include <algorithm>

#include "platform/dialogs.h"
#include "platform/drawing.h"
#include "platform/icons.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "platform/toolbar_drag.h"
#include "res/command_ids.h"
#include "res/menus.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "shell/app.h"
#include "shell/command_manager.h"
#include "shell/customize_sheet.h"
#include "shell/desktop.h"

namespace {

// Where the frame keeps the visibility of its bars between runs. Writing it also marks every
// later start as not the first one.
constexpr const char* kBarStateKey = "Software\\Corvanta\\Brenvo\\Settings\\Brenvo-CBars";
// The value under the bar state's key that keeps the toolbars' buttons and the user toolbars.
constexpr const char* kToolbarLayoutValue = "Toolbars";
// Where the frame keeps its place between runs.
constexpr const char* kPlacementKey = "Software\\Corvanta\\Brenvo\\Settings\\Brenvo-Window";
// A stored size outside these bounds is damage, and the window keeps its default size.
constexpr int kMinPlacedSize = 200;
constexpr int kMaxPlacedSize = 32767;

unsigned BarOfCommand(unsigned id) {
  switch (id) {
    case ID_VIEW_STATUS_BAR:
      return kStatusBarId;
    case ID_VIEW_ADDRESS_BAR:
      return kAddressBarId;
    case ID_VIEW_WEB_TOOLBAR:
      return kWebToolbarId;
    case ID_VIEW_SIDE_BAR:
      return kSideBarId;
    default:
      return 0;
  }
}

bool IsCustomizeDisabledId(unsigned id) {
  if (id == ID_APP_EXIT || id == ID_LIBRARY_CLOSE || id == ID_LIBRARY_OPEN) return true;
  if (id >= ID_WEB_BACK && id <= ID_WEB_SEARCH) return true;
  if (id >= ID_WEB_PRINT && id <= ID_WEB_SELECT_ALL) return true;
  if (id >= ID_UNNAMED_34737 && id <= ID_WEB_SEND_LINK) return true;
  if (id == ID_WEB_OPEN || id == ID_WEB_NAVIGATION_RECORDING_B) return true;
  return id >= ID_WEB_ZOOM_25 && id <= ID_WEB_ZOOM_BUTTON;
}

// The usable areas of the screens of the default display, the primary screen first.
std::vector<GdkRectangle> ScreenWorkareas() {
  std::vector<GdkRectangle> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return areas;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0) continue;
    if (monitor == primary) {
      areas.insert(areas.begin(), area);
    } else {
      areas.push_back(area);
    }
  }
  return areas;
}

}  // namespace

FramePlacement KeepOnScreen(FramePlacement placement, const std::vector<GdkRectangle>& workareas) {
  if (workareas.empty()) return placement;
  const GdkRectangle window{placement.x, placement.y, placement.width, placement.height};
  std::size_t best = 0;
  long long best_overlap = 0;
  for (std::size_t i = 0; i < workareas.size(); ++i) {
    GdkRectangle overlap;
    if (!gdk_rectangle_intersect(&window, &workareas[i], &overlap)) continue;
    const long long area = static_cast<long long>(overlap.width) * overlap.height;
    if (area > best_overlap) {
      best_overlap = area;
      best = i;
    }
  }
  const GdkRectangle& screen = workareas[best];
  placement.width = std::min(placement.width, screen.width);
  placement.height = std::min(placement.height, screen.height);
  placement.x = std::clamp(placement.x, screen.x, screen.x + screen.width - placement.width);
  placement.y = std::clamp(placement.y, screen.y, screen.y + screen.height - placement.height);
  return placement;
}

CWnd_DesktopChildFrame::CWnd_DesktopChildFrame() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("Desktop Child Frame");
}

void CWnd_DesktopChildFrame::SetHostedWindow(Gtk::Widget* window) {
  if (hosted_ == window) return;
  if (hosted_ && hosted_->get_parent() == this) remove(*hosted_);
  hosted_ = window;
  if (!window) return;
  if (Gtk::Container* parent = window->get_parent(); parent && parent != this) {
    // Re-parenting keeps the window alive across the move.
    g_object_ref(window->gobj());
    parent->remove(*window);
    pack_start(*window, Gtk::PACK_EXPAND_WIDGET);
    g_object_unref(window->gobj());
  } else if (!window->get_parent()) {
    pack_start(*window, Gtk::PACK_EXPAND_WIDGET);
  }
  window->show();
}

CQV_MainFrame::CQV_MainFrame(CQV_App* app)
    : m_pApp(app),
      m_webToolbarBar(m_toolbarLayout, ID_VIEW_CUSTOMIZE, [this] { ToolbarLayoutChanged(); }) {}

CQV_MainFrame::~CQV_MainFrame() {
  for (sigc::connection& connection : m_themeWatch) connection.disconnect();
  if (CommandChainHead() == this) SetCommandChainHead(nullptr);
}

bool CQV_MainFrame::LoadFrame() {
  std::string title;
  ExtractSubString(title, LoadString(IDR_MAINFRAME), 0);
  set_title(title);
  set_default_size(1024, 720);
  set_icon(LoadNamedIcon("web-browser", 48));
  // The colours follow a change of theme only. The window's style is updated far more often (when
  // it is first shown and each time it gains or loses the focus), and resetting the colours then
  // would lose the user's Drawer-row colour and move the Section colours on.
  if (Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default()) {
    auto changed = [this] {
      if (m_pApp) m_pApp->OnSysColorChange();
    };
    m_themeWatch.push_back(settings->property_gtk_theme_name().signal_changed().connect(changed));
    m_themeWatch.push_back(
        settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(changed));
  }
  // The program starts in the modern look; the View menu switches between the two.
  VisualManager::Current().SetStyle(VisualManager::Style::kOffice2003);

  CommandMenuHooks hooks;
  hooks.fill = [this](Gtk::Menu& menu, unsigned placeholder) {
    return OnShowPopupMenu(&menu, placeholder);
  };
  hooks.prompt = [this](unsigned id) { OnSetMessageString(id, nullptr); };
  m_pMenuBar =
      std::make_unique<CCommandMenuBar>(MainMenuEntries(), MainWindowKeys(), std::move(hooks));
  SetMenuBar(*m_pMenuBar, kMenuBarId);

  // The web toolbar's buttons are the command manager's to set; the address bar holds its label
  // and the address combo from the start, so the desktop finds the combo when it starts.
  GetWebToolbar().set_name(LoadString(IDS_STANDARD_TOOLBAR));
  GetWebToolbar().set_toolbar_style(Gtk::TOOLBAR_BOTH_HORIZ);
  m_webToolbarBar.show();
  AddToolBar(m_webToolbarBar, kWebToolbarId);
  m_wndAddressBar.set_name(LoadString(IDS_ADDRESS_BAR));
  AddToolBar(m_wndAddressBar, kAddressBarId);
  for (Gtk::Toolbar* bar : {&GetWebToolbar(), static_cast<Gtk::Toolbar*>(&m_wndAddressBar)}) {
    bar->show();
    ConnectToolbarMenu(*bar);
  }
  // The user toolbars stand below the address bar, each with the shown state the bar state
  // gives it below.
  LoadToolbarLayout();

  if (!m_wndStatusBar.SetIndicators(
          {std::begin(kMainFrameIndicators), std::end(kMainFrameIndicators)})) {
    return false;
  }
  SetStatusBar(m_wndStatusBar, kStatusBarId);
  m_wndStatusBar.show();

  // The side bar starts hidden, with its Desktop Manager page; the other pages are the
  // desktop's to add.
  m_wndSideBar.set_name(LoadString(IDS_TASKS_SIDE_BAR));
  SetSidePane(m_wndSideBar, kSideBarId, 200);

  m_pChildFrame = std::make_unique<CWnd_DesktopChildFrame>();
  SetClient(*m_pChildFrame);

  m_accelerators = BuildAcceleratorGroup(MainAcceleratorEntries());
  add_accel_group(m_accelerators);

  LoadBarState(kBarStateKey);
  RestorePlacement();
  SetCommandChainHead(this);
  return true;
}

bool CQV_MainFrame::SavePlacement() const {
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, kPlacementKey) != ERROR_SUCCESS) return false;
  // In full screen the window is maximised for the purpose; the state kept is the one it had
  // before, and it goes back to it when full screen ends.
  bool ok = key.SetDword("Maximized", m_bWasMaximized ? 1 : 0) == ERROR_SUCCESS;
  // A window that never had a place of its own (one that was maximised from the start) leaves
  // the place stored before as it was.
  if (!m_bPlacementKnown) return ok;
  const std::pair<const char*, int> values[] = {{"Left", m_normalPlacement.x},
                                                {"Top", m_normalPlacement.y},
                                                {"Width", m_normalPlacement.width},
                                                {"Height", m_normalPlacement.height}};
  for (const auto& [name, value] : values) {
    ok = key.SetDword(name, static_cast<std::uint32_t>(value)) == ERROR_SUCCESS && ok;
  }
  return ok;
}

std::optional<FramePlacement> ReadStoredPlacement(const RegKey& key, bool* maximized) {
  auto read = [&key](const char* name, int* value) {
    std::uint32_t type = 0;
    std::string data;
    if (key.QueryValue(name, &type, &data) != ERROR_SUCCESS || type != REG_DWORD ||
        data.size() != 4) {
      return false;
    }
    std::uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | static_cast<unsigned char>(data[i]);
    *value = static_cast<std::int32_t>(raw);
    return true;
  };
  int maximized_value = 0;
  *maximized = read("Maximized", &maximized_value) && maximized_value == 1;
  FramePlacement placement;
  const bool sized = read("Left", &placement.x) && read("Top", &placement.y) &&
                     read("Width", &placement.width) && read("Height", &placement.height) &&
                     placement.width >= kMinPlacedSize && placement.width <= kMaxPlacedSize &&
                     placement.height >= kMinPlacedSize && placement.height <= kMaxPlacedSize;
  if (!sized) return std::nullopt;
  return placement;
}

void CQV_MainFrame::RestorePlacement() {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kPlacementKey) != ERROR_SUCCESS) return;
  bool maximized = false;
  if (std::optional<FramePlacement> stored = ReadStoredPlacement(key, &maximized)) {
    // A screen may have gone, or become smaller, since the place was kept.
    const FramePlacement placement = KeepOnScreen(*stored, ScreenWorkareas());
    set_default_size(placement.width, placement.height);
    move(placement.x, placement.y);
    m_normalPlacement = placement;
    m_bPlacementKnown = true;
  }
  if (maximized) {
    m_bWasMaximized = 1;
    maximize();
  }
}

bool CQV_MainFrame::on_configure_event(GdkEventConfigure* event) {
  const bool handled = CFrameWnd::on_configure_event(event);
  RememberNormalPlacement();
  return handled;
}

void CQV_MainFrame::RememberNormalPlacement() {
  Glib::RefPtr<Gdk::Window> window = get_window();
  if (!window || !get_visible() || m_nFullScreen || !get_decorated()) return;
  // Only the place the window has by itself is kept, not the one the window manager gives it
  // for a state of its own.
  const auto managed = Gdk::WINDOW_STATE_MAXIMIZED | Gdk::WINDOW_STATE_FULLSCREEN |
                       Gdk::WINDOW_STATE_ICONIFIED | Gdk::WINDOW_STATE_TILED;
  if ((window->get_state() & managed) != Gdk::WindowState(0)) return;
  FramePlacement placement;
  get_position(placement.x, placement.y);
  get_size(placement.width, placement.height);
  if (placement.width <= 0 || placement.height <= 0) return;
  m_normalPlacement = placement;
  m_bPlacementKnown = true;
}

// The frame's commands and the states it answers itself. What has no row, and the state of a
// command whose row has no `update`, go on down the chain to the program; while the Customize
// sheet is open, the frame's own commands are greyed.
const CQV_MainFrame::CommandRow CQV_MainFrame::kCommandTable[] = {
    // The look switches act here and go on down the chain; they are taken whatever it does.
    {ID_VIEW_LOOK_XP, ID_VIEW_LOOK_OFFICE2003,
     [](CQV_MainFrame& f, unsigned id, int source) {
       f.m_nVisualStyle = id == ID_VIEW_LOOK_OFFICE2003 ? 1 : 0;
       VisualManager::Current().SetStyle(f.m_nVisualStyle ? VisualManager::Style::kOffice2003
                                                          : VisualManager::Style::kXP);
       f.queue_draw();
       if (TheDesktop && !f.m_pApp->IsClosing()) TheDesktop->ApplyVisualStyle();
       if (!ReachesCommandChain(source)) return false;
       f.m_pApp->OnAppCommand(id, source);
       return true;
     },
     [](CQV_MainFrame& f, CCmdUI& ui) {
       return AnswerCommandUI(ui, true,
                              f.m_nVisualStyle == static_cast<int>(ui.m_nID - ID_VIEW_LOOK_XP));
     }},
    {ID_ADDRESS_LABEL, ID_ADDRESS_LABEL, nullptr,
     [](CQV_MainFrame&, CCmdUI& ui) { return AnswerCommandUI(ui, false); }},
    {ID_VIEW_CUSTOMIZE, ID_VIEW_CUSTOMIZE,
     [](CQV_MainFrame& f, unsigned, int) {
       f.OpenCustomizeSheet();
       return true;
     },
     EnabledUnlessCustomizing},
    {ID_APP_ABOUT, ID_APP_ABOUT, nullptr, EnabledUnlessCustomizing},
    {ID_GO, ID_GO, nullptr, EnabledUnlessCustomizing},
    {ID_UNNAMED_32821, ID_UNNAMED_32821, nullptr, EnabledUnlessCustomizing},
    {ID_ADDRESS_COMBO, ID_ADDRESS_COMBO, nullptr, EnabledUnlessCustomizing},
    {ID_WINDOW_CLOSE, ID_WINDOW_CLOSE, nullptr, EnabledUnlessCustomizing},
    {ID_VIEW_TOOLBAR_TEXT_LABELS, ID_VIEW_TOOLBAR_TEXT_LABELS, TakenAsItIs<CQV_MainFrame>,
     [](CQV_MainFrame& f, CCmdUI& ui) {
       return AnswerCommandUI(ui, !f.m_bCustomizing, f.ToolbarTextLabels() ? 1 : 0);
     }},
    // Taken, and its state left as it is.
    {ID_UNNAMED_32836, ID_UNNAMED_32836, TakenAsItIs<CQV_MainFrame>,
     StateLeftAsItIs<CQV_MainFrame>},
    {ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR, ToggleBarOfCommand, BarSwitchState},
    {ID_VIEW_ADDRESS_BAR, ID_VIEW_ADDRESS_BAR, ToggleBarOfCommand, BarSwitchState},
    {ID_VIEW_WEB_TOOLBAR, ID_VIEW_WEB_TOOLBAR, ToggleBarOfCommand, BarSwitchState},
    {ID_VIEW_SIDE_BAR, ID_VIEW_SIDE_BAR, ToggleBarOfCommand, BarSwitchState},
    {ID_HISTORY_ENTRY_FIRST, ID_HISTORY_ENTRY_LAST, nullptr, EnabledUnchecked<CQV_MainFrame>},
    // As the other bars' switches, for the user toolbars there are.
    {ID_USER_TOOLBAR_FIRST, ID_USER_TOOLBAR_LAST,
     [](CQV_MainFrame& f, unsigned id, int) {
       const int index = static_cast<int>(id - ID_USER_TOOLBAR_FIRST);
       if (f.m_toolbarLayout.FindUserToolbar(index)) f.ToggleBar(kUserToolbarBarFirst + index);
       return true;
     },
     [](CQV_MainFrame& f, CCmdUI& ui) {
       const int index = static_cast<int>(ui.m_nID - ID_USER_TOOLBAR_FIRST);
       return AnswerCommandUI(ui, !f.m_bCustomizing && f.m_toolbarLayout.FindUserToolbar(index),
                              f.IsControlBarVisible(kUserToolbarBarFirst + index) ? 1 : 0);
     }},
};

bool CQV_MainFrame::ToggleBarOfCommand(CQV_MainFrame& frame, unsigned id, int) {
  frame.ToggleBar(BarOfCommand(id));
  return true;
}

bool CQV_MainFrame::BarSwitchState(CQV_MainFrame& frame, CCmdUI& ui) {
  return AnswerCommandUI(ui, !frame.m_bCustomizing,
                         frame.IsControlBarVisible(BarOfCommand(ui.m_nID)) ? 1 : 0);
}

bool CQV_MainFrame::EnabledUnlessCustomizing(CQV_MainFrame& frame, CCmdUI& ui) {
  return AnswerCommandUI(ui, !frame.m_bCustomizing);
}

bool CQV_MainFrame::OnCommand(unsigned id, int source) {
  if (IsWindowDestroyed()) return false;
  id &= 0xFFFF;
  const CommandRow* row = FindCommandRow(kCommandTable, id);
  if (row && row->run) return row->run(*this, id, source);
  if (!ReachesCommandChain(source)) return false;
  return m_pApp->OnAppCommand(id, source);
}

bool CQV_MainFrame::OnUpdateCommandUI(CCmdUI& ui) {
  const CommandRow* row = FindCommandRow(kCommandTable, ui.m_nID);
  if (row && row->update) return row->update(*this, ui);
  m_pApp->UpdateCommandUI(ui);
  if (m_bCustomizing && IsCustomizeDisabledId(ui.m_nID)) ui.Enable(false);
  return true;
}

void CQV_MainFrame::ToggleBar(unsigned bar) {
  ShowControlBar(bar, !IsControlBarVisible(bar));
  RecalcLayout();
}

void CQV_MainFrame::SetFullScreen(int state, int show_command) {
  const int wanted = state == -1 ? !m_nFullScreen : (state != 0);
  if (wanted == m_nFullScreen) return;
  m_nFullScreen = wanted;
  if (wanted) {
    SetCaption(false);
    if (!m_bWasMaximized) ShowWindow(SW_SHOWMAXIMIZED);
  } else {
    SetCaption(true);
    if (show_command != 0) {
      ShowWindow(show_command);
    } else {
      ShowWindow(m_bWasMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
  }
  RecalcLayout();
}

void CQV_MainFrame::ShowBars(bool menu_bar, bool web_toolbar, bool address_bar, bool status_bar,
                             bool side_bar) {
  const std::pair<unsigned, bool> wanted[] = {{kMenuBarId, menu_bar},
                                              {kWebToolbarId, web_toolbar},
                                              {kAddressBarId, address_bar},
                                              {kStatusBarId, status_bar},
                                              {kSideBarId, side_bar}};
  for (const auto& [bar, show] : wanted) {
    if (IsControlBarVisible(bar) != show) ShowControlBar(bar, show);
  }
  RecalcLayout();
}

unsigned CQV_MainFrame::OnSetMessageString(unsigned id, const char* text) {
  const unsigned previous = m_nLastMessageId;
  ShowCommandPrompt(m_wndStatusBar, id, text);
  if (id != 0) m_nLastMessageId = id;
  return previous;
}

void CQV_MainFrame::StartCloseRetryTimer() {
  m_nCloseRetryTimer =
      timers_.Set(CQV_App::kCloseRetryTimer, CQV_App::kCloseRetryMs, [this](unsigned timer) {
        if (timer != m_nCloseRetryTimer) return;
        timers_.Kill(timer);
        m_nCloseRetryTimer = 0;
        PostSysCommand(SC_CLOSE);
      });
}

bool CQV_MainFrame::IsCloseRetryTimerSet() const {
  return m_nCloseRetryTimer != 0 && timers_.IsSet(m_nCloseRetryTimer);
}

bool CQV_MainFrame::OnShowPopupMenu(Gtk::Menu* menu, unsigned placeholder) {
  if (m_bCustomizing) return false;
  if (!menu) {
    OnSetMessageString(kIdleMessageId, nullptr);
    return true;
  }
  if (TheCommandManager && TheCommandManager->FillPopupMenu(*menu, placeholder)) return true;
  if (placeholder == ID_RECENT_LIBRARIES_PLACEHOLDER) {
    // Before the desktop exists the application still knows its recent Libraries.
    return m_pApp->BuildRecentLibrariesMenu(menu, ID_RECENT_LIBRARY_FIRST, ID_RECENT_LIBRARY_LAST);
  }
  if (placeholder == ID_TOOLBARS_MENU_PLACEHOLDER) {
    FillToolbarsMenu(*menu);
    return true;
  }
  return false;
}

void CQV_MainFrame::FillToolbarsMenu(Gtk::Menu& menu) {
  ClearMenu(menu);
  for (const MenuEntry& item : ToolbarsMenuEntries()) {
    Gtk::MenuItem* added = AppendCommandItem(menu, item.id, item.text, true);
    ShowMenuItemKey(*added, MainWindowKeys());
    SetBoundCheck(*added, IsControlBarVisible(BarOfCommand(item.id)) ? 1 : 0);
  }
  for (const UserToolbar& toolbar : m_toolbarLayout.userToolbars) {
    // The name is the user's text: a '&' in it is shown, not taken as a mnemonic mark.
    std::string label;
    for (char c : toolbar.name) label += c == '&' ? std::string("&&") : std::string(1, c);
    Gtk::MenuItem* added = AppendCommandItem(
        menu, ID_USER_TOOLBAR_FIRST + static_cast<unsigned>(toolbar.index), label, true);
    SetBoundCheck(*added, IsControlBarVisible(kUserToolbarBarFirst + toolbar.index) ? 1 : 0);
  }
}

void CQV_MainFrame::OpenCustomizeSheet() {
  if (m_pCustomizeSheet) {
    m_pCustomizeSheet->present();
    return;
  }
  // The sheet is modeless: the window stays usable while it is open, in customize mode.
  m_pCustomizeSheet = std::make_unique<CQV_CustomizeSheet>(*this);
  m_pCustomizeSheet->signal_response().connect([this](int) {
    // The sheet is not deleted inside its own signal.
    PostCall(m_lifeline, [this] { CloseCustomizeSheet(); });
  });
  m_bCustomizing = true;
  m_pCustomizeSheet->show();
  RequestCommandUIUpdate();
}

void CQV_MainFrame::CloseCustomizeSheet() {
  if (!m_pCustomizeSheet) return;
  m_pCustomizeSheet->hide();
  m_pCustomizeSheet.reset();
  m_bCustomizing = false;
  // In customize mode the run-time menus opened with what they held, their placeholder alone
  // at first. The toolkit keeps the size a popup had when it was last shown and lays the filled
  // menu out in it the next time, too narrow for its items: the popups are made anew instead.
  for (unsigned placeholder :
       {ID_RECENT_LIBRARIES_PLACEHOLDER, ID_TOOLBARS_MENU_PLACEHOLDER, ID_ENCODING_MENU_PLACEHOLDER,
        ID_BACK_HISTORY_PLACEHOLDER, ID_FORWARD_HISTORY_PLACEHOLDER, ID_CABINETS_MENU_PLACEHOLDER,
        ID_PAGETABS_MENU_PLACEHOLDER, ID_WEB_FAVORITES_PLACEHOLDER}) {
    Gtk::Menu* menu = m_pMenuBar ? m_pMenuBar->FindPlaceholderMenu(placeholder) : nullptr;
    Gtk::Widget* popup = menu && !menu->get_mapped() ? menu->get_toplevel() : nullptr;
    if (popup && popup->get_realized()) gtk_widget_unrealize(popup->gobj());
  }
  RequestCommandUIUpdate();
}

void CQV_MainFrame::ConnectToolbarMenu(Gtk::Toolbar& bar) {
  bar.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
        auto* menu = Gtk::manage(new Gtk::Menu());
        FillToolbarsMenu(*menu);
        menu->attach_to_widget(GetWebToolbar());
        menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
        return true;
      },
      false);
}

Gtk::Toolbar* CQV_MainFrame::ToolbarWidget(int toolbar) {
  if (toolbar == kWebToolbarIndex) return &GetWebToolbar();
  if (toolbar < 0 || toolbar >= kMaxUserToolbars) return nullptr;
  return m_userToolbars[toolbar].get();
}

Gtk::Toolbar* CQV_MainFrame::GetUserToolbar(int index) {
  return index == kWebToolbarIndex ? nullptr : ToolbarWidget(index);
}

std::vector<unsigned> CQV_MainFrame::ToolbarButtons(int toolbar) const {
  if (toolbar == kWebToolbarIndex) return m_toolbarLayout.WebToolbarButtons();
  const UserToolbar* user = m_toolbarLayout.FindUserToolbar(toolbar);
  return user ? user->buttons : std::vector<unsigned>();
}

void CQV_MainFrame::SetToolbarButtons(int toolbar, std::vector<unsigned> buttons) {
  std::erase_if(buttons, [](unsigned id) { return !CanHoldOnToolbar(id); });
  if (buttons.size() > kMaxToolbarButtons) buttons.resize(kMaxToolbarButtons);
  if (toolbar == kWebToolbarIndex) {
    m_toolbarLayout.webCustomized = true;
    m_toolbarLayout.webButtons = std::move(buttons);
    m_toolbarLayout.ForgetHiddenButtonsNotOnToolbar();
  } else if (UserToolbar* user = m_toolbarLayout.FindUserToolbar(toolbar)) {
    user->buttons = std::move(buttons);
  } else {
    return;
  }
  RefillToolbar(toolbar);
  ToolbarLayoutChanged();
}

void CQV_MainFrame::ResetWebToolbarButtons() {
  m_toolbarLayout.webCustomized = false;
  m_toolbarLayout.webButtons.clear();
  m_toolbarLayout.webHidden.clear();
  // As the toolkit's reset of the web toolbar does.
  if (TheCommandManager) TheCommandManager->ResetWebToolbar(IDR_TOOLBAR_WEB, GetWebToolbar());
  EnableToolbarDrag(kWebToolbarIndex);
  ToolbarLayoutChanged();
}

void CQV_MainFrame::EnableToolbarDrag(int toolbar) {
  Gtk::Toolbar* widget = ToolbarWidget(toolbar);
  if (!widget) return;
  EnableDragCustomizing(
      *widget, [this, toolbar](int from, int to) { OnToolbarItemDragged(toolbar, from, to); },
      [this] { return m_bCustomizing; });
}

int CQV_MainFrame::CreateUserToolbar(const std::string& name) {
  const int index = m_toolbarLayout.FreeUserToolbarIndex();
  if (index < 0) return -1;
  UserToolbar toolbar;
  toolbar.index = index;
  toolbar.name = CleanToolbarName(name);
  if (toolbar.name.empty()) toolbar.name = NewUserToolbarName(m_toolbarLayout);
  auto& list = m_toolbarLayout.userToolbars;
  list.insert(std::find_if(list.begin(), list.end(),
                           [index](const UserToolbar& t) { return t.index > index; }),
              toolbar);
  AddUserToolbarWidget(toolbar);
  RecalcLayout();
  ToolbarLayoutChanged();
  return index;
}

bool CQV_MainFrame::RenameUserToolbar(int index, const std::string& name) {
  UserToolbar* toolbar = m_toolbarLayout.FindUserToolbar(index);
  const std::string clean = CleanToolbarName(name);
  if (!toolbar || clean.empty()) return false;
  toolbar->name = clean;
  if (Gtk::Toolbar* widget = ToolbarWidget(index)) widget->set_name(clean);
  ToolbarLayoutChanged();
  return true;
}

bool CQV_MainFrame::DeleteUserToolbar(int index) {
  if (!m_toolbarLayout.FindUserToolbar(index)) return false;
  std::erase_if(m_toolbarLayout.userToolbars,
                [index](const UserToolbar& t) { return t.index == index; });
  RemoveToolBar(kUserToolbarBarFirst + index);
  m_userToolbars[index].reset();
  RecalcLayout();
  ToolbarLayoutChanged();
  return true;
}

void CQV_MainFrame::AddUserToolbarWidget(const UserToolbar& toolbar) {
  auto widget = std::make_unique<Gtk::Toolbar>();
  widget->set_name(toolbar.name);
  widget->set_toolbar_style(GetWebToolbar().get_toolbar_style());
  AddToolBar(*widget, kUserToolbarBarFirst + toolbar.index);
  ConnectToolbarMenu(*widget);
  widget->show();
  m_userToolbars[toolbar.index] = std::move(widget);
  RefillToolbar(toolbar.index);
}

void CQV_MainFrame::RefillToolbar(int toolbar) {
  Gtk::Toolbar* widget = ToolbarWidget(toolbar);
  // Before the desktop's command manager exists the toolbars stay empty; it fills them.
  if (!widget || !TheCommandManager) return;
  TheCommandManager->FillToolbar(*widget, ToolbarButtons(toolbar));
  if (toolbar == kWebToolbarIndex) m_webToolbarBar.ShowButtons();
  EnableToolbarDrag(toolbar);
}

void CQV_MainFrame::ApplyToolbarLayout() {
  if (m_toolbarLayout.webCustomized) {
    RefillToolbar(kWebToolbarIndex);
  } else {
    // The command manager has just given the toolbar its default buttons.
    m_webToolbarBar.ShowButtons();
    EnableToolbarDrag(kWebToolbarIndex);
  }
  for (const UserToolbar& toolbar : m_toolbarLayout.userToolbars) RefillToolbar(toolbar.index);
}

void CQV_MainFrame::SetToolbarTextLabels(bool on) {
  const Gtk::ToolbarStyle style = on ? Gtk::TOOLBAR_BOTH : Gtk::TOOLBAR_BOTH_HORIZ;
  GetWebToolbar().set_toolbar_style(style);
  for (auto& toolbar : m_userToolbars) {
    if (toolbar) toolbar->set_toolbar_style(style);
  }
}

bool CQV_MainFrame::ToolbarTextLabels() const {
  return m_webToolbarBar.Toolbar().get_toolbar_style() == Gtk::TOOLBAR_BOTH;
}

void CQV_MainFrame::OnToolbarItemDragged(int toolbar, int from, int to) {
  std::vector<unsigned> buttons = ToolbarButtons(toolbar);
  if (from < 0 || static_cast<std::size_t>(from) >= buttons.size() || from == to) return;
  const unsigned id = buttons[from];
  buttons.erase(buttons.begin() + from);
  if (to >= 0) buttons.insert(buttons.begin() + std::min<std::size_t>(to, buttons.size()), id);
  SetToolbarButtons(toolbar, std::move(buttons));
}

void CQV_MainFrame::ToolbarLayoutChanged() {
  if (m_pCustomizeSheet) m_pCustomizeSheet->Refresh();
  RequestCommandUIUpdate();
}

void CQV_MainFrame::LoadToolbarLayout() {
  m_toolbarLayout = ReadStoredToolbarLayout(kBarStateKey, kToolbarLayoutValue, IDR_TOOLBAR_WEB);
  for (const UserToolbar& toolbar : m_toolbarLayout.userToolbars) AddUserToolbarWidget(toolbar);
}

bool CQV_MainFrame::SaveToolbarLayout() const {
  return StoreToolbarLayout(m_toolbarLayout, kBarStateKey, kToolbarLayoutValue);
}

bool CQV_MainFrame::CanCloseFrame() { return m_pApp->CanClose(false); }

bool CQV_MainFrame::on_key_press_event(GdkEventKey* event) {
  // Alt with an arrow or Home moves through the history. A page that has the focus would take
  // these keys and drop them, so the program's commands come first.
  const unsigned mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK);
  if (mods == GDK_MOD1_MASK) {
    if (const unsigned id =
            FindAccelerator(MainAcceleratorEntries(), event->keyval, event->state)) {
      if (IsCommandEnabled(id)) Dispatch(id, kCommandFromAccelerator);
      return true;
    }
  }
  // Ctrl+Tab goes round the Page-Tabs wherever the keyboard is: the toolkit's toolbars, the
  // address bar among them, would take it first to move the keyboard to their next control.
  if ((event->state & GDK_CONTROL_MASK) &&
      (event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab)) {
    if (const unsigned id =
            FindAccelerator(MainAcceleratorEntries(), event->keyval, event->state)) {
      if (IsCommandEnabled(id)) Dispatch(id, kCommandFromAccelerator);
      return true;
    }
  }
  // The page and the focused control first, then the accelerators, as everywhere.
  if (gtk_window_propagate_key_event(gobj(), event)) return true;
  if (gtk_window_activate_key(gobj(), event)) return true;
  // The toolkit's accelerators cannot carry every key of the table (Ctrl+Tab moves the focus
  // in the toolkit's own terms); such a key sends its command here, before the window's own
  // bindings would take it.
  if (const unsigned id = FindAccelerator(MainAcceleratorEntries(), event->keyval, event->state)) {
    if (IsCommandEnabled(id)) Dispatch(id, kCommandFromAccelerator);
    return true;
  }
  return gtk_bindings_activate_event(G_OBJECT(gobj()), event);
}

void CQV_MainFrame::OnDestroy() {
  for (sigc::connection& connection : m_themeWatch) connection.disconnect();
  m_themeWatch.clear();
  timers_.KillAll();
  m_nCloseRetryTimer = 0;
  CloseCustomizeSheet();
  m_pApp->ShutdownDesktop(false);
  SaveBarState(kBarStateKey);
  SaveToolbarLayout();
  SavePlacement();
  if (m_accelerators) {
    remove_accel_group(m_accelerators);
    m_accelerators.reset();
  }
  if (CommandChainHead() == this) SetCommandChainHead(nullptr);
  RequestQuit(0);
}

void CQV_MainFrame::OnWindowStateChanged() {
  if (!m_nFullScreen) m_bWasMaximized = IsMaximized() ? 1 : 0;
}
