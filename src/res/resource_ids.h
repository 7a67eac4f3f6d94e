#pragma once

// Ids of the program's resources other than strings and commands: menus, toolbars,
// accelerator tables, dialogs, icons, cursors and bitmaps. Different kinds of resource may
// share a number (the main frame's menu, toolbar, accelerators, icon and title string are all
// 128).

// The main frame's bundle (menu, accelerators, icon and title string) and the popup browser
// window's document template.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDR_POPUP_BROWSER = 714;

// Menus.
constexpr unsigned IDR_MENU_MAIN = 128;
constexpr unsigned IDR_MENU_TOOLBARS = 131;       // first submenu: the bars of the main frame
constexpr unsigned IDR_MENU_POPUP_BARS = 132;     // first submenu: the bars of a popup window
constexpr unsigned IDR_MENU_WEB_FAVORITES = 160;  // the Favorites button of the web toolbar
constexpr unsigned IDR_MENU_WEB_TEXT_SIZE = 165;  // the Text button of the web toolbar
constexpr unsigned IDR_MENU_PAGETAB = 172;        // the Page-Tab context menu
constexpr unsigned IDR_MENU_TAB_ROW = 197;        // the Drawer and Section tab-row context menu
constexpr unsigned IDR_MENU_POPUP_BROWSER = 714;
constexpr unsigned IDR_MENU_DROP = 758;  // the right-button drop menu

// Toolbars.
constexpr unsigned IDR_TOOLBAR_WEB = 128;
constexpr unsigned IDR_TOOLBAR_ADDRESS = 169;
constexpr unsigned IDR_TOOLBAR_CHECK_LIST = 628;  // the close-from-list dialogs

// Accelerator tables.
constexpr unsigned IDR_ACCEL_MAIN = 128;
constexpr unsigned IDR_ACCEL_POPUP_BROWSER = 714;

// Dialogs.
constexpr unsigned IDD_ABOUT = 100;
constexpr unsigned IDD_DEFAULT_BROWSER_QUESTION = 133;
constexpr unsigned IDD_PROGRESS_MONITOR = 182;
constexpr unsigned IDD_PAGE_DEFAULT_BROWSER = 189;
constexpr unsigned IDD_LIBRARY_PASSWORD = 193;
constexpr unsigned IDD_WARNING = 335;
constexpr unsigned IDD_PAGE_QUEUE_SIZE = 602;
constexpr unsigned IDD_OPEN = 717;
constexpr unsigned IDD_PAGE_NEW_TABS = 27105;
constexpr unsigned IDD_PAGE_PAGETABS_SETTINGS = 27106;
constexpr unsigned IDD_PAGE_SHORTCUTS = 27108;
constexpr unsigned IDD_PAGETABS_LIST = 27109;
constexpr unsigned IDD_PAGE_MISCELLANEOUS = 27113;
constexpr unsigned IDD_PAGE_ZOOM_FACTOR = 27119;
constexpr unsigned IDD_PAGE_LIBRARIES = 27120;
constexpr unsigned IDD_SECTION_TABS_LIST = 27121;
constexpr unsigned IDD_PAGE_OPTIONS = 27122;

// The frames' bars and windows. The main window and the popup windows give their menu bar, web
// toolbar, address bar and status bar the same ids; the side bar, the user toolbars and the
// desktop child frame are the main window's alone.
constexpr unsigned kMenuBarId = 0xE806;
constexpr unsigned kWebToolbarId = 0xE800;
constexpr unsigned kAddressBarId = 169;
constexpr unsigned kStatusBarId = 0xE801;
constexpr unsigned kSideBarId = 42817;
constexpr unsigned kDesktopChildFrameId = 0xE900;
// The bar id of user toolbar n is kUserToolbarBarFirst + n.
constexpr unsigned kUserToolbarBarFirst = 0xE828;

// Icons.
constexpr unsigned IDI_MAINFRAME = 128;
constexpr unsigned IDI_POPUP_BROWSER = 714;
constexpr unsigned IDI_PAGETAB_STATE_FIRST = 157;  // Page-Tab state icons 157-164.
constexpr unsigned IDI_PAGETAB_STATE_LAST = 164;
constexpr unsigned IDI_OPEN_DIALOG = 164;
constexpr unsigned IDI_LIBRARY_PASSWORD = 200;

// Cursors.
constexpr unsigned IDC_SIZE_SIDEWAYS = 200;
constexpr unsigned IDC_SIZE_UP_DOWN = 201;

// Bitmaps.
constexpr unsigned IDB_SIDE_BAR_TASKS = 153;
constexpr unsigned IDB_BUILTIN_IMAGES_LARGE = 155;
constexpr unsigned IDB_BUILTIN_IMAGES_SMALL = 156;
constexpr unsigned IDB_BUSY_ANIMATION = 157;
constexpr unsigned IDB_STATUS_IDLE = 158;
constexpr unsigned IDB_OBJECT_TYPES = 161;
constexpr unsigned IDB_HISTORY_TREE = 163;
constexpr unsigned IDB_SIDE_BAR_NAVIGATION = 164;
constexpr unsigned IDB_WEB_TOOLBAR = 165;
constexpr unsigned IDB_STATUS_ZONE_FIRST = 173;  // Status pictures 173-180.
constexpr unsigned IDB_STATUS_ZONE_INTERNET = 173;
constexpr unsigned IDB_STATUS_ZONE_INTRANET = 174;
constexpr unsigned IDB_STATUS_ZONE_UNKNOWN = 175;
constexpr unsigned IDB_STATUS_ZONE_TRUSTED = 176;
constexpr unsigned IDB_STATUS_ZONE_RESTRICTED = 177;
constexpr unsigned IDB_STATUS_LOCK = 178;
constexpr unsigned IDB_STATUS_ZONE_MY_COMPUTER = 180;
constexpr unsigned IDB_STATUS_ZONE_LAST = 180;
constexpr unsigned IDB_SPLASH = 181;
constexpr unsigned IDB_WEB_TOOLBAR_MENU_IMAGES = 184;
constexpr unsigned IDB_SETTINGS_PAGE_ICONS_SMALL = 187;
constexpr unsigned IDB_SETTINGS_CATEGORY_TABS = 192;
constexpr unsigned IDB_SETTINGS_PAGE_ICONS = 194;
constexpr unsigned IDB_ABOUT_BANNER = 198;
constexpr unsigned IDB_CHECK_LIST_STATES = 617;
constexpr unsigned IDB_TAB_GLYPHS = 16000;

// The status bar's picture of a security zone (0 this computer to 4 restricted); any other zone
// has the unknown zone's picture.
constexpr unsigned StatusZoneBitmap(int zone) {
  constexpr unsigned kByZone[] = {IDB_STATUS_ZONE_MY_COMPUTER, IDB_STATUS_ZONE_INTRANET,
                                  IDB_STATUS_ZONE_TRUSTED, IDB_STATUS_ZONE_INTERNET,
                                  IDB_STATUS_ZONE_RESTRICTED};
  return zone >= 0 && zone < 5 ? kByZone[zone] : IDB_STATUS_ZONE_UNKNOWN;
}
