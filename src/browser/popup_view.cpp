#include "browser/popup_view.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>

#include "browser/favorites_folder.h"
#include "browser/new_window_policy.h"
#include "platform/dialogs.h"
#include "platform/file_dialog.h"
#include "platform/image_lists.h"
#include "platform/status_bar.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"
#include "res/command_ids.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"

namespace {

// The status-bar panes of a popup window.
constexpr int kPaneBusy = 0;
constexpr int kPaneText = 1;
constexpr int kPaneProgress = 2;
constexpr int kPaneSecure = 3;
constexpr int kPaneZone = 5;

// The title as a history menu lists it: cut between characters, never empty.
std::string TravelTitle(std::string title, const std::string& address) {
  if (title.empty()) title = address;
  if (!g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr)) {
    char* valid = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
    title = valid;
    g_free(valid);
  }
  title.resize(CutUtf8(title, kMaxTravelTitleBytes).size());
  return title;
}

// The status bar's pictures are the same for every popup window: they are decoded, and the
// busy strip cut into its frames, once.
struct StatusPictures {
  Glib::RefPtr<Gdk::Pixbuf> idle = LoadBitmapResource(IDB_STATUS_IDLE);
  Glib::RefPtr<Gdk::Pixbuf> lock = LoadBitmapResource(IDB_STATUS_LOCK);
  Glib::RefPtr<Gdk::Pixbuf> unknown_zone = LoadBitmapResource(IDB_STATUS_ZONE_UNKNOWN);
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> zones;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> busy_frames;

  StatusPictures() {
    for (int zone = 0; zone < 5; ++zone)
      zones.push_back(LoadBitmapResource(StatusZoneBitmap(zone)));
    if (auto strip = LoadBitmapResource(IDB_BUSY_ANIMATION)) {
      for (int x = 0; x + 16 <= strip->get_width(); x += 16)
        busy_frames.push_back(Gdk::Pixbuf::create_subpixbuf(strip, x, 0, 16, strip->get_height()));
    }
  }
};

const StatusPictures& Pictures() {
  static const StatusPictures pictures;
  return pictures;
}

PopupRect WorkArea() {
  PopupRect area{0, 0, 1024, 768};
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return area;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return area;
  GdkRectangle rect{};
  gdk_monitor_get_workarea(monitor, &rect);
  if (rect.width > 0 && rect.height > 0) area = {rect.x, rect.y, rect.width, rect.height};
  return area;
}

}  // namespace

PopupRect PlacePopupWindow(const WindowFeatures& features, const PopupRect& frame, int extra_width,
                           int extra_height, const PopupRect& work_area) {
  // Sums are taken in 64 bits: the numbers come from the page.
  const long long max_width = std::max<long long>(kMinPopupWidth, work_area.width);
  const long long max_height = std::max<long long>(kMinPopupHeight, work_area.height);
  long long width = frame.width;
  long long height = frame.height;
  if (features.width != 0) width = std::llabs(features.width) + std::max(0, extra_width);
  if (features.height != 0) height = std::llabs(features.height) + std::max(0, extra_height);
  width = std::clamp<long long>(width, kMinPopupWidth, max_width);
  height = std::clamp<long long>(height, kMinPopupHeight, max_height);
  // The engine reports 0,0 for a window opened without a position, and the same for one a page
  // asked for at 0,0: the two cannot be told apart, and both are placed as a window without one.
  const bool positioned = features.left != 0 || features.top != 0;
  long long x = positioned ? features.left : frame.x;
  long long y = positioned ? features.top : frame.y;
  x = std::clamp<long long>(
      x, work_area.x, std::max<long long>(work_area.x, work_area.x + work_area.width - width));
  y = std::clamp<long long>(
      y, work_area.y, std::max<long long>(work_area.y, work_area.y + work_area.height - height));
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
          static_cast<int>(height)};
}

bool GetTravelLogTitles(const WebBrowser* browser, int kind, std::vector<std::string>* titles) {
  if (!browser || !titles) return false;
  titles->clear();
  // The browser lists an entry's title, or its address when it has none.
  auto cut = [](std::vector<std::string> list) {
    for (std::string& title : list) title = TravelTitle(std::move(title), {});
    return list;
  };
  if (kind == 1) {
    *titles = cut(browser->BackTitles());
  } else if (kind == 2) {
    *titles = cut(browser->ForwardTitles());
  } else {
    std::vector<std::string> back = cut(browser->BackTitles());
    titles->assign(back.rbegin(), back.rend());
    titles->push_back(TravelTitle(browser->Title(), browser->LocationURL()));
    for (std::string& title : cut(browser->ForwardTitles())) titles->push_back(std::move(title));
  }
  return true;
}

CQVPB_View::CQVPB_View() {
  // The view reports its own state to its frame, and its pages keep the zoom they have.
  ReportTo(this);
  applies_page_zoom_ = false;
}

CQVPB_View::~CQVPB_View() {
  close_timers_.KillAll();
  release_size_.disconnect();
  frame_watch_.disconnect();
  show_job_.disconnect();
  ReportTo(nullptr);
}

CQVPB_View* CQVPB_View::CreatePopupView(CQVPB_FrameSite* frame, Gtk::Container& parent,
                                        const CQVH_HTMLView* opener) {
  Gtk::Main::init_gtkmm_internals();
  auto view = std::make_unique<CQVPB_View>();
  view->frame_ = frame;
  view->user_window_ = opener && opener->browser() && opener->browser()->NewWindowKeyState() != 0;
  if (!view->Create(parent, opener)) return nullptr;  // Freed here, exactly once.
  return view.release();
}

void CQVPB_View::SetupStatusBar(CXBCGPStatusBar* bar) {
  status_bar_ = bar;
  if (bar) PrepareStatusBar(*bar);
}

void CQVPB_View::PrepareStatusBar(CXBCGPStatusBar& bar) {
  SetUpMainFramePanes(bar, Pictures().idle);
}

void CQVPB_View::CloseView() {
  MarkClosed();
  show_job_.disconnect();
  close_timers_.KillAll();
  if (browser()) browser()->Stop();
}

void CQVPB_View::OnInitialUpdate() { address_shown_ = true; }

// ---------------------------------------------------------------------------------------------
// Window features

void CQVPB_View::OnWindowReady() {
  if (IsClosed() || features_applied_ || show_job_.connected()) return;
  // The engine says the window may show in the middle of its messages about the new page,
  // among them the ones that start loading it. Showing the window realizes and lays out its
  // bars, which held those messages up; once the engine's pending messages are handled, the
  // page loads sooner and the window shows no later. A window closed meanwhile never shows.
  show_job_ = Glib::signal_idle().connect(
      [this] {
        ApplyWindowFeatures();
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

void CQVPB_View::ApplyWindowFeatures() {
  features_applied_ = true;
  if (!frame_ || !browser()) return;
  const WindowFeatures features = user_window_ ? WindowFeatures() : browser()->GetWindowFeatures();
  // The address bar shows exactly when the toolbar shows.
  frame_->ShowBars(features.menu_bar, features.tool_bar, features.tool_bar, features.status_bar);
  Gtk::Window& window = frame_->FrameWindow();
  const int extra_height = FrameExtraHeight();
  const int extra_width = 0;  // The bars lie above and below the page.
  // The window keeps its own size where the page gave none, asked of the display only then. A
  // window the page gave no place is placed by the window manager, as any new window is.
  int frame_width = 0, frame_height = 0;
  if (features.width == 0 || features.height == 0) window.get_size(frame_width, frame_height);
  const bool positioned = features.left != 0 || features.top != 0;
  const PopupRect placed = PlacePopupWindow(features, {0, 0, frame_width, frame_height},
                                            extra_width, extra_height, WorkArea());
  window.set_resizable(features.resizable);
  FitFrame(placed, extra_width, extra_height, positioned);
  if (features.width != 0 || features.height != 0) {
    asked_width_ = std::max(1, placed.width - extra_width);
    asked_height_ = std::max(1, placed.height - extra_height);
  }
  window.show();
}

int CQVPB_View::FrameExtraHeight() {
  // The frame's bars, measured with the page at its least; the size the page asks for is set
  // right after, before anything is laid out.
  set_size_request(1, 1);
  int minimum_height = 0, natural_height = 0;
  frame_->FrameWindow().get_preferred_height(minimum_height, natural_height);
  return std::max(0, minimum_height - 1);
}

void CQVPB_View::OnWindowFrameRequest(int left, int top, int width, int height) {
  // Until the window has taken the features it was opened with, the engine reports those.
  if (IsClosed() || !features_applied_ || !frame_) return;
  Gtk::Window& window = frame_->FrameWindow();
  PopupRect actual;
  window.get_position(actual.x, actual.y);
  window.get_size(actual.width, actual.height);
  // The engine fills in what a script leaves as it is (the place for resizeTo, the size for
  // moveTo) from the window as the display reported it when the script ran. While a request
  // is on its way, that may be the window before or after it; either way that part stays as
  // the last request has it, not as the display had it.
  auto unchanged = [&](int asked_a, int asked_b, int actual_a, int actual_b, int fit_a, int fit_b,
                       int before_a, int before_b) {
    if (asked_a == actual_a && asked_b == actual_b) return true;
    return pending_frame_ && ((asked_a == fit_a && asked_b == fit_b) ||
                              (asked_a == before_a && asked_b == before_b));
  };
  const PopupRect base = pending_frame_ ? *pending_frame_ : actual;
  PopupRect wanted{left, top, width, height};
  if (unchanged(left, top, actual.x, actual.y, base.x, base.y, before_fit_.x, before_fit_.y)) {
    wanted.x = base.x;
    wanted.y = base.y;
  }
  if (unchanged(width, height, actual.width, actual.height, base.width, base.height,
                before_fit_.width, before_fit_.height)) {
    wanted.width = base.width;
    wanted.height = base.height;
  }
  // The page asks for the window's outer size; the page's area is that less the frame's bars.
  // The window stays on the screen, as a window the page opened does.
  const int extra_width = 0;
  const int extra_height = FrameExtraHeight();
  WindowFeatures asked;
  asked.width = std::max(1, wanted.width - extra_width);
  asked.height = std::max(1, wanted.height - extra_height);
  const PopupRect placed = PlacePopupWindow(asked, {wanted.x, wanted.y, base.width, base.height},
                                            extra_width, extra_height, WorkArea());
  if (!frame_watch_.connected()) {
    // A request is on its way until the display reports the window where it asked.
    frame_watch_ = window.signal_configure_event().connect(
        [this](GdkEventConfigure* event) {
          if (!pending_frame_ || !frame_) return false;
          int x = 0, y = 0;
          frame_->FrameWindow().get_position(x, y);
          if (event->width == pending_frame_->width && event->height == pending_frame_->height &&
              x == pending_frame_->x && y == pending_frame_->y) {
            pending_frame_.reset();
          }
          return false;
        },
        false);
  }
  before_fit_ = base;
  pending_frame_ = placed;
  FitFrame(placed, extra_width, extra_height, placed.x != actual.x || placed.y != actual.y);
}

void CQVPB_View::FitFrame(const PopupRect& placed, int extra_width, int extra_height,
                          bool move) {
  Gtk::Window& window = frame_->FrameWindow();
  const int content_width = std::max(1, placed.width - extra_width);
  const int content_height = std::max(1, placed.height - extra_height);
  release_size_.disconnect();
  set_size_request(content_width, content_height);
  window.resize(placed.width, placed.height);
  if (move) window.move(placed.x, placed.y);
  if (!window.get_resizable()) return;  // The page's area stays as it is.
  // Once the page has its size, the user may make the window smaller again.
  release_size_ = signal_size_allocate().connect(
      [this, content_width, content_height](Gtk::Allocation& allocation) {
        if (allocation.get_width() != content_width || allocation.get_height() != content_height)
          return;
        release_size_.disconnect();
        set_size_request(-1, -1);
      });
}

// ---------------------------------------------------------------------------------------------
// State shown by the frame

void CQVPB_View::OnURLChanged(CQV_WEBView*, const std::string& url) {
  if (frame_ && address_shown_) frame_->SetAddress(url);
}

void CQVPB_View::OnURLChanged2(CQV_WEBView*, const std::string&) {}

std::string CQVPB_View::WindowTitle(const std::string& page_title) {
  if (!page_title.empty()) return FormatText(IDS_POPUP_WINDOW_TITLE, page_title);
  // The first field of the window's document string is its name.
  std::string name;
  ExtractSubString(name, LoadString(IDR_POPUP_BROWSER), 0);
  return name;
}

void CQVPB_View::OnTitleChanged(CQV_WEBView*, const std::string& title) {
  if (frame_) frame_->FrameWindow().set_title(WindowTitle(title));
}

CQVH_HTMLView* CQVPB_View::OnNewWindow(CQV_WEBView*, WebBrowser** browser, unsigned) {
  // A page in a popup window always gets another popup window, whatever the switches say.
  return CreatePopupForNewWindow(this, browser);
}

void CQVPB_View::OnViewState(CQV_WEBView*, int code, long value, const std::string& text,
                             long extra) {
  switch (code) {
    case kViewStateStatusText:
      if (status_bar_) status_bar_->SetPaneText(kPaneText, text);
      break;
    case kViewStateProgress:
      ShowProgress(value, extra);
      break;
    case kViewStateBusy:
      ShowBusy(value != 0);
      if (value == 0 && frame_) frame_->OnPageLoaded();
      break;
    case kViewStateSecure:
      ShowSecure(static_cast<int>(value));
      break;
    case kViewStateZone:
      ShowZone(static_cast<int>(value));
      break;
    case kViewStateComplete:
      if (frame_ && address_shown_ && browser()) frame_->SetAddress(browser()->LocationURL());
      break;
    case kViewStateClosed:
      // The page closed its window: the frame is asked to close until it does, so that a
      // dialog of the window that is open now is closed first.
      if (!frame_) break;
      frame_->PostClose();
      close_timers_.Set(TIMER_CLOSE_RETRY, kCloseRetryMs, [this](unsigned) {
        if (frame_) frame_->PostClose();
      });
      break;
    default:
      break;
  }
}

void CQVPB_View::ShowBusy(bool busy) {
  busy_ = busy;
  if (!status_bar_) return;
  if (busy) {
    status_bar_->SetPaneAnimation(kPaneBusy, Pictures().busy_frames, 500);
  } else {
    // Setting the picture ends the animation as well; emptying the pane first would only make
    // the bar hide the picture and lay itself out again.
    status_bar_->SetPaneIcon(kPaneBusy, Pictures().idle);
  }
}

void CQVPB_View::ShowZone(int zone) {
  if (zone == zone_) return;
  zone_ = zone;
  if (!status_bar_) return;
  const bool known = zone >= 0 && zone <= 4;
  status_bar_->SetPaneIcon(kPaneZone, known ? Pictures().zones[static_cast<std::size_t>(zone)]
                                            : Pictures().unknown_zone);
  status_bar_->SetPaneText(kPaneZone,
                           LoadString(known ? IDS_ZONE_MY_COMPUTER + zone : IDS_ZONE_UNKNOWN));
}

void CQVPB_View::ShowSecure(int secure) {
  if (secure == secure_) return;
  secure_ = secure;
  if (!status_bar_) return;
  status_bar_->SetPaneText(kPaneSecure, "");
  status_bar_->SetPaneIcon(kPaneSecure, secure ? Pictures().lock : Glib::RefPtr<Gdk::Pixbuf>());
  status_bar_->SetPaneWidth(kPaneSecure, secure ? 0 : 20);
}

void CQVPB_View::ShowProgress(long progress, long maximum) {
  if (!status_bar_) return;
  // A pane given a style anew is styled and laid out anew, with its window: the style is set
  // only when it changes, not at every step of the progress.
  const unsigned style = maximum <= 0 ? SBPS_NOBORDERS : SBPS_NORMAL;
  if (status_bar_->GetPaneStyle(kPaneProgress) != style)
    status_bar_->SetPaneStyle(kPaneProgress, style);
  if (maximum <= 0) {
    if (status_bar_->HasPaneProgressBar(kPaneProgress))
      status_bar_->EnablePaneProgressBar(kPaneProgress, 0);
    return;
  }
  // The bar shades from dark blue at its start to blue at its end.
  status_bar_->EnablePaneProgressBar(kPaneProgress, maximum, false, 0x800000, 0xFF0000);
  status_bar_->SetPaneProgress(kPaneProgress, std::clamp(progress, 0L, maximum));
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CQVPB_View::OnCommand(unsigned id, int source) {
  id &= 0xFFFF;
  if (IsClosed() || !browser()) return false;
  if (id >= ID_FAVORITE_FIRST && id <= ID_FAVORITE_LAST) {
    const std::string url = GetFavoriteUrlByCommand(id);
    if (!url.empty()) Navigate2(url);
    return true;
  }
  switch (id) {
    case ID_FILE_OPEN: {
      // A file of the computer, chosen in the program's file dialog, opens in this window.
      std::weak_ptr<const void> alive = Watch();
      CFileDialogEx dialog(true, nullptr, nullptr, OFN_HIDEREADONLY,
                           LoadString(IDS_POPUP_OPEN_FILTER).c_str(),
                           frame_ ? &frame_->FrameWindow() : nullptr);
      if (dialog.DoModal() == IDOK && !alive.expired() && !IsClosed() &&
          !dialog.GetPathName().empty()) {
        Navigate2(dialog.GetPathName());
      }
      return true;
    }
    case ID_WEB_HOME:
      browser()->GoHome();
      return true;
    case ID_WEB_PAGE_INFO:
      MessageBox(frame_ ? &frame_->FrameWindow() : nullptr, "Will be implemented later", "To Do",
                 MB_OK);
      return true;
    case ID_WEB_ZOOM_25:
    case ID_WEB_ZOOM_50:
    case ID_WEB_ZOOM_100:
    case ID_WEB_ZOOM_150:
    case ID_WEB_ZOOM_200: {
      // The zoom of a popup is worked out as in a Page-Tab, but the page is not changed.
      static constexpr int kPercents[] = {25, 50, 100, 150, 200};
      NoteZoom(kPercents[id - ID_WEB_ZOOM_25]);
      return true;
    }
    case ID_WEB_ZOOM_IN: {
      const int zoom = GetZoom() > 0 ? GetZoom() : 100;
      NoteZoom(std::min(1000, zoom + 10));
      return true;
    }
    case ID_WEB_ZOOM_OUT: {
      const int zoom = GetZoom() > 0 ? GetZoom() : 100;
      NoteZoom(zoom < 20 ? 10 : std::max(10, zoom - 10));
      return true;
    }
    default:
      return CQV_WEBView::OnCommand(id, source);
  }
}

bool CQVPB_View::OnUpdateCommandUI(CCmdUI& ui) {
  const unsigned id = ui.m_nID;
  if ((id >= ID_FAVORITE_FIRST && id <= ID_FAVORITE_LAST) ||
      (id >= ID_WEB_ZOOM_25 && id <= ID_WEB_ZOOM_OUT)) {
    ui.Enable(true);
    ui.SetCheck(0);
    return true;
  }
  if (id == ID_WEB_NAVIGATION_RECORDING_B) {
    ui.Enable(false);
    return true;
  }
  return CQV_WEBView::OnUpdateCommandUI(ui);
}
