/*
 * Decides whether a new-window request becomes a Page-Tab view, a popup window or nothing, and
 * then makes it. ChooseNewWindowKind picks the kind from the cause bits and the switches.
 * OpenNewWindow either calls the popup factory, which SetPopupWindowFactory stores in a
 * function-local static, or creates a hidden view inside the parent container. Both output
 * pointers are cleared first, so every path that returns kNewWindowNothing leaves them null.
 */
#include "browser/new_window_policy.h"

#include <gtkmm/container.h>

namespace {

PopupWindowFactory& Factory() {
  static PopupWindowFactory factory;
  return factory;
}

}  // namespace

int ChooseNewWindowKind(unsigned cause, unsigned switches) {
  if (cause & kNewPageCauseForcePopup) return kNewWindowPopup;
  if (cause & kNewPageCauseForcePageTab) return kNewWindowPageTab;
  // Example: cause 0x4 with switches 0x6 gives 0x4 & 0x6 & 0x3FF = 0x4, so it becomes a Page-Tab.
  // With switches 0x2 the result is 0, so it becomes a popup.
  return (cause & switches & kNewPageCauseSwitchBits) ? kNewWindowPageTab : kNewWindowPopup;
}

void SetPopupWindowFactory(PopupWindowFactory factory) { Factory() = std::move(factory); }

CQVH_HTMLView* CreatePopupForNewWindow(const CQVH_HTMLView* opener, WebBrowser** browser) {
  if (browser) *browser = nullptr;
  if (!Factory()) return nullptr;
  return Factory()(opener, browser);
}

int OpenNewWindow(Gtk::Container* parent, IQV_WEBViewOwner* owner, const CQVH_HTMLView* opener,
                  unsigned cause, unsigned switches, WebBrowser** browser,
                  NewWindowResult* result) {
  if (browser) *browser = nullptr;
  if (result) result->view = nullptr;
  if (ChooseNewWindowKind(cause, switches) == kNewWindowPopup) {
    WebBrowser* made_browser = nullptr;
    CQVH_HTMLView* view = CreatePopupForNewWindow(opener, &made_browser);
    if (!view) return kNewWindowNothing;
    if (browser) *browser = made_browser;
    if (result) result->view = view;
    return kNewWindowPopup;
  }
  if (!parent) return kNewWindowNothing;
  // A view that cannot be made is freed by CreateView itself, exactly once.
  CQV_WEBView* view = CQV_WEBView::CreateView(owner, *parent, opener);
  if (!view) return kNewWindowNothing;
  view->hide();
  if (browser) *browser = view->browser();
  if (result) result->view = view;
  return kNewWindowPageTab;
}
