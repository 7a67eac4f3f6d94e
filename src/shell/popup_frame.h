#pragma once

// A popup browser window: a top-level window of its own with a menu bar, web toolbar, address
// bar and status bar around one popup browser view. It runs its own commands and keys, answers
// the busy question of the close query, closes its own dialogs before it closes itself, and
// keeps its bar layout in the settings store.

#include <gtkmm/toolbar.h>
#include <gtkmm/windowgroup.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browser/address_bar.h"
#include "browser/popup_view.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/frame_window.h"
#include "platform/main_loop.h"
#include "platform/status_bar.h"
#include "platform/weak_ref.h"
#include "res/resource_ids.h"
#include "shell/toolbar_layout.h"
#include "shell/web_toolbar_bar.h"

// The popup window's document: it holds nothing.
class CQVPB_Doc {};

class CQVPB_MainFrame : public CFrameWnd, public CommandTarget, public CQVPB_FrameSite {
 public:
  static constexpr unsigned kResourceId = 714;
  static constexpr unsigned TIMER_CLOSE_RETRY = 1001;
  static constexpr unsigned kCloseRetryMs = 500;
  // The answer of the busy query for a frame that runs one of its commands.
  static constexpr int kBusyAnswer = 0;

  CQVPB_MainFrame();
  ~CQVPB_MainFrame() override;

  // Builds the status bar and the view (related to `opener`'s browser when a page asked for the
  // window) at once, and the other bars, menus and keys as soon as the main loop runs again
  // (CompleteFrame). A frame made ready beforehand (PrepareFrame) gets only its view, and the
  // bar layout kept in the settings store as it is now. The window stays hidden. False when the
  // status bar or the view could not be made.
  bool LoadFrame(const CQVH_HTMLView* opener);
  // Builds the whole window but its view, and works out the look and size of its bars, so that
  // the page that asks for a window later waits only for its view. The window stays hidden.
  // False when the status bar could not be made.
  bool PrepareFrame();
  // Makes the menu bar, the toolbars and the keys now, unless they are made already. Whatever
  // shows the window, or asks for one of these bars, calls it first.
  void CompleteFrame();
  // Told once, when the frame's window goes.
  void SetDestroyedCallback(std::function<void(CQVPB_MainFrame*)> callback) {
    destroyed_callback_ = std::move(callback);
  }
  // Told each time the window's page has stopped loading.
  void SetPageLoadedCallback(std::function<void()> callback) {
    page_loaded_callback_ = std::move(callback);
  }

  CQVPB_View* GetView() const { return view_.get(); }
  CXBCGPToolbarComboBoxButton_Address* GetAddressCombo() {
    CompleteFrame();
    FillBars();
    return m_wndAddressBar.GetAddressButton();
  }
  CXBCGPStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CCommandMenuBar* GetMenuBar() {
    CompleteFrame();
    return m_pMenuBar.get();
  }
  Gtk::Toolbar& GetWebToolbar() { return GetWebToolbarBar().Toolbar(); }
  // The web toolbar's bar: the toolbar and its quick-customize arrow, whose menu shows and hides
  // the toolbar's buttons.
  CQV_WebToolbarBar& GetWebToolbarBar() {
    CompleteFrame();
    FillBars();
    return m_webToolbarBar;
  }
  CXBCGPAddressBar& GetAddressBar() {
    CompleteFrame();
    FillBars();
    return m_wndAddressBar;
  }

  // CQVPB_FrameSite
  void ShowBars(bool menu_bar, bool tool_bar, bool address_bar, bool status_bar) override;
  void SetAddress(const std::string& address) override;
  Gtk::Window& FrameWindow() override { return *this; }
  void PostClose() override { PostSysCommand(SC_CLOSE); }
  void OnPageLoaded() override;

  // Shows the frame, once the view has allowed it.
  void ActivateFrame();
  // The busy query of the close query: 1 when idle, kBusyAnswer while one of the frame's
  // commands runs.
  int QueryBusy() const { return busy_ ? kBusyAnswer : 1; }
  bool IsBusy() const { return busy_ != 0; }
  // Puts the focus into the address, all of it selected.
  void FocusAddress();
  void SetFullScreen(int state, int show_command);
  bool IsFullScreen() const { return full_screen_ != 0; }

  bool OnCommand(unsigned id, int source) override;
  bool OnUpdateCommandUI(CCmdUI& ui) override;

 protected:
  bool CanCloseFrame() override;
  void OnDestroy() override;
  bool on_key_press_event(GdkEventKey* event) override;
  void OnWindowStateChanged() override;

 private:
  class BusyScope;
  // The window's command table (see popup_frame.cpp) and the rows its commands share.
  using CommandRow = CommandTableRow<CQVPB_MainFrame>;
  static const CommandRow kCommandTable[];
  static bool GoInPopup(CQVPB_MainFrame& frame, unsigned id, int source);
  static bool TogglePopupBar(CQVPB_MainFrame& frame, unsigned id, int source);
  static bool PopupBarSwitchState(CQVPB_MainFrame& frame, CCmdUI& ui);
  static bool RunBusyInView(CQVPB_MainFrame& frame, unsigned id, int source);
  bool OnShowPopupMenu(Gtk::Menu& menu, unsigned placeholder);
  void Go();
  void ToggleBar(unsigned bar_id);
  // Makes the buttons of the web toolbar and the address bar, with the address combo, once.
  void FillBars();
  // Fills the bars when one of them is visible.
  void FillVisibleBars();
  // The title, icon, status bar and client area, once. False when the status bar could not be
  // made.
  bool MakeBase();
  // Works out how large the window and its bars want to be, and so their look.
  void Measure();
  // Shows every bar, with the toolbar's labels beside its pictures and all its buttons, as a new
  // window has them, then applies the layout kept in the settings store.
  void ApplyBarLayout();
  void SaveBarLayout();
  void RestoreBarLayout();
  // Whether the keyboard is in the window's page.
  bool PageHasFocus();
  // A dialog of this window that is open now, or null.
  Gtk::Window* FindOwnDialog() const;
  // The picture beside `address` in the address bar: the page's own icon once it has arrived,
  // else the icon of the file it names, else the icon of a web page.
  Glib::RefPtr<Gdk::Pixbuf> AddressIcon(const std::string& address) const;
  // Asks for the icon of the page shown now, when the options show pages' icons.
  void FetchPageIcon();

  std::unique_ptr<CCommandMenuBar> m_pMenuBar;
  // The web toolbar's buttons that the window hides, and the bar that shows the toolbar.
  ToolbarLayout m_toolbarLayout;
  CQV_WebToolbarBar m_webToolbarBar;
  CXBCGPAddressBar m_wndAddressBar{false};
  CXBCGPStatusBar m_wndStatusBar;
  Glib::RefPtr<Gtk::AccelGroup> m_accelerators;
  // The window group of this window and of the dialogs it owns.
  Glib::RefPtr<Gtk::WindowGroup> group_;
  WeakRef<CQVPB_View> view_;
  // Visibility of the menu bar, toolbar, address bar and status bar: normal, full screen.
  int bar_records_[2][4] = {};
  int address_display_ = 0;
  int activation_permitted_ = 0;
  int busy_ = 0;
  int full_screen_ = 0;
  int was_maximized_ = 0;
  Gtk::Box* client_ = nullptr;
  int base_ = 0;  // 1 once the base is made, -1 when it could not be.
  bool closing_ = false;
  bool completed_ = false;
  bool bars_filled_ = false;
  sigc::connection complete_;
  TimerSet timers_;
  // The icon of the page at `page_icon_address_`, once it has arrived.
  Glib::RefPtr<Gdk::Pixbuf> page_icon_;
  std::string page_icon_address_;
  Lifeline icon_receiver_;
  std::uint64_t icon_requests_ = 0;
  std::function<void(CQVPB_MainFrame*)> destroyed_callback_;
  std::function<void()> page_loaded_callback_;
};
