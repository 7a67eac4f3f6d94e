#include "shell/popup_frame.h"

#include <glibmm/main.h>
#include <gtkmm/menutoolbutton.h>

#include "browser/url_history.h"
#include "cabinet/web_options.h"
#include "engine/page_icons.h"
#include "platform/icons.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/popup_menus.h"
#include "res/string_ids.h"
#include "shell/command_manager.h"
#include "shell/desktop.h"

namespace {

constexpr unsigned kAddressBarReset = 0xE808;

constexpr const char* kAppKey = "Software\\Corvanta\\Brenvo";
constexpr std::uint32_t kToolbarMajor = 1006;
constexpr std::uint32_t kToolbarMinor = 71;
// The popup windows' bar state, and the value beside it that keeps their toolbar's layout.
constexpr const char* kPopupBarStateName = "WEB Popup Window\\ControlBars";
constexpr const char* kPopupToolbarsValue = "Toolbars";

std::string AppKey(const char* name) { return std::string(kAppKey) + "\\" + name; }

unsigned PopupBarOfCommand(unsigned id) {
  switch (id) {
    case ID_POPUP_VIEW_ADDRESS_BAR:
      return kAddressBarId;
    case ID_POPUP_VIEW_STATUS_BAR:
      return kStatusBarId;
    case ID_POPUP_VIEW_TOOLBAR:
      return kWebToolbarId;
    default:
      return 0;
  }
}

}  // namespace

// Sets the busy flag while one of the frame's commands runs.
class CQVPB_MainFrame::BusyScope {
 public:
  explicit BusyScope(CQVPB_MainFrame& frame) : frame_(frame) { frame_.busy_ = 1; }
  ~BusyScope() { frame_.busy_ = 0; }

 private:
  CQVPB_MainFrame& frame_;
};

CQVPB_MainFrame::CQVPB_MainFrame()
    : m_webToolbarBar(m_toolbarLayout, 0, {}), group_(Gtk::WindowGroup::create()) {
  set_name("Sandrel:WebFrame");
  // The toolbar holds the popup window's default buttons. The arrow's menu offers no Customize
  // command: the Customize sheet works on the main window's toolbars, and this window has no
  // command of its own for it.
  m_toolbarLayout.webResourceId = kResourceId;
  // The window and its dialogs form a group of their own: a modal dialog of this window blocks
  // this window only, and the main window and the other popup windows go on taking the user's
  // clicks and keys, its close button among them.
  group_->add_window(*this);
  // Before the window lays itself out to show: the bars it shows have their buttons.
  signal_show().connect([this] { FillVisibleBars(); }, false);
}

CQVPB_MainFrame::~CQVPB_MainFrame() {
  complete_.disconnect();
  timers_.KillAll();
  SetWindowCommandTarget(*this, nullptr);
}

namespace {

// The window's icon is the same picture for every popup window; it is looked up once.
const Glib::RefPtr<Gdk::Pixbuf>& PopupWindowIcon() {
  static const Glib::RefPtr<Gdk::Pixbuf> icon = LoadNamedIcon("web-browser", 48);
  return icon;
}

}  // namespace

bool CQVPB_MainFrame::MakeBase() {
  if (base_ != 0) return base_ > 0;
  base_ = -1;
  set_title(CQVPB_View::WindowTitle({}));
  set_default_size(800, 600);
  set_icon(PopupWindowIcon());
  // The page's area is what the page asks for; bars wider than that are cut off at the right.
  SetBarsClipped(true);
  // The window's menus, bars and keys run this window's commands.
  SetWindowCommandTarget(*this, this);

  if (!m_wndStatusBar.SetIndicators(
          {std::begin(kMainFrameIndicators), std::end(kMainFrameIndicators)})) {
    return false;
  }
  CQVPB_View::PrepareStatusBar(m_wndStatusBar);
  SetStatusBar(m_wndStatusBar, kStatusBarId);
  m_wndStatusBar.show();

  // The view fills the client area.
  client_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  SetClient(*client_);
  client_->show();
  base_ = 1;
  return true;
}

bool CQVPB_MainFrame::PrepareFrame() {
  if (!MakeBase()) return false;
  CompleteFrame();
  Measure();
  return true;
}

void CQVPB_MainFrame::Measure() {
  int minimum = 0, natural = 0;
  get_preferred_width(minimum, natural);
  get_preferred_height(minimum, natural);
}

bool CQVPB_MainFrame::LoadFrame(const CQVH_HTMLView* opener) {
  if (!MakeBase() || view_.get()) return false;
  // A frame made ready beforehand shows the bar layout as it is kept now, which a window closed
  // meanwhile may have changed.
  if (completed_) ApplyBarLayout();
  CQVPB_View* view = CQVPB_View::CreatePopupView(this, *client_, opener);
  if (!view) return false;
  view->set_vexpand(true);
  view->set_hexpand(true);
  view_.reset(view);
  view->SetupStatusBar(&m_wndStatusBar);
  view->OnInitialUpdate();
  address_display_ = 1;

  // The engine waits for this window's view before its page can load, so the bars, menus and
  // keys are made just after, while the engine readies the page, and always before the window
  // shows. They are made when the loop has nothing else to do: the engine readies the page
  // through messages that this thread answers, and those go first.
  complete_ = Glib::signal_idle().connect(
      [this] {
        CompleteFrame();
        // While the engine readies the page, the window works out how large its bars and
        // view want to be, so that placing and showing it when the page is ready measures
        // again only what changed meanwhile.
        Measure();
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
  return true;
}

void CQVPB_MainFrame::CompleteFrame() {
  if (completed_) return;
  completed_ = true;
  complete_.disconnect();

  CommandMenuHooks hooks;
  hooks.fill = [this](Gtk::Menu& menu, unsigned placeholder) {
    return OnShowPopupMenu(menu, placeholder);
  };
  hooks.prompt = [this](unsigned id) { ShowCommandPrompt(m_wndStatusBar, id); };
  // The menus are made when the user first opens one: made beforehand, they would take the
  // user-interface thread while the page loads, in every window a page opens.
  m_pMenuBar = std::make_unique<CCommandMenuBar>(PopupMenuEntries(), PopupAcceleratorEntries(),
                                                 std::move(hooks), MenuBuild::kWhenOpened);
  SetMenuBar(*m_pMenuBar, kMenuBarId);

  m_webToolbarBar.Toolbar().set_name(LoadString(IDS_STANDARD_TOOLBAR));
  AddToolBar(m_webToolbarBar, kWebToolbarId);
  m_wndAddressBar.set_name(LoadString(IDS_ADDRESS_BAR));
  AddToolBar(m_wndAddressBar, kAddressBarId);
  for (Gtk::Widget* bar : {static_cast<Gtk::Widget*>(&m_webToolbarBar),
                           static_cast<Gtk::Widget*>(&m_wndAddressBar)}) {
    // Most windows that pages open hide these bars, so their buttons are made only when a bar
    // is to be seen (or asked for), not with every window. A bar shown in the hidden window is
    // filled when the window shows.
    bar->signal_show().connect([this] {
      if (get_visible()) FillBars();
    });
    bar->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          if (event->type != GDK_BUTTON_PRESS || event->button != 3) return false;
          Gtk::Menu* menu = Gtk::manage(BuildPopupMenu(PopupBarMenuEntries(), nullptr).release());
          menu->attach_to_widget(m_webToolbarBar.Toolbar());
          menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
          return true;
        },
        false);
  }
  m_accelerators = BuildAcceleratorGroup(PopupAcceleratorEntries());
  add_accel_group(m_accelerators);
  ApplyBarLayout();
}

void CQVPB_MainFrame::ApplyBarLayout() {
  for (unsigned bar : {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId})
    ShowControlBar(bar, true);
  m_webToolbarBar.Toolbar().set_toolbar_style(Gtk::TOOLBAR_BOTH_HORIZ);
  m_toolbarLayout.webHidden.clear();
  RestoreBarLayout();
  m_webToolbarBar.ShowButtons();
}

// ---------------------------------------------------------------------------------------------
// Bars and showing

void CQVPB_MainFrame::FillBars() {
  if (bars_filled_) return;
  bars_filled_ = true;
  // Filling a bar shows it; the bars keep the visibility they have.
  const bool toolbar_visible = m_webToolbarBar.get_visible();
  const bool address_bar_visible = m_wndAddressBar.get_visible();
  if (!m_wndAddressBar.GetAddressButton()) m_wndAddressBar.ResetAddressBar();
  if (CQV_CommandManager* manager = TheCommandManager) {
    manager->ResetWebToolbar(kResourceId, m_webToolbarBar.Toolbar());
    manager->ResetAddressBar(kAddressBarReset, m_wndAddressBar);
  }
  m_webToolbarBar.ShowButtons();
  m_webToolbarBar.set_visible(toolbar_visible);
  m_wndAddressBar.set_visible(address_bar_visible);
  if (CXBCGPToolbarComboBoxButton_Address* combo = m_wndAddressBar.GetAddressButton()) {
    combo->SetHistory(TheDesktop ? TheDesktop->GetUrlHistory() : nullptr);
    // The address the window would have shown, had the combo been there.
    CQVPB_View* view = GetView();
    if (address_display_ && view && view->browser() && !view->browser()->LocationURL().empty()) {
      const std::string address = view->browser()->LocationURL();
      combo->SetAddress(DisplayTextForUri(address), AddressIcon(address));
    }
  }
  // The history menus of Back and Forward list this window's history.
  for (Gtk::Widget* child : m_webToolbarBar.Toolbar().get_children()) {
    auto* button = dynamic_cast<Gtk::MenuToolButton*>(child);
    Gtk::Menu* menu = button ? button->get_menu() : nullptr;
    if (!menu) continue;
    const unsigned placeholder = MenuPlaceholder(*menu);
    if (placeholder != ID_BACK_HISTORY_PLACEHOLDER &&
        placeholder != ID_FORWARD_HISTORY_PLACEHOLDER) {
      continue;
    }
    menu->signal_show().connect([this, menu, placeholder] {
      if (CQVPB_View* view = GetView())
        view->FillHistoryMenu(*menu, placeholder == ID_BACK_HISTORY_PLACEHOLDER);
    });
  }
}

void CQVPB_MainFrame::FillVisibleBars() {
  if (m_webToolbarBar.get_visible() || m_wndAddressBar.get_visible()) FillBars();
}

void CQVPB_MainFrame::ShowBars(bool menu_bar, bool tool_bar, bool address_bar, bool status_bar) {
  CompleteFrame();
  ShowControlBar(kMenuBarId, menu_bar);
  ShowControlBar(kWebToolbarId, tool_bar);
  ShowControlBar(kAddressBarId, address_bar);
  ShowControlBar(kStatusBarId, status_bar);
  // The window is measured with its bars next, so a bar that shows is filled now.
  FillVisibleBars();
  activation_permitted_ = 1;
}

void CQVPB_MainFrame::ActivateFrame() {
  if (!activation_permitted_ || IsWindowDestroyed()) return;
  CompleteFrame();
  present();
}

void CQVPB_MainFrame::SetAddress(const std::string& address) {
  if (!address_display_) return;
  // A combo not made yet takes the address when it is made.
  CXBCGPToolbarComboBoxButton_Address* combo = m_wndAddressBar.GetAddressButton();
  if (!combo) return;
  combo->SetAddress(DisplayTextForUri(address), AddressIcon(address));
}

Glib::RefPtr<Gdk::Pixbuf> CQVPB_MainFrame::AddressIcon(const std::string& address) const {
  if (address.empty()) return {};
  if (page_icon_ && address == page_icon_address_) return page_icon_;
  const std::string shown = DisplayTextForUri(address);
  if (g_path_is_absolute(shown.c_str()) && g_file_test(shown.c_str(), G_FILE_TEST_EXISTS))
    return HistoryEntryIcon(shown);
  return LoadNamedIcon("text-html", 16);
}

void CQVPB_MainFrame::OnPageLoaded() {
  FetchPageIcon();
  if (page_loaded_callback_) page_loaded_callback_();
}

void CQVPB_MainFrame::FetchPageIcon() {
  const CQV_WebOptions* options = GetWebOptions();
  CQVPB_View* view = GetView();
  WebBrowser* browser = view ? view->browser() : nullptr;
  if (!options || !options->showSiteIconsInTabs || !browser || closing_) return;
  const std::string address = browser->LocationURL();
  if (page_icon_ && address == page_icon_address_) return;
  // The answer counts only while the window still shows the page it was asked for.
  StartFaviconFetch(browser, ++icon_requests_, icon_receiver_.Watch(),
                    [this, address](std::uint64_t, WebIconPair icons) {
                      CQVPB_View* shown = GetView();
                      if (!icons.small || !shown || !shown->browser() ||
                          shown->browser()->LocationURL() != address) {
                        return;
                      }
                      page_icon_ = icons.small;
                      page_icon_address_ = address;
                      SetAddress(address);
                    });
}

void CQVPB_MainFrame::FocusAddress() {
  CXBCGPToolbarComboBoxButton_Address* combo = GetAddressCombo();
  if (!combo) return;
  CQV_AddressEdit& edit = combo->GetEditCtrl();
  edit.grab_focus();
  edit.select_region(0, -1);
}

void CQVPB_MainFrame::ToggleBar(unsigned bar_id) {
  ShowControlBar(bar_id, !IsControlBarVisible(bar_id));
}

void CQVPB_MainFrame::SetFullScreen(int state, int show_command) {
  const int wanted = state == -1 ? !full_screen_ : (state != 0);
  if (wanted == full_screen_) return;
  full_screen_ = wanted;
  if (wanted) {
    SetCaption(false);
    if (!IsMaximized()) ShowWindow(SW_SHOWMAXIMIZED);
  } else {
    SetCaption(true);
    if (show_command)
      ShowWindow(show_command);
    else
      ShowWindow(was_maximized_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  }
  RecalcLayout();
}

void CQVPB_MainFrame::OnWindowStateChanged() {
  if (!full_screen_) was_maximized_ = IsMaximized() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CQVPB_MainFrame::OnShowPopupMenu(Gtk::Menu& menu, unsigned placeholder) {
  CQVPB_View* view = GetView();
  if (placeholder == ID_BACK_HISTORY_PLACEHOLDER || placeholder == ID_FORWARD_HISTORY_PLACEHOLDER) {
    if (view) view->FillHistoryMenu(menu, placeholder == ID_BACK_HISTORY_PLACEHOLDER);
    return view != nullptr;
  }
  if (placeholder == ID_ENCODING_MENU_PLACEHOLDER) {
    if (view) view->FillEncodingMenu(menu, ID_ENCODING_FIRST);
    return view != nullptr;
  }
  CQV_CommandManager* manager = TheCommandManager;
  return manager && manager->FillPopupMenu(menu, placeholder);
}

void CQVPB_MainFrame::Go() {
  // A combo not made yet holds nothing typed.
  CXBCGPToolbarComboBoxButton_Address* combo = m_wndAddressBar.GetAddressButton();
  CQVPB_View* view = GetView();
  if (!combo || !view) return;
  CQV_AddressEdit& edit = combo->GetEditCtrl();
  const std::string text = edit.get_text();
  if (text.empty()) return;
  if (edit.IsTyped()) {
    if (CQV_URLHistory* history = combo->GetHistory()) history->AddURL(text);
    edit.ClearTyped();
  }
  view->Navigate2(text);
}

// The window's commands and the states it answers itself. The rest, and the states of the rows
// without an `update`, are the view's. The page's commands in the busy rows run with the busy
// flag set: many of them open a modal dialog of the page.
const CQVPB_MainFrame::CommandRow CQVPB_MainFrame::kCommandTable[] = {
    // The desktop runs the About box, owned by this window, which sent the command.
    {ID_APP_ABOUT, ID_APP_ABOUT,
     [](CQVPB_MainFrame& f, unsigned, int) {
       BusyScope busy(f);
       if (TheDesktop) TheDesktop->ShowAbout(&f);
       return true;
     },
     EnabledUnchecked<CQVPB_MainFrame>},
    {ID_ADDRESS_DROP_DOWN, ID_ADDRESS_DROP_DOWN,
     [](CQVPB_MainFrame& f, unsigned, int) {
       if (CXBCGPToolbarComboBoxButton_Address* combo = f.GetAddressCombo())
         combo->ToggleDropDown();
       return true;
     },
     EnabledUnchecked<CQVPB_MainFrame>},
    {ID_GO, ID_GO, GoInPopup, EnabledUnchecked<CQVPB_MainFrame>},
    {ID_ADDRESS_COMBO, ID_ADDRESS_COMBO, GoInPopup, EnabledUnchecked<CQVPB_MainFrame>},
    {ID_NAVIGATE, ID_NAVIGATE, GoInPopup, nullptr},
    // The bars of each appearance are kept apart; the first full screen shows none.
    {ID_VIEW_FULL_SCREEN, ID_VIEW_FULL_SCREEN,
     [](CQVPB_MainFrame& f, unsigned, int) {
       const unsigned bars[] = {kMenuBarId, kWebToolbarId, kAddressBarId, kStatusBarId};
       for (int i = 0; i < 4; ++i)
         f.bar_records_[f.full_screen_][i] = f.IsControlBarVisible(bars[i]);
       f.SetFullScreen(-1, 0);
       for (int i = 0; i < 4; ++i) {
         const bool shown = f.bar_records_[f.full_screen_][i] != 0;
         if (shown != f.IsControlBarVisible(bars[i])) f.ShowControlBar(bars[i], shown);
       }
       return true;
     },
     [](CQVPB_MainFrame& f, CCmdUI& ui) {
       return AnswerCommandUI(ui, true, f.full_screen_ ? 1 : 0);
     }},
    {ID_POPUP_VIEW_ADDRESS_BAR, ID_POPUP_VIEW_ADDRESS_BAR, TogglePopupBar, PopupBarSwitchState},
    {ID_POPUP_VIEW_STATUS_BAR, ID_POPUP_VIEW_STATUS_BAR, TogglePopupBar, PopupBarSwitchState},
    {ID_POPUP_VIEW_TOOLBAR, ID_POPUP_VIEW_TOOLBAR, TogglePopupBar, PopupBarSwitchState},
    {ID_POPUP_UNNAMED_51801, ID_POPUP_UNNAMED_51801, TakenAsItIs<CQVPB_MainFrame>, nullptr},
    // A command of the window that runs a dialog now keeps the window.
    {ID_WINDOW_CLOSE, ID_WINDOW_CLOSE,
     [](CQVPB_MainFrame& f, unsigned, int) {
       if (!f.busy_) f.PostSysCommand(SC_CLOSE);
       return true;
     },
     EnabledUnchecked<CQVPB_MainFrame>},
    {ID_WEB_NAVIGATION_RECORDING_A, ID_WEB_NAVIGATION_RECORDING_A, nullptr,
     [](CQVPB_MainFrame&, CCmdUI& ui) { return AnswerCommandUI(ui, false); }},
    {ID_HISTORY_ENTRY_FIRST, ID_HISTORY_ENTRY_LAST, nullptr, EnabledUnchecked<CQVPB_MainFrame>},
    {ID_WEB_BACK, ID_WEB_SEARCH, RunBusyInView, nullptr},
    {ID_WEB_PRINT, ID_WEB_SELECT_ALL, RunBusyInView, nullptr},
    {ID_WEB_CUT, ID_WEB_SEND_LINK, RunBusyInView, nullptr},
    {ID_WEB_OPEN, ID_WEB_OPEN, RunBusyInView, nullptr},
    {ID_WEB_NAVIGATION_RECORDING_B, ID_WEB_NAVIGATION_RECORDING_B, RunBusyInView, nullptr},
    {ID_WEB_ZOOM_25, ID_WEB_ZOOM_OUT, RunBusyInView, nullptr},
};

bool CQVPB_MainFrame::GoInPopup(CQVPB_MainFrame& frame, unsigned, int) {
  frame.Go();
  return true;
}

bool CQVPB_MainFrame::TogglePopupBar(CQVPB_MainFrame& frame, unsigned id, int) {
  frame.ToggleBar(PopupBarOfCommand(id));
  return true;
}

bool CQVPB_MainFrame::PopupBarSwitchState(CQVPB_MainFrame& frame, CCmdUI& ui) {
  return AnswerCommandUI(ui, true, frame.IsControlBarVisible(PopupBarOfCommand(ui.m_nID)) ? 1 : 0);
}

bool CQVPB_MainFrame::RunBusyInView(CQVPB_MainFrame& frame, unsigned id, int source) {
  CQVPB_View* view = frame.GetView();
  if (!view) return true;
  BusyScope busy(frame);
  view->OnCommand(id, source);
  return true;
}

bool CQVPB_MainFrame::OnCommand(unsigned id, int source) {
  if (IsWindowDestroyed()) return false;
  id &= 0xFFFF;
  if (source > 1) return false;  // Control notifications are the controls' own.
  if (const CommandRow* row = FindCommandRow(kCommandTable, id); row && row->run)
    return row->run(*this, id, source);
  CQVPB_View* view = GetView();
  return view && view->OnCommand(id, source);
}

bool CQVPB_MainFrame::OnUpdateCommandUI(CCmdUI& ui) {
  if (const CommandRow* row = FindCommandRow(kCommandTable, ui.m_nID); row && row->update)
    return row->update(*this, ui);
  // What neither the window nor the view answers keeps its state.
  CQVPB_View* view = GetView();
  return view && view->OnUpdateCommandUI(ui);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool CQVPB_MainFrame::on_key_press_event(GdkEventKey* event) {
  const unsigned upper = gdk_keyval_to_upper(event->keyval);
  const bool alt = event->state & GDK_MOD1_MASK;
  const bool ctrl = event->state & GDK_CONTROL_MASK;
  CQV_CommandManager* manager = TheCommandManager;
  const char mnemonic = manager ? manager->AddressMnemonic() : 'D';
  if (alt && !ctrl && upper == static_cast<unsigned>(mnemonic)) {
    FocusAddress();
    return true;
  }
  CXBCGPToolbarComboBoxButton_Address* combo = m_wndAddressBar.GetAddressButton();
  if (event->keyval == GDK_KEY_Escape && combo && combo->IsDroppedDown()) {
    combo->CloseUp();
    return true;
  }
  // A page that has the keyboard takes some of the window's keys (Alt with an arrow among
  // them) and drops them, so while the page has it, the window's keys come first. A key whose
  // command is greyed goes on to the page. The window's other controls (the address bar, the
  // find bar) keep the keys they use themselves; what they leave reaches the window's keys.
  if (PageHasFocus()) {
    const unsigned id = FindAccelerator(PopupAcceleratorEntries(), event->keyval, event->state);
    if (id && IsCommandEnabled(*this, id)) {
      DispatchFrom(*this, id, kCommandFromAccelerator);
      return true;
    }
  }
  if (gtk_window_propagate_key_event(gobj(), event)) return true;
  if (gtk_window_activate_key(gobj(), event)) return true;
  return gtk_bindings_activate_event(G_OBJECT(gobj()), event);
}

bool CQVPB_MainFrame::PageHasFocus() {
  CQVPB_View* view = GetView();
  GtkWidget* page = view && view->browser() ? view->browser()->widget() : nullptr;
  GtkWidget* focus = gtk_window_get_focus(gobj());
  return page && focus && (focus == page || gtk_widget_is_ancestor(focus, page));
}

// ---------------------------------------------------------------------------------------------
// Closing

Gtk::Window* CQVPB_MainFrame::FindOwnDialog() const {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window == this || !window->get_visible()) continue;
    if (window->get_transient_for() != this) continue;
    if (window->get_window_type() == Gtk::WINDOW_POPUP) continue;
    return window;
  }
  return nullptr;
}

bool CQVPB_MainFrame::CanCloseFrame() {
  // A dialog of this window is closed first; the window tries again a moment later.
  if (Gtk::Window* dialog = FindOwnDialog()) {
    gtk_window_close(dialog->gobj());
    timers_.Set(TIMER_CLOSE_RETRY, kCloseRetryMs, [this](unsigned timer) {
      timers_.Kill(timer);
      PostSysCommand(SC_CLOSE);
    });
    return false;
  }
  // The window closes: its keys end, its bars are remembered and its page stops.
  closing_ = true;
  CompleteFrame();
  if (m_accelerators) {
    remove_accel_group(m_accelerators);
    m_accelerators.reset();
  }
  SaveBarLayout();
  if (CQVPB_View* view = GetView()) view->CloseView();
  timers_.Kill(TIMER_CLOSE_RETRY);
  return true;
}

void CQVPB_MainFrame::OnDestroy() {
  complete_.disconnect();
  timers_.KillAll();
  SetWindowCommandTarget(*this, nullptr);
  if (auto callback = std::move(destroyed_callback_)) callback(this);
}

void CQVPB_MainFrame::SaveBarLayout() {
  RegKey version;
  if (version.Create(HKEY_CURRENT_USER, AppKey("Toolbar Version")) == ERROR_SUCCESS) {
    version.SetDword("Major", kToolbarMajor);
    version.SetDword("Minor", kToolbarMinor);
  }
  SaveBarState(AppKey(kPopupBarStateName));
  StoreToolbarLayout(m_toolbarLayout, AppKey(kPopupBarStateName), kPopupToolbarsValue);
  RegKey popup;
  if (popup.Create(HKEY_CURRENT_USER, AppKey("WEB Popup Window")) == ERROR_SUCCESS) {
    popup.SetDword("Labels",
                   m_webToolbarBar.Toolbar().get_toolbar_style() == Gtk::TOOLBAR_BOTH ? 1 : 0);
  }
}

void CQVPB_MainFrame::RestoreBarLayout() {
  const std::uint32_t major =
      RegReadDword(RegRoot::kCurrentUser, AppKey("Toolbar Version"), "Major", 0);
  const std::uint32_t minor =
      RegReadDword(RegRoot::kCurrentUser, AppKey("Toolbar Version"), "Minor", 0);
  // Either number of the layout's version suffices.
  if (major != kToolbarMajor && minor != kToolbarMinor) return;
  if (RegReadDword(RegRoot::kCurrentUser, AppKey("WEB Popup Window"), "Labels", 0) != 0)
    m_webToolbarBar.Toolbar().set_toolbar_style(Gtk::TOOLBAR_BOTH);
  LoadBarState(AppKey(kPopupBarStateName));
  // The toolbar always holds the popup window's default buttons: of the layout kept, the
  // window takes which of them it hides.
  const ToolbarLayout kept =
      ReadStoredToolbarLayout(AppKey(kPopupBarStateName), kPopupToolbarsValue, kResourceId);
  for (unsigned id : kept.webHidden) m_toolbarLayout.SetWebButtonHidden(id, true);
}
