#pragma once

// The popup manager: makes the popup browser windows (for pages' new-window requests that the
// policy does not turn into Page-Tabs, for every new window asked for inside a popup window,
// and for the New Popup command) and keeps the list of open ones, which the close query counts,
// asks whether they are busy, and closes.

#include <sigc++/connection.h>

#include <memory>
#include <vector>

#include "shell/app.h"

class CQVH_HTMLView;
class CQVPB_MainFrame;
class CQVPB_View;
class WebBrowser;

class CQV_PopupManager : public IQV_PopupWindows {
 public:
  // Installs the manager's factory for the popup windows of the new-window policy and of views
  // without an owner.
  CQV_PopupManager();
  // Destroys the popup windows still open and removes the factories.
  ~CQV_PopupManager() override;
  CQV_PopupManager(const CQV_PopupManager&) = delete;
  CQV_PopupManager& operator=(const CQV_PopupManager&) = delete;

  // A popup window for a new-window request, related to `opener`; `*browser` gets its browser.
  // Hidden until the page's window features are applied. Null when no window can be made, or
  // when as many popup windows are open as the options allow Page-Tabs in a Section.
  CQVPB_View* CreatePopupForNewWindow(const CQVH_HTMLView* opener, WebBrowser** browser);
  // An empty popup window showing the home page or "about:blank" (the desktop's new-popup
  // content setting), shown at once when `show` is set. Null as above.
  CQVPB_MainFrame* CreateEmptyPopup(bool show);

  int GetPopupCount() override { return static_cast<int>(list_.size()); }
  int CountBusyPopups() override;
  bool CloseAllPopups() override;
  // The popup window that holds the focus, or null.
  CQVPB_MainFrame* FindPopupOfFocus();
  // Takes a frame off the list and gives it to the caller; null when it was not listed.
  std::unique_ptr<CQVPB_MainFrame> RemovePopup(CQVPB_MainFrame* frame);
  const std::vector<std::unique_ptr<CQVPB_MainFrame>>& Popups() const { return list_; }
  // The most popup windows open at once: the options' maximum of Page-Tabs in a Section.
  static int MaxPopups();

 private:
  CQVPB_MainFrame* CreateFrame(const CQVH_HTMLView* opener);
  void OnFrameDestroyed(CQVPB_MainFrame* frame);
  // Makes the next window ready, hidden and without a view, when the loop has nothing else to
  // do, unless one is ready or on its way.
  void PrepareSpare();

  // Open frames, oldest first. A frame whose window goes is taken off the list and deleted
  // once the call that destroyed the window has returned.
  std::vector<std::unique_ptr<CQVPB_MainFrame>> list_;
  // A frame made ready for the next window a page asks for. It is made once a window has
  // loaded its page, so that a page that opens windows gets its next one sooner, and a program
  // whose pages open none keeps no hidden window.
  std::unique_ptr<CQVPB_MainFrame> spare_;
  sigc::connection spare_job_;
};
