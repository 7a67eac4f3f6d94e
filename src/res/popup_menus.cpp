/*
 * Defines the popup browser window's menu bar, its accelerator table and its bar menu as constexpr
 * arrays in an unnamed namespace, and exposes each only through a function that returns a
 * read-only span. The menu uses the flat, depth-ordered form of the main menu. A submenu such as
 * Send, Zoom Page, Text Size or Encoding is therefore just the deeper entries that follow its
 * titled id-0 entry. The three bar toggles appear both under View and in the bar menu, with the
 * same ids and the check flag set in both places.
 */
#include "res/popup_menus.h"

#include "res/command_ids.h"
#include "res/key_names.h"

namespace {

// Menu 714.
constexpr MenuEntry kPopupMenu[] = {
    {0, 0, "&File"},
    {1, ID_WEB_OPEN, "Open..."},
    {1, ID_WEB_SAVE_AS, "Save Page As..."},
    {1, 0, nullptr},
    {1, ID_WEB_PAGE_SETUP, "Page Setup..."},
    {1, ID_WEB_PRINT, "Print"},
    {1, ID_WEB_PRINT_PREVIEW, "Print Preview"},
    {1, 0, nullptr},
    {1, 0, "Send"},
    {2, ID_WEB_SEND_PAGE, "Send Page by E-mail..."},
    {2, ID_WEB_SEND_LINK, "Send Link by E-mail..."},
    {1, 0, nullptr},
    {1, ID_WEB_PAGE_PROPERTIES, "Page Properties..."},
    {1, 0, nullptr},
    {1, ID_WINDOW_CLOSE, "&Close"},

    {0, 0, "&Edit"},
    {1, ID_WEB_UNDO, "Undo"},
    {1, ID_WEB_REDO, "Redo"},
    {1, 0, nullptr},
    {1, ID_WEB_CUT, "Cut"},
    {1, ID_WEB_COPY, "Copy"},
    {1, ID_WEB_PASTE, "Paste from Clipboard"},
    {1, 0, nullptr},
    {1, ID_WEB_SELECT_ALL, "Select All"},
    {1, ID_WEB_CLEAR_SELECTION, "Clear Selection"},
    {1, 0, nullptr},
    {1, ID_WEB_FIND, "Find (on This Page)..."},

    {0, 0, "&View"},
    {1, ID_POPUP_VIEW_TOOLBAR, "&Toolbar", true},
    {1, ID_POPUP_VIEW_ADDRESS_BAR, "&Address Bar", true},
    {1, ID_POPUP_VIEW_STATUS_BAR, "&Status Bar", true},
    {1, 0, nullptr},
    {1, ID_WEB_BACK, "Go Back"},
    {1, ID_WEB_FORWARD, "Go Forward"},
    {1, ID_WEB_HOME, "Go Home"},
    {1, ID_WEB_STOP, "Stop"},
    {1, ID_WEB_REFRESH, "Refresh Web Page"},
    {1, 0, "Zoom Page"},
    {2, ID_WEB_ZOOM_25, "25 %"},
    {2, ID_WEB_ZOOM_50, "50 %"},
    {2, ID_WEB_ZOOM_100, "Actual Size (100 %)"},
    {2, ID_WEB_ZOOM_150, "150 %"},
    {2, ID_WEB_ZOOM_200, "200 %"},
    {2, 0, nullptr},
    {2, ID_WEB_ZOOM_IN, "Zoom-In 10 %"},
    {2, ID_WEB_ZOOM_OUT, "Zoom-Out 10 %"},
    {1, 0, nullptr},
    {1, 0, "Text Size"},
    {2, ID_WEB_TEXT_LARGEST, "Largest", true},
    {2, ID_WEB_TEXT_LARGER, "Large", true},
    {2, ID_WEB_TEXT_MEDIUM, "Medium", true},
    {2, ID_WEB_TEXT_SMALLER, "Small", true},
    {2, ID_WEB_TEXT_SMALLEST, "Smallest", true},
    {1, 0, "Encoding"},
    {2, ID_ENCODING_MENU_PLACEHOLDER, "Encoding Submenu Dummy ID"},
    {2, ID_WEB_ENCODING_PLACEHOLDER, "Encoding Submenu ID"},
    {1, 0, nullptr},
    {1, ID_WEB_VIEW_SOURCE, "View Source"},
    {1, 0, nullptr},
    {1, ID_VIEW_FULL_SCREEN, "&Full Screen", true},

    {0, 0, "F&avorites"},
    {1, ID_WEB_ADD_FAVORITE, "Add to Favorites..."},
    {1, ID_WEB_ORGANIZE_FAVORITES, "Organize Favorites..."},
    {1, 0, nullptr},
    {1, ID_WEB_FAVORITES_PLACEHOLDER, "Favorites Dummy ID"},

    {0, 0, "&Tools"},
    {1, ID_WEB_INTERNET_PROPERTIES, "Internet Properties..."},

    {0, 0, "&Help"},
    {1, ID_APP_ABOUT, "About Brenvo..."},
};

// Accelerator table 714.
constexpr AccelEntry kPopupAccelerators[] = {
    {'A', kAccelCtrl, ID_WEB_SELECT_ALL},
    {'C', kAccelCtrl, ID_WEB_COPY},
    {'F', kAccelCtrl, ID_WEB_FIND},
    {'O', kAccelCtrl, ID_WEB_OPEN},
    {'P', kAccelCtrl, ID_WEB_PRINT},
    {'V', kAccelCtrl, ID_WEB_PASTE},
    {'S', kAccelCtrl, ID_WEB_SAVE_AS},
    {'X', kAccelCtrl, ID_WEB_CUT},
    {'Y', kAccelCtrl, ID_WEB_REDO},
    {'Z', kAccelCtrl, ID_WEB_UNDO},
    {kKeyPadAdd, kAccelCtrl, ID_WEB_ZOOM_IN},
    {kKeyPadSubtract, kAccelCtrl, ID_WEB_ZOOM_OUT},
    {kKeyPadMultiply, kAccelCtrl, ID_WEB_ZOOM_100},
    {kKeyF4, 0, ID_ADDRESS_DROP_DOWN},
    {kKeyF5, 0, ID_WEB_REFRESH},
    {kKeyF11, 0, ID_VIEW_FULL_SCREEN},
    {kKeyLeft, kAccelAlt, ID_WEB_BACK},
    {kKeyRight, kAccelAlt, ID_WEB_FORWARD},
    {'X', kAccelCtrl | kAccelShift, ID_WINDOW_CLOSE},
    {'T', kAccelCtrl | kAccelShift, ID_POPUP_VIEW_TOOLBAR},
    {'A', kAccelCtrl | kAccelShift, ID_POPUP_VIEW_ADDRESS_BAR},
};

// Menu 132, first submenu.
constexpr MenuEntry kPopupBarMenu[] = {
    {0, ID_POPUP_VIEW_TOOLBAR, "&Toolbar", true},
    {0, ID_POPUP_VIEW_ADDRESS_BAR, "&Address Bar", true},
    {0, ID_POPUP_VIEW_STATUS_BAR, "&Status Bar", true},
};

}  // namespace

// The span covers all of kPopupMenu, which has static storage, so it stays valid for the whole
// run. Callers must walk it in order, since an entry's submenu is defined only by the entries
// after it.
std::span<const MenuEntry> PopupMenuEntries() { return kPopupMenu; }
// Ctrl+A and Ctrl+Shift+A differ only in the Shift bit, and so do Ctrl+X and Ctrl+Shift+X, so
// telling them apart needs the modifiers as well as the key. F4 sends ID_ADDRESS_DROP_DOWN, a
// command that no item of kPopupMenu carries.
std::span<const AccelEntry> PopupAcceleratorEntries() { return kPopupAccelerators; }
// Unlike kPopupMenu, every entry here sits at depth 0, because the array is the content of a
// submenu rather than a menu bar.
std::span<const MenuEntry> PopupBarMenuEntries() { return kPopupBarMenu; }
