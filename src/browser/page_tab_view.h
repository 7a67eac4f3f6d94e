#pragma once

// The live web page of one Page-Tab. The view turns every browser event into a call of its
// owner (the open Section), navigates Page-Tab links (an address with an optional script address
// run once after the page has loaded and frame addresses restored into the page's frames),
// decides whether a new-window request came from the user, and closes with a one-second
// deferred destroy during which it ignores every event.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/html_view.h"
#include "platform/commands.h"
#include "platform/main_loop.h"

namespace Gtk {
class Container;
class Menu;
class Window;
}  // namespace Gtk

class CQV_FindBar;

class CQV_WEBView;

// Codes of IQV_WEBViewOwner::OnViewState.
enum ViewStateCode {
  kViewStateStatusText = 1,  // text: the status text
  kViewStateProgress = 2,    // value: progress, extra: maximum
  kViewStateBusy = 3,        // value: 1 busy, 0 idle
  kViewStateSecure = 4,      // value: 1 for an "https:" address
  kViewStateZone = 6,        // value: the security zone
  kViewStateNavigating = 7,  // navigation starting
  kViewStateComplete = 8,    // text: the address of the completed document
  kViewStateClosed = 9,      // the page closed its window
};

// Cause bits of a new-window request.
constexpr unsigned kNewPageCauseSitePopup = 0x8;
constexpr unsigned kNewPageCauseOpenInNewWindow = 0x10;

class IQV_WEBViewOwner {
 public:
  virtual ~IQV_WEBViewOwner() = default;
  virtual void OnURLChanged(CQV_WEBView* view, const std::string& url) = 0;
  virtual void OnURLChanged2(CQV_WEBView* view, const std::string& url) = 0;
  virtual void OnTitleChanged(CQV_WEBView* view, const std::string& title) = 0;
  // Creates the view for a new-window request and sets `*browser` to its browser; returns the
  // new view, or null to open nothing.
  virtual CQVH_HTMLView* OnNewWindow(CQV_WEBView* view, WebBrowser** browser, unsigned cause) = 0;
  virtual void OnViewState(CQV_WEBView* view, int code, long value, const std::string& text,
                           long extra) = 0;
  // A file download that the view's page started has ended (saved, failed or cancelled).
  virtual void OnFileDownloadEnded(CQV_WEBView* view) { (void)view; }
};

class CQV_WEBView : public CQVH_HTMLView, public CommandTarget {
 public:
  // The class library's standard commands the view answers itself.
  static constexpr unsigned ID_FILE_OPEN = 57601;
  static constexpr unsigned ID_FILE_PRINT = 57607;
  static constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
  static constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;

  static constexpr unsigned TIMER_VIEW_CLOSE = 1002;
  static constexpr unsigned kCloseDelayMs = 1000;

  CQV_WEBView();
  ~CQV_WEBView() override;

  // Makes a view for `owner` inside `parent`. The view then belongs to its parent widget, which
  // deletes it when the view's widget is destroyed: with the parent, or at the end ClosePage
  // starts. `owner` only receives the view's events and never deletes it. Null when it could
  // not be made, in which case nothing is left behind. A view made for a page's new window
  // names the view that opened it.
  static CQV_WEBView* CreateView(IQV_WEBViewOwner* owner, Gtk::Container& parent,
                                 const CQVH_HTMLView* opener = nullptr);

  // Creates the browser (related to the opener's, when there is one) and adds the view to
  // `parent`. False, with nothing added, when the browser cannot be made.
  bool Create(Gtk::Container& parent, const CQVH_HTMLView* opener = nullptr);

  void NavigateLink(const std::string& url, const std::string& script, const std::string& frames);
  void Navigate2(const std::string& url, unsigned flags = 0, const std::string& target = {},
                 const std::string& headers = {}) override;
  // Starts the view's end, the only one besides its parent's: events are ignored from now on,
  // the owner link is cleared and the view is hidden; a second later (kCloseDelayMs) a posted
  // call destroys its widget, and with it the parent widget releases and deletes it.
  void ClosePage();
  // Replays the cached state to the owner (codes 1, 2, 4, 3, 6) when activating.
  void Activate(bool active);
  std::string GetPageTitle() const;
  // The text of the last title event: the page's title as the view reported it.
  const std::string& GetTitle() const { return Title; }
  // The page's address as the view last told its owner (OnURLChanged), empty before the first:
  // at a navigation's completion, at a download's completion outside a navigation, and when the
  // owner asks again (ReportAddress).
  const std::string& GetAddress() const { return reported_url_; }
  // Tells the owner the browser's address as it is now, as a completed navigation does. The
  // Section asks for it when it makes the view its current one.
  void ReportAddress();
  bool IsBlank() const;
  // Whether the view has shown no page at all: its first address went to a download instead.
  bool ShowsNoPage() const;
  // Titles of the back (kind 1) or forward (kind 2) list, nearest first; false for another kind.
  bool GetTravelList(int kind, std::vector<std::string>* titles) const;
  // File Open is swallowed; the print commands print the page and the preview command shows
  // its print preview. Other commands are not the view's.
  bool OnCommand(unsigned id, int source) override;

  // Moves `offset` entries back (negative) or forward in the browser's history.
  void HistoryGo(int offset);

  // The browser commands of the view (the main window's Back, Refresh, Zoom, Save, Find and so
  // on, with their history and encoding entries). True when the view took the command; false for
  // ids it does not know, for Back and Forward while there is nowhere to go, and for the
  // document commands while there is no page.
  bool OnViewCommand(unsigned id);
  // Sets the state of a browser command's button or menu item from the view's state. False,
  // with `ui` untouched, for ids the view does not answer.
  bool OnUpdateViewCommand(CCmdUI& ui);
  bool OnUpdateCommandUI(CCmdUI& ui) override;

  // Fills a run-time menu with the encodings (ids from first_id + 1, numbered from the bottom
  // of the menu) or with the back or forward history (the entry nearest to the current page
  // first, with the first history id).
  void FillEncodingMenu(Gtk::Menu& menu, unsigned first_id);
  void FillHistoryMenu(Gtk::Menu& menu, bool back);

  // Text size 0 (smallest) to 4 (largest); the browser is told only of a change.
  void SetTextSize(int size);
  // Asks for the name and folder of a new favorite for the page and writes it.
  void AddToFavorites();
  // Hands the page's address, or the page itself as an attached file, to the mail client.
  void SendLinkByMail();
  void SendPageByMail();
  // Saves the page's source to `path` with a BASE element naming its address in front, so that
  // its relative links still lead to the site. `done` gets whether the whole file was written.
  void SavePageWithBase(const std::string& path, std::function<void(bool ok)> done);
  // The find bar over the page, made when first asked for.
  CQV_FindBar& FindBar();
  bool HasFindBar() const { return static_cast<bool>(find_bar_); }

  // The most history entries a back or forward menu lists (the nearest ones).
  static constexpr std::size_t kMaxHistoryMenuEntries = 256;
  // Told of the path of each favorite the user adds, so that the Favorites can be read again.
  static void SetFavoriteAddedListener(std::function<void(const std::string& path)> listener);

  // Applies a page zoom in percent (0: the default); false when nothing was written.
  void ApplyZoom(int percent, std::function<void(bool written)> done = {});

  // The view's home link, used by the Home command. The view takes the address of its first
  // page as its home when it was made for a page's new window; its owner sets it to the link
  // that the Page-Tab was opened with.
  void SetHomeLink(const std::string& url, const std::string& script, const std::string& frames);
  const std::string& GetHomeUrl() const { return HomeUrl; }

  // What the view reports to, null once it closes.
  IQV_WEBViewOwner* GetOwner() const { return Owner; }
  // Told to close or being destroyed: from then on the view ignores every browser event.
  bool IsClosed() const { return Closed; }
  int GetTextSize() const { return TextSize; }
  // The page zoom in percent last applied, -1 before any.
  int GetZoom() const { return Zoom; }
  // 1 from the start of a load until it completed.
  int GetBusy() const { return Busy; }
  // Whether Refresh has a page to load again.
  bool CanRefreshPage() const { return CanRefresh; }
  // The address seen at the last document or download completion.
  const std::string& GetLastUrl() const { return LastUrl; }
  // The script address still to run once the page has loaded, and the frame addresses still to
  // be restored, in document order.
  const std::string& GetPendingScript() const { return PendingScript; }
  const std::vector<std::string>& GetPendingFrames() const { return PendingFrames; }
  // The browser's ids of the encoding menu last filled, by command position.
  const std::vector<unsigned>& GetEncodingIds() const { return EncodingIds; }

  // The desktop's zoom defaults, read each time a default zoom is applied. The desktop installs
  // its zoom settings here as it starts; without them every page gets 100 %.
  struct ZoomDefaults {
    int factor = 100;
    bool use_previous = false;
  };
  static void SetZoomDefaultsProvider(std::function<ZoomDefaults()> provider);
  // Opens a new-window request of a view that has no owner; the seam waits for the popup
  // manager, which installs its popup-window factory here.
  static void SetPopupFactory(std::function<CQVH_HTMLView*(CQV_WEBView*, WebBrowser**)> factory);

  // True once the page's web process has died (until the next load).
  bool ProcessGone() const { return process_gone_; }

 protected:
  void OnBeforeNavigate2(const std::string& url) override;
  void OnNavigateComplete2(const std::string& url) override;
  void OnDocumentComplete(const std::string& url) override;
  void OnDownloadBegin() override;
  void OnDownloadComplete() override;
  void OnProgressChange(long progress, long maximum) override;
  void OnStatusTextChange(const std::string& text) override;
  void OnTitleChange(const std::string& title) override;
  void OnCommandStateChange(int command, bool enabled) override;
  void OnNewWindow2(WebBrowser** browser, bool* cancel) override;
  void OnOpenInNewWindowCommand() override;
  void OnWindowClosing() override;
  void OnScriptError(const ScriptErrorInfo& error) override;
  void OnWebProcessTerminated() override;
  void OnFileDownloadEnded() override;

  // Whether each completed page gets the default page zoom (a popup window's page does not).
  bool applies_page_zoom_ = true;

  // For a view that reports to itself (a popup window's view).
  void ReportTo(IQV_WEBViewOwner* owner) { Owner = owner; }
  // The view ignores every browser event from now on.
  void MarkClosed() { Closed = true; }
  // Takes `percent` as the page zoom without applying it to the page.
  void NoteZoom(int percent) { Zoom = percent; }

 private:
  void UpdateZoneAndSecure(const std::string& url);
  void SetBusy(int busy);
  void RunPendingScript();
  void RestoreFrames();
  void State(int code, long value = 0, const std::string& text = {}, long extra = 0);
  // Keeps `url`, when there is one, as the page's address and tells the owner.
  void TellAddress(const std::string& url);

  Gtk::Window* TopWindow();
  // The view's command table, and the rows of the commands the browser runs itself.
  using CommandRow = CommandTableRow<CQV_WEBView>;
  static const CommandRow kCommandTable[];
  template <int command>
  static bool RunExecCommand(CQV_WEBView& view, unsigned id, int source);
  template <int command>
  static bool UpdateExecCommand(CQV_WEBView& view, CCmdUI& ui);
  // A zoom step (in or out) from the zoom asked for last, when that is still being applied.
  void StepZoom(int step);

  IQV_WEBViewOwner* Owner = nullptr;
  int TextSize = 2;
  bool CanGoBack = false;
  bool CanGoForward = false;
  bool CanRefresh = false;
  bool Closed = false;
  std::string Title;
  std::string HomeUrl;
  std::string HomeScript;
  std::string HomeFrames;
  bool InNavigation = false;
  bool ScriptArmed = false;
  std::string PendingScript;
  std::vector<std::string> PendingFrames;
  bool FirstLayout = true;
  std::string LastUrl;
  int Zoom = -1;
  int Busy = 0;
  std::string StatusText;
  long ProgressMax = 0;
  long Progress = 0;
  int Secure = 0;
  int Zone = -1;
  // The encoding menu's browser ids by command position, and which history list was last shown.
  std::vector<unsigned> EncodingIds;
  bool BackListShown = false;

  std::unique_ptr<CQV_FindBar> find_bar_;
  int zoom_asked_ = 0;  // The zoom being applied, 0 when none is.
  TimerSet timers_;
  Lifeline lifeline_;
  std::string script_origin_;  // Origin of the link whose script is pending.
  std::string reported_url_;   // See GetAddress.
  bool process_gone_ = false;
  bool restoring_frames_ = false;
};

// The origin ("scheme://host:port") of an address, or empty when it has none.
std::string AddressOrigin(const std::string& url);
