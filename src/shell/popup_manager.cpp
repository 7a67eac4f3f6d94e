#include "shell/popup_manager.h"

#include <glibmm/main.h>

#include <algorithm>

#include "browser/new_window_policy.h"
#include "browser/popup_view.h"
#include "cabinet/web_options.h"
#include "engine/web_browser.h"
#include "platform/main_loop.h"
#include "shell/desktop.h"
#include "shell/popup_frame.h"

CQV_PopupManager::CQV_PopupManager() {
  SetPopupWindowFactory([this](const CQVH_HTMLView* opener, WebBrowser** browser) {
    return static_cast<CQVH_HTMLView*>(CreatePopupForNewWindow(opener, browser));
  });
  CQV_WEBView::SetPopupFactory([this](CQV_WEBView* opener, WebBrowser** browser) {
    return static_cast<CQVH_HTMLView*>(CreatePopupForNewWindow(opener, browser));
  });
}

CQV_PopupManager::~CQV_PopupManager() {
  SetPopupWindowFactory({});
  CQV_WEBView::SetPopupFactory({});
  spare_job_.disconnect();
  if (spare_) spare_->DestroyWindow();
  spare_.reset();
  const std::vector<std::unique_ptr<CQVPB_MainFrame>> open = std::move(list_);
  list_.clear();
  for (const std::unique_ptr<CQVPB_MainFrame>& frame : open) {
    frame->SetDestroyedCallback({});
    frame->DestroyWindow();
  }
}

int CQV_PopupManager::MaxPopups() {
  const CQV_WebOptions* options = GetWebOptions();
  return options ? options->maxPageTabs : 10;
}

CQVPB_MainFrame* CQV_PopupManager::CreateFrame(const CQVH_HTMLView* opener) {
  // A page that opens windows in a loop gets no more than the options allow: every top-level
  // web window costs the display server dearly.
  if (GetPopupCount() >= MaxPopups()) return nullptr;
  std::unique_ptr<CQVPB_MainFrame> frame = std::move(spare_);
  if (!frame) frame = std::make_unique<CQVPB_MainFrame>();
  if (!frame->LoadFrame(opener)) {
    frame->DestroyWindow();
    return nullptr;
  }
  frame->SetDestroyedCallback([this](CQVPB_MainFrame* gone) { OnFrameDestroyed(gone); });
  // The next window is made ready once this one has its page, so that it takes nothing from
  // the page's loading.
  frame->SetPageLoadedCallback([this] { PrepareSpare(); });
  list_.push_back(std::move(frame));
  return list_.back().get();
}

void CQV_PopupManager::PrepareSpare() {
  if (spare_ || spare_job_.connected()) return;
  // Below the engine's messages and the drawing of the windows: the window that was just asked
  // for gets its page and shows first.
  spare_job_ = Glib::signal_idle().connect(
      [this] {
        auto frame = std::make_unique<CQVPB_MainFrame>();
        if (frame->PrepareFrame()) {
          spare_ = std::move(frame);
        } else {
          frame->DestroyWindow();
        }
        return false;
      },
      Glib::PRIORITY_LOW);
}

void CQV_PopupManager::OnFrameDestroyed(CQVPB_MainFrame* frame) {
  // The posted call holds the frame and deletes it once the call that destroyed its window has
  // returned.
  std::shared_ptr<CQVPB_MainFrame> gone = RemovePopup(frame);
  if (gone) PostCall([gone]() mutable { gone.reset(); });
}

CQVPB_View* CQV_PopupManager::CreatePopupForNewWindow(const CQVH_HTMLView* opener,
                                                      WebBrowser** browser) {
  if (browser) *browser = nullptr;
  CQVPB_MainFrame* frame = CreateFrame(opener);
  CQVPB_View* view = frame ? frame->GetView() : nullptr;
  if (!view) return nullptr;
  if (browser) *browser = view->browser();
  return view;
}

CQVPB_MainFrame* CQV_PopupManager::CreateEmptyPopup(bool show) {
  CQVPB_MainFrame* frame = CreateFrame(nullptr);
  CQVPB_View* view = frame ? frame->GetView() : nullptr;
  if (!view) return nullptr;
  if (NewPopupContentSwitch() == 1 && view->browser()) {
    view->browser()->GoHome();
  } else {
    view->Navigate2("about:blank");
  }
  if (show) {
    // No page set features for this window: it keeps its bars as they were last. The bars and
    // their remembered layout are in place only once the frame is complete, so it completes
    // before they are read.
    frame->CompleteFrame();
    frame->ShowBars(frame->IsControlBarVisible(kMenuBarId),
                    frame->IsControlBarVisible(kWebToolbarId),
                    frame->IsControlBarVisible(kAddressBarId),
                    frame->IsControlBarVisible(kStatusBarId));
    frame->ActivateFrame();
  }
  return frame;
}

int CQV_PopupManager::CountBusyPopups() {
  int busy = 0;
  for (auto it = list_.rbegin(); it != list_.rend(); ++it)
    if ((*it)->QueryBusy() == CQVPB_MainFrame::kBusyAnswer) ++busy;
  return busy;
}

bool CQV_PopupManager::CloseAllPopups() {
  const std::size_t count = list_.size();
  // Each attempt asks the next window in turn, so that a window that keeps a dialog open does
  // not keep the others from being asked; every window is asked up to three times. The request
  // is sent, not posted: the close query runs inside a posted call more often than not (the
  // Exit command posts it), and posted calls wait until the one that runs has returned, so a
  // posted request would reach no window before the query gives its answer. The list is read
  // again after each attempt: closed windows leave it while the loop runs.
  std::size_t next = 0;
  for (std::size_t attempt = 0; attempt < 3 * count && !list_.empty(); ++attempt) {
    if (next >= list_.size()) next = 0;
    CQVPB_MainFrame* frame = list_[next].get();
    frame->SendSysCommand(SC_CLOSE);
    PumpPendingMessages(100);
    // A window that stayed is passed over; one that went left its place to the next.
    const auto stayed = std::find_if(list_.begin(), list_.end(),
                                     [frame](const auto& open) { return open.get() == frame; });
    if (stayed != list_.end()) next = static_cast<std::size_t>(stayed - list_.begin()) + 1;
  }
  return list_.empty();
}

CQVPB_MainFrame* CQV_PopupManager::FindPopupOfFocus() {
  for (auto it = list_.rbegin(); it != list_.rend(); ++it)
    if ((*it)->is_active()) return it->get();
  return nullptr;
}

std::unique_ptr<CQVPB_MainFrame> CQV_PopupManager::RemovePopup(CQVPB_MainFrame* frame) {
  for (auto it = list_.rbegin(); it != list_.rend(); ++it) {
    if (it->get() == frame) {
      std::unique_ptr<CQVPB_MainFrame> taken = std::move(*it);
      list_.erase(std::next(it).base());
      return taken;
    }
  }
  return nullptr;
}
