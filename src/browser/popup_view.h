#pragma once

// The web view of a popup browser window. It has no Section: it reports its state to its own
// frame (status-bar panes, title, address bar), applies the features of a window a page opened
// (position, size, bars, resizability) to the frame, closes the frame when the page closes its
// window, and opens every new window its pages ask for as another popup window. It shares the
// Page-Tab view's commands, encoding and history menus, with the popup's differences.

#include <optional>
#include <string>
#include <vector>

#include "browser/page_tab_view.h"
#include "platform/main_loop.h"

class CXBCGPStatusBar;

namespace Gtk {
class Window;
}

// What the popup view asks of its frame.
class CQVPB_FrameSite {
 public:
  virtual ~CQVPB_FrameSite() = default;
  // Shows or hides the four bars and lets the frame be shown from now on.
  virtual void ShowBars(bool menu_bar, bool tool_bar, bool address_bar, bool status_bar) = 0;
  // Shows the address in the address bar (once the view has allowed it).
  virtual void SetAddress(const std::string& address) = 0;
  // The frame's window (its title, position and size).
  virtual Gtk::Window& FrameWindow() = 0;
  // Asks the frame to close, as its close box would; posted, never at once.
  virtual void PostClose() = 0;
  // The page has stopped loading (told each time it does).
  virtual void OnPageLoaded() {}
};

// A rectangle of the screen, in pixels.
struct PopupRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where a window opened by a page goes. `frame` is the window's own position and outer size
// now, `extra_width` and `extra_height` what the frame adds around the page (bars, borders),
// `work_area` the part of the screen windows may use. The page's size (when it gave one)
// becomes the page's area; its position (when it gave one, that is not 0,0) the window's.
// Whatever the page asked, the window lies wholly on the work area and its outer size is at
// least 100 x 100 and at most the work area's. A popup view moves its window only when the page
// gave a position; otherwise the window manager places it, as it places any new window.
PopupRect PlacePopupWindow(const WindowFeatures& features, const PopupRect& frame, int extra_width,
                           int extra_height, const PopupRect& work_area);

// The smallest outer size of a window a page opened.
constexpr int kMinPopupWidth = 100;
constexpr int kMinPopupHeight = 100;

// The titles of the back (kind 1) or forward (kind 2) entries of the browser's history,
// nearest first, or of both around the current entry (any other kind: back entries from the
// farthest, the current one, then the forward ones). Every entry is listed: a title longer
// than kMaxTravelTitleBytes is cut there (between characters), and an entry without a title
// shows its address. False without a browser.
bool GetTravelLogTitles(const WebBrowser* browser, int kind, std::vector<std::string>* titles);
constexpr std::size_t kMaxTravelTitleBytes = 259;

class CQVPB_View : public CQV_WEBView, private IQV_WEBViewOwner {
 public:
  static constexpr unsigned TIMER_CLOSE_RETRY = 1002;
  static constexpr unsigned kCloseRetryMs = 1000;

  CQVPB_View();
  ~CQVPB_View() override;

  // The caption of a popup window whose page has `page_title`: the page's title and the
  // program's name; a page without a title (or no page yet) leaves the window's own name.
  static std::string WindowTitle(const std::string& page_title);

  // Makes the view inside `parent` for `frame`, related to `opener`'s browser when a page
  // asked for the window. Null (with nothing left behind) when the browser cannot be made.
  static CQVPB_View* CreatePopupView(CQVPB_FrameSite* frame, Gtk::Container& parent,
                                     const CQVH_HTMLView* opener);

  // Keeps the frame's status bar and sets up its panes.
  void SetupStatusBar(CXBCGPStatusBar* bar);
  // Lays out the panes of a popup window's status bar as its view shows them while idle. A
  // frame may do it before it has a view; SetupStatusBar does it again and then changes
  // nothing.
  static void PrepareStatusBar(CXBCGPStatusBar& bar);
  // The frame closes: events are ignored from now on and the page stops.
  void CloseView();
  // The frame may show addresses from now on (the view's initial update).
  void OnInitialUpdate();
  // Whether the features of a window a page opened have been applied (or none were to be).
  bool FeaturesApplied() const { return features_applied_; }
  // The page's area the features asked for, after the placement rules; 0 x 0 when none.
  int AskedWidth() const { return asked_width_; }
  int AskedHeight() const { return asked_height_; }

  // The popup's commands: the Page-Tab view's, with its differences (Home, Page Info, zoom,
  // Favorites, navigation recording).
  bool OnCommand(unsigned id, int source) override;
  bool OnUpdateCommandUI(CCmdUI& ui) override;

  bool IsBusy() const { return busy_; }

 protected:
  void OnWindowReady() override;

 private:
  // The view reports to itself: the frame's status bar, title and address bar.
  void OnURLChanged(CQV_WEBView* view, const std::string& url) override;
  void OnURLChanged2(CQV_WEBView* view, const std::string& url) override;
  void OnTitleChanged(CQV_WEBView* view, const std::string& title) override;
  CQVH_HTMLView* OnNewWindow(CQV_WEBView* view, WebBrowser** browser, unsigned cause) override;
  void OnViewState(CQV_WEBView* view, int code, long value, const std::string& text,
                   long extra) override;

  void ApplyWindowFeatures();
  // A page moved or sized its window by script.
  void OnWindowFrameRequest(int left, int top, int width, int height) override;
  // Gives the window the outer rectangle `placed`, of which the page's area is all but
  // `extra_width` x `extra_height`, and moves it there when `move` is set.
  void FitFrame(const PopupRect& placed, int extra_width, int extra_height, bool move);
  // The height of the frame's bars around the page.
  int FrameExtraHeight();
  void ShowBusy(bool busy);
  void ShowZone(int zone);
  void ShowSecure(int secure);
  void ShowProgress(long progress, long maximum);

  CQVPB_FrameSite* frame_ = nullptr;
  CXBCGPStatusBar* status_bar_ = nullptr;
  bool address_shown_ = false;
  bool features_applied_ = false;
  // The user asked for this window (a click with keys, the context menu): the page's window
  // features are not the page's to give.
  bool user_window_ = false;
  int asked_width_ = 0;
  int asked_height_ = 0;
  int zone_ = -2;
  int secure_ = 0;
  bool busy_ = false;
  TimerSet close_timers_;
  sigc::connection release_size_;
  // The window's outer rectangle that a script asked for last, until the display has it.
  std::optional<PopupRect> pending_frame_;
  PopupRect before_fit_;  // the window as it was asked to be before that request
  sigc::connection frame_watch_;
  sigc::connection show_job_;  // Shows the window the engine said may show.
};
