/*
 * Holds the main window's menu bar, the bars of its Toolbars submenu and two key tables as
 * constant arrays, and hands each out as a read-only span over the array itself. The menu tables
 * are flat: an entry with id 0 and a title opens a group whose deeper-level entries follow it, and
 * entries with neither id nor title stand between groups of commands. Key tables pair a keysym and
 * modifier flags with a command id. MainWindowKeys joins both key tables into one list, main
 * accelerators first.
 */
#include "res/menus.h"

#include <vector>

#include "res/command_ids.h"
#include "res/key_names.h"

namespace {

// Menu 128. Each title of the menu bar gathers the commands of one subject; submenus that only
// hold a placeholder are filled when they open (recent Libraries, bars, history, encodings,
// Cabinets, Page-Tabs, Favorites).
constexpr MenuEntry kMainMenu[] = {
    {0, 0, "&Library"},
    {1, ID_LIBRARY_OPEN, "&Open Library..."},
    {1, 0, "&Recent Libraries"},
    {2, ID_RECENT_LIBRARIES_PLACEHOLDER, "Recent Libraries"},
    {1, ID_LIBRARY_CLOSE, "&Close Library"},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, "E&xit"},

    {0, 0, "&Page"},
    {1, ID_WEB_OPEN, "&Open..."},
    {1, ID_WEB_SAVE_AS, "Save Page &As..."},
    {1, 0, nullptr},
    {1, ID_WEB_PAGE_SETUP, "Page Set&up..."},
    {1, ID_WEB_PRINT, "&Print..."},
    {1, ID_WEB_PRINT_PREVIEW, "Print Pre&view..."},
    {1, 0, nullptr},
    {1, 0, "S&end"},
    {2, ID_WEB_SEND_PAGE, "&Page by E-mail..."},
    {2, ID_WEB_SEND_LINK, "&Link by E-mail..."},
    {1, ID_WEB_PAGE_PROPERTIES, "P&roperties"},
    {1, ID_WEB_PAGE_INFO, "Page &Info"},
    {1, 0, nullptr},
    {1, ID_NEW_POPUP_BROWSER, "New Popup &Window"},

    {0, 0, "&Edit"},
    {1, ID_WEB_UNDO, "&Undo"},
    {1, ID_WEB_REDO, "&Redo"},
    {1, 0, nullptr},
    {1, ID_WEB_CUT, "Cu&t"},
    {1, ID_WEB_COPY, "&Copy"},
    {1, ID_WEB_PASTE, "&Paste"},
    {1, 0, nullptr},
    {1, ID_WEB_SELECT_ALL, "Select &All"},
    {1, ID_WEB_CLEAR_SELECTION, "C&lear Selection"},
    {1, 0, nullptr},
    {1, ID_WEB_FIND, "&Find on This Page..."},

    {0, 0, "&View"},
    {1, 0, "&Toolbars"},
    {2, ID_TOOLBARS_MENU_PLACEHOLDER, "Toolbars"},
    {1, ID_VIEW_CUSTOMIZE, "&Customize..."},
    {1, 0, "&Look"},
    {2, ID_VIEW_LOOK_XP, "&Classic", true},
    {2, ID_VIEW_LOOK_OFFICE2003, "&Modern", true},
    {1, 0, nullptr},
    {1, 0, "Side &Bar Page"},
    {2, ID_SIDE_BAR_DESKTOP_MANAGER, "&Desktop Manager", true},
    {2, ID_SIDE_BAR_FAVORITES, "&Favorites", true},
    {2, ID_SIDE_BAR_HISTORY, "&History", true},
    {2, ID_SIDE_BAR_CABINETS, "&Cabinets", true},
    {1, ID_VIEW_FULL_SCREEN, "F&ull Screen", true},
    {1, 0, nullptr},
    {1, ID_TOGGLE_DRAWER_TABS, "&Drawer Tabs", true},
    {1, ID_TOGGLE_SECTION_TABS, "&Section Tabs", true},
    {1, ID_TOGGLE_BOTH_TAB_ROWS, "Bot&h Tab Rows", true},
    {1, 0, "Drawer Tabs &Place"},
    {2, ID_DRAWER_TABS_TOP, "&Top", true},
    {2, ID_DRAWER_TABS_RIGHT, "&Right", true},
    {2, ID_DRAWER_TABS_BOTTOM, "&Bottom", true},
    {2, ID_DRAWER_TABS_LEFT, "&Left", true},
    {2, ID_DRAWER_TABS_RIGHT_VERTICAL, "Right, &Vertical Text", true},
    {2, ID_DRAWER_TABS_LEFT_VERTICAL, "Left, V&ertical Text", true},
    {1, 0, "Section Tabs Pl&ace"},
    {2, ID_SECTION_TABS_TOP, "&Top", true},
    {2, ID_SECTION_TABS_RIGHT, "&Right", true},
    {2, ID_SECTION_TABS_BOTTOM, "&Bottom", true},
    {2, ID_SECTION_TABS_LEFT, "&Left", true},
    {2, ID_SECTION_TABS_RIGHT_VERTICAL, "Right, &Vertical Text", true},
    {2, ID_SECTION_TABS_LEFT_VERTICAL, "Left, V&ertical Text", true},
    {1, 0, nullptr},
    {1, ID_PAGETABS_ENABLE, "&Enable Page-Tabs", true},
    {1, ID_PAGETABS_SHOW, "Page-Tab Ba&r", true},
    {1, 0, nullptr},
    {1, 0, "Te&xt Size"},
    {2, ID_WEB_TEXT_LARGEST, "&Largest", true},
    {2, ID_WEB_TEXT_LARGER, "L&arger", true},
    {2, ID_WEB_TEXT_MEDIUM, "&Medium", true},
    {2, ID_WEB_TEXT_SMALLER, "&Smaller", true},
    {2, ID_WEB_TEXT_SMALLEST, "Smalles&t", true},
    {1, 0, "&Zoom"},
    {2, ID_WEB_ZOOM_IN, "Zoom &In"},
    {2, ID_WEB_ZOOM_OUT, "Zoom &Out"},
    {2, 0, nullptr},
    {2, ID_WEB_ZOOM_25, "2&5 %", true},
    {2, ID_WEB_ZOOM_50, "5&0 %", true},
    {2, ID_WEB_ZOOM_100, "&100 %", true},
    {2, ID_WEB_ZOOM_150, "150 %", true},
    {2, ID_WEB_ZOOM_200, "&200 %", true},
    {1, 0, "E&ncoding"},
    {2, ID_ENCODING_MENU_PLACEHOLDER, "Encoding"},
    {1, ID_WEB_VIEW_SOURCE, "Page S&ource"},

    {0, 0, "&Go"},
    {1, ID_WEB_BACK, "&Back"},
    {1, ID_WEB_FORWARD, "&Forward"},
    {1, 0, "Bac&k History"},
    {2, ID_BACK_HISTORY_PLACEHOLDER, "Back History"},
    {1, 0, "Forwar&d History"},
    {2, ID_FORWARD_HISTORY_PLACEHOLDER, "Forward History"},
    {1, 0, nullptr},
    {1, ID_WEB_HOME, "&Home Page"},
    {1, ID_WEB_STOP, "&Stop"},
    {1, ID_WEB_REFRESH, "&Refresh"},
    {1, ID_WEB_SEARCH, "S&earch the Web"},

    {0, 0, "&Cabinet"},
    {1, 0, "&Cabinets"},
    {2, ID_CABINETS_MENU_PLACEHOLDER, "Cabinets"},
    {1, 0, nullptr},
    {1, ID_CLOSE_SECTION, "Close &Section"},
    {1, ID_CLOSE_SECTIONS_IN_DRAWER, "Close Sections in &Drawer"},
    {1, ID_CLOSE_ALL_SECTIONS_IN_CABINET, "Close &All Sections"},
    {1, ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT, "Close All Sections but Curr&ent"},
    {1, ID_CLOSE_SECTIONS_SHOW_LIST, "Close Sections from &List..."},

    {0, 0, "Page-&Tabs"},
    {1, ID_NEW_TAB_BLANK, "&New Blank Page-Tab"},
    {1, ID_NEW_TAB_HOME, "New Page-Tab with &Home Page"},
    {1, ID_NEW_TAB_CURRENT, "New Page-Tab with &Current Page"},
    {1, ID_TAB_LOCK, "&Lock Page-Tab", true},
    {1, ID_TAB_ADD_FAVORITE, "Add Page-Tab to &Favorites..."},
    {1, 0, nullptr},
    {1, ID_TAB_CLOSE, "Cl&ose Page-Tab"},
    {1, ID_TAB_CLOSE_ALL, "Close &All Page-Tabs"},
    {1, ID_TAB_CLOSE_ALL_KEEP_CURRENT, "Close All Page-Tabs but C&urrent"},
    {1, ID_TAB_CLOSE_SHOW_LIST, "Close Page-Tabs from Li&st..."},
    {1, ID_TAB_CLEAR, "Cl&ear Page-Tab"},
    {1, ID_TAB_CLOSE_ALL_IN_DRAWER, "Close All Page-Tabs in &Drawer"},
    {1, ID_TAB_CLOSE_ALL_IN_CABINET, "Close All Page-Tabs in Ca&binet"},
    {1, 0, nullptr},
    {1, ID_PAGETAB_NEXT, "Ne&xt Page-Tab"},
    {1, ID_PAGETAB_PREVIOUS, "Pre&vious Page-Tab"},
    {1, 0, "&Page-Tabs"},
    {2, ID_PAGETABS_MENU_PLACEHOLDER, "Page-Tabs"},

    {0, 0, "F&avorites"},
    {1, ID_WEB_ADD_FAVORITE, "&Add to Favorites..."},
    {1, ID_WEB_ORGANIZE_FAVORITES, "&Organize Favorites..."},
    {1, ID_WEB_FAVORITES_PLACEHOLDER, "Favorites"},

    {0, 0, "T&ools"},
    {1, ID_WEB_INTERNET_PROPERTIES, "&Internet Options..."},
    {1, ID_SETTINGS, "Brenvo &Settings..."},

    {0, 0, "&Help"},
    {1, ID_APP_ABOUT, "&About Brenvo..."},
};

// Menu 131, its first submenu: the main window's bars, as the Toolbars submenu and the toolbars'
// own menu list them; the user's toolbars follow them at run time.
constexpr MenuEntry kToolbarsMenu[] = {
    {0, ID_VIEW_WEB_TOOLBAR, "Standard Toolbar", true},
    {0, ID_VIEW_ADDRESS_BAR, "&Address bar", true},
    {0, ID_VIEW_SIDE_BAR, "&Side Bar", true},
    {0, ID_VIEW_STATUS_BAR, "&Status bar", true},
};

// Accelerator table 128: the editing keys, printing, find, refresh and history moves, and the
// keys users of other browsers expect: Ctrl+R and F5 refresh, Esc stops, Ctrl+Tab and
// Ctrl+Shift+Tab move between Page-Tabs, Ctrl with plus, minus and 0 on the main keyboard zoom.
constexpr AccelEntry kMainAccelerators[] = {
    {'A', kAccelCtrl, ID_WEB_SELECT_ALL},
    {'C', kAccelCtrl, ID_WEB_COPY},
    {'F', kAccelCtrl, ID_WEB_FIND},
    {'P', kAccelCtrl, ID_WEB_PRINT},
    {'V', kAccelCtrl, ID_WEB_PASTE},
    {'X', kAccelCtrl, ID_WEB_CUT},
    {'Y', kAccelCtrl, ID_WEB_REDO},
    {'Z', kAccelCtrl, ID_WEB_UNDO},
    {kKeyF5, 0, ID_WEB_REFRESH},
    {kKeyLeft, kAccelAlt, ID_WEB_BACK},
    {kKeyRight, kAccelAlt, ID_WEB_FORWARD},
    {kKeyHome, kAccelAlt, ID_WEB_HOME},
    {'R', kAccelCtrl, ID_WEB_REFRESH},
    {kKeyEscape, 0, ID_WEB_STOP},
    {kKeyTab, kAccelCtrl, ID_PAGETAB_NEXT},
    {kKeyLeftTab, kAccelCtrl | kAccelShift, ID_PAGETAB_PREVIOUS},
    {kKeyTab, kAccelCtrl | kAccelShift, ID_PAGETAB_PREVIOUS},
    {kKeyPlus, kAccelCtrl, ID_WEB_ZOOM_IN},
    {kKeyPlus, kAccelCtrl | kAccelShift, ID_WEB_ZOOM_IN},
    {kKeyEqual, kAccelCtrl, ID_WEB_ZOOM_IN},
    {kKeyMinus, kAccelCtrl, ID_WEB_ZOOM_OUT},
    {kKeyZero, kAccelCtrl, ID_WEB_ZOOM_100},
};

// Window keys: Ctrl+Shift with a letter shows or hides a bar or tab row, plain Ctrl opens, saves,
// starts or closes, the keypad's *, + and - set the zoom to 100 %, in or out, and F11 toggles full
// screen. No key and modifier pair here is also in kMainAccelerators, so the merged list holds no
// pair twice; Ctrl+S and Ctrl+Shift+S differ only by Shift.
constexpr AccelEntry kDesktopKeys[] = {
    {'A', kAccelCtrl | kAccelShift, ID_VIEW_ADDRESS_BAR},
    {'D', kAccelCtrl | kAccelShift, ID_TOGGLE_DRAWER_TABS},
    {'F', kAccelCtrl | kAccelShift, ID_TOGGLE_SECTION_TABS},
    {'H', kAccelCtrl | kAccelShift, ID_TOGGLE_BOTH_TAB_ROWS},
    {'L', kAccelCtrl, ID_LIBRARY_OPEN},
    {'N', kAccelCtrl, ID_NEW_TAB_BLANK},
    {'O', kAccelCtrl, ID_WEB_OPEN},
    {'P', kAccelCtrl | kAccelShift, ID_PAGETABS_SHOW},
    {'S', kAccelCtrl | kAccelShift, ID_VIEW_SIDE_BAR},
    {'S', kAccelCtrl, ID_WEB_SAVE_AS},
    {'T', kAccelCtrl | kAccelShift, ID_VIEW_WEB_TOOLBAR},
    {'W', kAccelCtrl, ID_TAB_CLOSE},
    {kKeyPadMultiply, kAccelCtrl, ID_WEB_ZOOM_100},
    {kKeyPadAdd, kAccelCtrl, ID_WEB_ZOOM_IN},
    {kKeyPadSubtract, kAccelCtrl, ID_WEB_ZOOM_OUT},
    {kKeyF11, 0, ID_VIEW_FULL_SCREEN},
};

}  // namespace

// The span covers the whole array, level-0 titles included, and its entries point at string
// literals in static storage, so it stays valid for the program's life. Side Bar Page lists 32843
// to 32846 in id order, the full ID_SIDE_BAR_PAGE range; Text Size lists them in reverse, Largest
// (34730, size 4) first down to Smallest (34726, size 0). The Favorites placeholder sits at level
// 1 in the Favorites menu itself, not in a submenu of its own.
std::span<const MenuEntry> MainMenuEntries() { return kMainMenu; }

// Four entries, all at level 0 and flagged, as the array holds one submenu's items directly; the
// user's toolbars are not in it.
std::span<const MenuEntry> ToolbarsMenuEntries() { return kToolbarsMenu; }

// Several commands have more than one key: Refresh is F5 and Ctrl+R; Previous Page-Tab is
// Ctrl+Shift with either kKeyLeftTab or kKeyTab, since Shift+Tab may arrive as either keysym; Zoom
// In is Ctrl with plus, Shift+plus or equal, so it works whether or not the layout needs Shift for
// plus.
std::span<const AccelEntry> MainAcceleratorEntries() { return kMainAccelerators; }

// Returns the desktop keys alone; MainWindowKeys is the list that holds both tables.
std::span<const AccelEntry> DesktopKeyEntries() { return kDesktopKeys; }

// Built once, on the first call, into a function-local static whose initialisation C++ makes
// thread-safe; the span then stays valid for the rest of the program. The vector holds the 22 main
// accelerators followed by the 16 desktop keys, 38 entries in all, so the entry at index 22 is
// Ctrl+Shift+A.
std::span<const AccelEntry> MainWindowKeys() {
  static const std::vector<AccelEntry> keys = [] {
    // Copying kMainAccelerators first and appending the desktop keys after keeps every main entry
    // at the same index it has in its own table.
    std::vector<AccelEntry> all(std::begin(kMainAccelerators), std::end(kMainAccelerators));
    all.insert(all.end(), std::begin(kDesktopKeys), std::end(kDesktopKeys));
    return all;
  }();
  return keys;
}
