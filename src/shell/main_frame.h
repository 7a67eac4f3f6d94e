#pragma once

// The main window: menu bar, web toolbar, address bar, status bar, side bar and the desktop
// child frame that holds the two-row tab control. It is the head of the command chain and of
// the update-UI chain, and every close request passes its close handling.

#include <gtkmm/box.h>
#include <gtkmm/toolbar.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/address_bar.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/frame_window.h"
#include "platform/main_loop.h"
#include "platform/status_bar.h"
#include "res/resource_ids.h"
#include "shell/side_bar.h"
#include "shell/toolbar_layout.h"
#include "shell/web_toolbar_bar.h"

class CQV_App;
class CQV_CustomizeSheet;
class RegKey;

// The main window's place between runs: its size and position while it is neither maximised
// nor full screen (in the toolkit's terms: the size without the window manager's frame, the
// position of that frame), and whether it was maximised.
struct FramePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

// `placement` moved, and cut where it is larger, so that it lies wholly on one of the screens
// whose usable areas are `workareas`: the one it overlaps most, or the first (the primary
// screen) when it overlaps none. Without screens it is returned as it is.
FramePlacement KeepOnScreen(FramePlacement placement, const std::vector<GdkRectangle>& workareas);

// The main window's place as the frame keeps it in the settings under `key`: its size and
// position, or nothing when one of them is not kept as a number or the size is out of bounds;
// and, in `maximized`, whether the window was maximised.
std::optional<FramePlacement> ReadStoredPlacement(const RegKey& key, bool* maximized);

// Stands for the web toolbar where a toolbar is named by its user toolbar index.
inline constexpr int kWebToolbarIndex = -1;

// The client of the main frame: it hosts one window (the two-row tab control) over its whole
// area.
class CWnd_DesktopChildFrame : public Gtk::Box {
 public:
  CWnd_DesktopChildFrame();
  // Makes `window` the hosted window, taking it out of its old parent first; null removes it.
  void SetHostedWindow(Gtk::Widget* window);
  Gtk::Widget* GetHostedWindow() const { return hosted_; }

 private:
  Gtk::Widget* hosted_ = nullptr;
};

class CQV_MainFrame : public CFrameWnd, public CommandTarget {
 public:
  explicit CQV_MainFrame(CQV_App* app);
  ~CQV_MainFrame() override;

  // Builds the bars and the client from resource 128 (menu, accelerators, title). The window
  // stays hidden. False when a bar could not be made.
  bool LoadFrame();

  // The command chain's head.
  bool OnCommand(unsigned id, int source) override;
  bool OnUpdateCommandUI(CCmdUI& ui) override;

  // Full screen: state -1 toggles; `show_command` 0 restores what the frame had before.
  void SetFullScreen(int state, int show_command);
  int IsFullScreen() const { return m_nFullScreen; }
  void ShowBars(bool menu_bar, bool web_toolbar, bool address_bar, bool status_bar, bool side_bar);

  // Shows a menu prompt across the status bar; returns the previous id.
  unsigned OnSetMessageString(unsigned id, const char* text);
  // Starts the close-retry timer that posts SC_CLOSE again.
  void StartCloseRetryTimer();
  bool IsCloseRetryTimerSet() const;

  // The menu-open hook: fills run-time menus. False while customizing.
  bool OnShowPopupMenu(Gtk::Menu* menu, unsigned placeholder);

  // ---- customizable toolbars ----
  // Customize mode: the Customize sheet is open.
  bool IsCustomizing() const { return m_bCustomizing; }
  // The open Customize sheet, or null.
  CQV_CustomizeSheet* GetCustomizeSheet() { return m_pCustomizeSheet.get(); }
  // Closes the Customize sheet when it is open, and leaves customize mode.
  void CloseCustomizeSheet();
  const ToolbarLayout& GetToolbarLayout() const { return m_toolbarLayout; }
  // The buttons of the web toolbar (kWebToolbarIndex) or of a user toolbar; empty for a user
  // toolbar that does not exist.
  std::vector<unsigned> ToolbarButtons(int toolbar) const;
  // Gives a toolbar these buttons (those no toolbar can hold are left out) and shows them.
  void SetToolbarButtons(int toolbar, std::vector<unsigned> buttons);
  // The web toolbar gets its default buttons back, all shown.
  void ResetWebToolbarButtons();
  // Makes a shown, empty user toolbar of this name (a default name when it is empty); returns
  // its index, or -1 when the frame has all the user toolbars it can have.
  int CreateUserToolbar(const std::string& name);
  bool RenameUserToolbar(int index, const std::string& name);
  bool DeleteUserToolbar(int index);
  // The toolbar widget of user toolbar `index`, or null.
  Gtk::Toolbar* GetUserToolbar(int index);
  // Fills the web toolbar and the user toolbars as the layout says; the desktop calls it once
  // the command manager, which makes the buttons, exists.
  void ApplyToolbarLayout();
  // Text labels: every button of the toolbars shows its text under its picture; without them
  // only the buttons that show their text have it beside the picture.
  void SetToolbarTextLabels(bool on);
  bool ToolbarTextLabels() const;

  CWnd_DesktopChildFrame* GetDesktopChildFrame() { return m_pChildFrame.get(); }
  CXBCGPStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CCommandMenuBar* GetMenuBar() { return m_pMenuBar.get(); }
  Gtk::Toolbar& GetWebToolbar() { return m_webToolbarBar.Toolbar(); }
  // The web toolbar's bar: the toolbar and its quick-customize arrow, whose menu shows and hides
  // the toolbar's buttons and opens the Customize sheet.
  CQV_WebToolbarBar& GetWebToolbarBar() { return m_webToolbarBar; }
  CXBCGPAddressBar& GetAddressBar() { return m_wndAddressBar; }
  // The address bar's combo button, or null.
  CXBCGPToolbarComboBoxButton_Address* GetAddressCombo() {
    return m_wndAddressBar.GetAddressButton();
  }
  CQV_SideBar& GetSideBar() { return m_wndSideBar; }

  // The window's place, kept in the workspace's settings at shut-down and given back to the
  // window as it is built, on a screen that exists.
  bool SavePlacement() const;
  void RestorePlacement();
  // The place the window had when it was last neither maximised nor full screen.
  const FramePlacement& NormalPlacement() const { return m_normalPlacement; }

  int m_nVisualStyle = 1;  // 0 the classic look, 1 the modern look
  unsigned m_nCloseRetryTimer = 0;
  int m_nFullScreen = 0;
  int m_bWasMaximized = 0;
  bool m_bCustomizing = false;  // customize mode: the Customize sheet is open
  unsigned m_nLastMessageId = 0;

 protected:
  bool CanCloseFrame() override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_configure_event(GdkEventConfigure* event) override;
  void OnDestroy() override;
  void OnWindowStateChanged() override;

 private:
  // The frame's command table (see main_frame.cpp) and the rows its commands share.
  using CommandRow = CommandTableRow<CQV_MainFrame>;
  static const CommandRow kCommandTable[];
  static bool ToggleBarOfCommand(CQV_MainFrame& frame, unsigned id, int source);
  static bool BarSwitchState(CQV_MainFrame& frame, CCmdUI& ui);
  static bool EnabledUnlessCustomizing(CQV_MainFrame& frame, CCmdUI& ui);

  void ToggleBar(unsigned id);
  void OpenCustomizeSheet();
  void FillToolbarsMenu(Gtk::Menu& menu);
  void RememberNormalPlacement();
  // The toolbar widget of kWebToolbarIndex or a user toolbar index, or null.
  Gtk::Toolbar* ToolbarWidget(int toolbar);
  // Makes the widget of a user toolbar of the layout and adds it to the frame's bars.
  void AddUserToolbarWidget(const UserToolbar& toolbar);
  // Makes the buttons of one toolbar anew from the layout.
  void RefillToolbar(int toolbar);
  // Lets the user drag the items of a toolbar: with Alt, or in customize mode without it.
  void EnableToolbarDrag(int toolbar);
  // A drag let an item of `toolbar` go at `to` (-1: off the toolbar).
  void OnToolbarItemDragged(int toolbar, int from, int to);
  // The layout changed: the open Customize sheet shows it again.
  void ToolbarLayoutChanged();
  void LoadToolbarLayout();
  bool SaveToolbarLayout() const;
  void ConnectToolbarMenu(Gtk::Toolbar& bar);

  CQV_App* m_pApp;
  std::unique_ptr<CWnd_DesktopChildFrame> m_pChildFrame;
  std::unique_ptr<CCommandMenuBar> m_pMenuBar;
  CXBCGPStatusBar m_wndStatusBar;
  // Before the web toolbar's bar, which shows it.
  ToolbarLayout m_toolbarLayout;
  CQV_WebToolbarBar m_webToolbarBar;
  CXBCGPAddressBar m_wndAddressBar;
  CQV_SideBar m_wndSideBar;
  std::array<std::unique_ptr<Gtk::Toolbar>, kMaxUserToolbars> m_userToolbars;
  std::unique_ptr<CQV_CustomizeSheet> m_pCustomizeSheet;
  Lifeline m_lifeline;
  Glib::RefPtr<Gtk::AccelGroup> m_accelerators;
  TimerSet timers_;
  FramePlacement m_normalPlacement;
  // Whether m_normalPlacement holds a size and position the window had (or was given).
  bool m_bPlacementKnown = false;
  // The toolkit settings that change the program's colours: the theme and its dark variant.
  std::vector<sigc::connection> m_themeWatch;
};
