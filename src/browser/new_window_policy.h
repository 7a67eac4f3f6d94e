#pragma once

// The new-window policy: every request for a new browser window (a page's new window in a
// Page-Tab, a new Page-Tab, the New Popup command, a page's new window in a popup window) is
// decided here from the request's cause bits and the ten new-Page-Tab switches of the options:
// it becomes a Page-Tab view, a popup browser window or nothing.
//
// The popup windows themselves belong to the popup manager of the application, which installs
// its factory here (SetPopupWindowFactory); without one, a request for a popup opens nothing.

#include <functional>

#include "browser/page_tab_view.h"

namespace Gtk {
class Container;
}

// Cause bits of a new-window request, in the order of the options' new-Page-Tab switches: bit
// i (0..9) goes with switch i.
constexpr unsigned kNewPageCauseAddressBar = 0x1;
constexpr unsigned kNewPageCauseBarLink = 0x2;
constexpr unsigned kNewPageCauseExternal = 0x4;
// kNewPageCauseSitePopup (0x8) and kNewPageCauseOpenInNewWindow (0x10): page_tab_view.h.
constexpr unsigned kNewPageCauseNewPopupCommand = 0x20;
constexpr unsigned kNewPageCauseWebSearch = 0x40;
constexpr unsigned kNewPageCauseLibraryTree = 0x80;
constexpr unsigned kNewPageCauseFavorites = 0x100;
constexpr unsigned kNewPageCauseHistory = 0x200;
constexpr unsigned kNewPageCauseSwitchBits = 0x3FF;
constexpr unsigned kNewPageCauseForcePopup = 0x10000000;
constexpr unsigned kNewPageCauseForcePageTab = 0x20000000;

// Answers of OpenNewWindow.
constexpr int kNewWindowNothing = 0;
constexpr int kNewWindowPopup = 1;
constexpr int kNewWindowPageTab = 2;

// What OpenNewWindow made: the new view, or null.
struct NewWindowResult {
  CQVH_HTMLView* view = nullptr;
};

// Which kind of window a request of `cause` becomes with the switches `switches` (bit i set
// while switch i is on): the forced popup wins over the forced Page-Tab; without either, a
// Page-Tab when a cause bit has its switch on, a popup otherwise (a cause of 0 too).
int ChooseNewWindowKind(unsigned cause, unsigned switches);

// Opens the window of a request. A Page-Tab view is made inside `parent` (hidden, for the
// caller to insert) with `owner`; a popup comes from the popup manager. A window a page asked
// for is made related to `opener`'s browser, and `*browser` gets the new window's browser.
// Returns kNewWindowNothing (with `*browser` and the result cleared), kNewWindowPopup or
// kNewWindowPageTab.
int OpenNewWindow(Gtk::Container* parent, IQV_WEBViewOwner* owner, const CQVH_HTMLView* opener,
                  unsigned cause, unsigned switches, WebBrowser** browser, NewWindowResult* result);

// The popup manager's factory: makes a popup browser window for a new-window request (related
// to `opener` when there is one), sets `*browser` to its browser and returns its view, or null.
using PopupWindowFactory =
    std::function<CQVH_HTMLView*(const CQVH_HTMLView* opener, WebBrowser** browser)>;
void SetPopupWindowFactory(PopupWindowFactory factory);
CQVH_HTMLView* CreatePopupForNewWindow(const CQVH_HTMLView* opener, WebBrowser** browser);
