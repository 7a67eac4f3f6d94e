#pragma once

// Command ids of menus, toolbars, accelerators and the routing tables, and the id ranges of
// the commands made at run time. The numbers are fixed: they route commands, index the string
// table (a command's id is also the id of its prompt string) and appear in stored settings.
// A range is given by its FIRST and LAST id, both inclusive.

// Whether `id` lies in the range from `first` to `last`, both inclusive.
constexpr bool InRange(unsigned id, unsigned first, unsigned last) {
  return id >= first && id <= last;
}

// Visual styles of the frame.
constexpr unsigned ID_VIEW_LOOK_XP = 10000;
constexpr unsigned ID_VIEW_LOOK_OFFICE2003 = 10001;

// The text-only first button of the address bar; always disabled.
constexpr unsigned ID_ADDRESS_LABEL = 28000;

// Frame and Library commands.
constexpr unsigned ID_FRAME_COMMANDS_FIRST = 32768;
constexpr unsigned ID_FRAME_COMMANDS_LAST = 32863;
constexpr unsigned ID_APP_EXIT = 32768;
constexpr unsigned ID_APP_ABOUT = 32769;
constexpr unsigned ID_VIEW_CUSTOMIZE = 32789;
constexpr unsigned ID_SETTINGS = 32790;
constexpr unsigned ID_LIBRARY_CLOSE = 32802;
constexpr unsigned ID_LIBRARY_OPEN = 32804;
constexpr unsigned ID_ADDRESS_DROP_DOWN = 32808;
constexpr unsigned ID_GO = 32809;
constexpr unsigned ID_UNNAMED_32810 = 32810;
constexpr unsigned ID_UNNAMED_32811 = 32811;
constexpr unsigned ID_VIEW_FULL_SCREEN = 32817;
constexpr unsigned ID_UNNAMED_32818 = 32818;
constexpr unsigned ID_UNNAMED_32819 = 32819;
constexpr unsigned ID_UNNAMED_32821 = 32821;
constexpr unsigned ID_ADDRESS_COMBO = 32823;
constexpr unsigned ID_NAVIGATE = 32825;
constexpr unsigned ID_VIEW_TOOLBAR_TEXT_LABELS = 32828;
constexpr unsigned ID_VIEW_STATUS_BAR = 32830;
constexpr unsigned ID_VIEW_ADDRESS_BAR = 32832;
constexpr unsigned ID_UNNAMED_32836 = 32836;
constexpr unsigned ID_VIEW_WEB_TOOLBAR = 32838;
constexpr unsigned ID_VIEW_SIDE_BAR = 32841;
constexpr unsigned ID_SIDE_BAR_PAGE_FIRST = 32843;
constexpr unsigned ID_SIDE_BAR_PAGE_LAST = 32846;
constexpr unsigned ID_SIDE_BAR_DESKTOP_MANAGER = 32843;
constexpr unsigned ID_SIDE_BAR_FAVORITES = 32844;
constexpr unsigned ID_SIDE_BAR_HISTORY = 32845;
constexpr unsigned ID_SIDE_BAR_CABINETS = 32846;
constexpr unsigned ID_CLOSE_ALL_SECTIONS_IN_CABINET = 32848;
constexpr unsigned ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT = 32849;
constexpr unsigned ID_CLOSE_SECTIONS_SHOW_LIST = 32850;
constexpr unsigned ID_NEW_POPUP_BROWSER = 32863;
constexpr unsigned ID_UNNAMED_32865 = 32865;

// Update-interface range of the popup frame.
constexpr unsigned ID_POPUP_FRAME_UPDATE_FIRST = 32768;
constexpr unsigned ID_POPUP_FRAME_UPDATE_LAST = 33749;

// Recent Libraries (run-time menu; entry index = id - FIRST).
constexpr unsigned ID_RECENT_LIBRARY_FIRST = 33430;
constexpr unsigned ID_RECENT_LIBRARY_LAST = 33493;

// Unnamed commands of the cabinet controller's update step.
constexpr unsigned ID_CABINET_UPDATE_A_FIRST = 34561;
constexpr unsigned ID_CABINET_UPDATE_A_LAST = 34562;
constexpr unsigned ID_CABINET_UPDATE_B_FIRST = 34567;
constexpr unsigned ID_CABINET_UPDATE_B_LAST = 34572;
constexpr unsigned ID_CABINET_UPDATE_C_FIRST = 34574;
constexpr unsigned ID_CABINET_UPDATE_C_LAST = 34579;
constexpr unsigned ID_CABINET_UPDATE_D = 34581;
constexpr unsigned ID_CABINET_UPDATE_E_FIRST = 34596;
constexpr unsigned ID_CABINET_UPDATE_E_LAST = 34607;
constexpr unsigned ID_CABINET_UPDATE_F = 34618;
constexpr unsigned ID_CABINET_UPDATE_G = 41309;

// Update-interface range of the popup frame that holds the browser and run-time commands.
constexpr unsigned ID_POPUP_FRAME_RUNTIME_UPDATE_FIRST = 34561;
constexpr unsigned ID_POPUP_FRAME_RUNTIME_UPDATE_LAST = 37672;

// Menu buttons of the main frame whose tooltip is the address of a Favorites item.
constexpr unsigned ID_MENU_BUTTON_TOOLTIP_FIRST = 34568;
constexpr unsigned ID_MENU_BUTTON_TOOLTIP_LAST = 41299;

// Tab placement and Page-Tab commands.
constexpr unsigned ID_TAB_COMMANDS_FIRST = 34586;
constexpr unsigned ID_TAB_COMMANDS_LAST = 34660;
constexpr unsigned ID_TOGGLE_DRAWER_TABS = 34586;
constexpr unsigned ID_TOGGLE_SECTION_TABS = 34587;
constexpr unsigned ID_TOGGLE_BOTH_TAB_ROWS = 34588;
constexpr unsigned ID_CLOSE_SECTION = 34601;
constexpr unsigned ID_CLOSE_SECTIONS_IN_DRAWER = 34606;
constexpr unsigned ID_DRAWER_TABS_TOP = 34623;
constexpr unsigned ID_DRAWER_TABS_RIGHT = 34624;
constexpr unsigned ID_DRAWER_TABS_BOTTOM = 34625;
constexpr unsigned ID_DRAWER_TABS_LEFT = 34626;
constexpr unsigned ID_DRAWER_TABS_RIGHT_VERTICAL = 34627;
constexpr unsigned ID_DRAWER_TABS_LEFT_VERTICAL = 34628;
constexpr unsigned ID_SECTION_TABS_TOP = 34629;
constexpr unsigned ID_SECTION_TABS_RIGHT = 34630;
constexpr unsigned ID_SECTION_TABS_BOTTOM = 34631;
constexpr unsigned ID_SECTION_TABS_LEFT = 34632;
constexpr unsigned ID_SECTION_TABS_RIGHT_VERTICAL = 34633;
constexpr unsigned ID_SECTION_TABS_LEFT_VERTICAL = 34642;
constexpr unsigned ID_PAGETABS_ENABLE = 34645;
constexpr unsigned ID_PAGETABS_SHOW = 34646;
constexpr unsigned ID_NEW_TAB_BLANK = 34647;
constexpr unsigned ID_NEW_TAB_HOME = 34648;
constexpr unsigned ID_NEW_TAB_CURRENT = 34649;
constexpr unsigned ID_TAB_LOCK = 34650;
constexpr unsigned ID_TAB_ADD_FAVORITE = 34651;
constexpr unsigned ID_TAB_CLOSE = 34654;
constexpr unsigned ID_TAB_CLOSE_ALL = 34655;
constexpr unsigned ID_TAB_CLOSE_ALL_KEEP_CURRENT = 34656;
constexpr unsigned ID_TAB_CLOSE_SHOW_LIST = 34657;
constexpr unsigned ID_TAB_CLEAR = 34658;
constexpr unsigned ID_TAB_CLOSE_ALL_IN_DRAWER = 34659;
constexpr unsigned ID_TAB_CLOSE_ALL_IN_CABINET = 34660;
// Moves to the next or the previous Page-Tab of the current Section (Ctrl+Tab, Ctrl+Shift+Tab).
constexpr unsigned ID_PAGETAB_NEXT = 34661;
constexpr unsigned ID_PAGETAB_PREVIOUS = 34662;

// Browser commands.
constexpr unsigned ID_BROWSER_COMMANDS_FIRST = 34711;
constexpr unsigned ID_BROWSER_COMMANDS_LAST = 34758;
// Browser commands routed by the cabinet controller to the current Page-Tab view.
constexpr unsigned ID_BROWSER_ROUTED_FIRST = 34711;
constexpr unsigned ID_BROWSER_ROUTED_LAST = 34860;
// Update-interface range handed by the command manager to the cabinet controller.
constexpr unsigned ID_CABINET_UPDATE_RANGE_FIRST = 34711;
constexpr unsigned ID_CABINET_UPDATE_RANGE_LAST = 37608;
constexpr unsigned ID_WEB_BACK = 34711;
constexpr unsigned ID_WEB_FORWARD = 34712;
constexpr unsigned ID_WEB_STOP = 34713;
constexpr unsigned ID_WEB_REFRESH = 34714;
constexpr unsigned ID_WEB_HOME = 34715;
constexpr unsigned ID_WEB_SEARCH = 34716;
constexpr unsigned ID_WEB_FAVORITES_BUTTON = 34717;
constexpr unsigned ID_WEB_TEXT_SIZE_BUTTON = 34718;
constexpr unsigned ID_WEB_PRINT = 34719;
constexpr unsigned ID_WEB_PAGE_INFO = 34720;
constexpr unsigned ID_WEB_INTERNET_PROPERTIES = 34721;
constexpr unsigned ID_WEB_SAVE_AS = 34722;
constexpr unsigned ID_WEB_PAGE_SETUP = 34723;
constexpr unsigned ID_WEB_PRINT_PREVIEW = 34724;
constexpr unsigned ID_WEB_PAGE_PROPERTIES = 34725;
constexpr unsigned ID_WEB_TEXT_SIZE_FIRST = 34726;  // Text size 0, smallest.
constexpr unsigned ID_WEB_TEXT_SIZE_LAST = 34730;   // Text size 4, largest.
constexpr unsigned ID_WEB_TEXT_SMALLEST = 34726;
constexpr unsigned ID_WEB_TEXT_SMALLER = 34727;
constexpr unsigned ID_WEB_TEXT_MEDIUM = 34728;
constexpr unsigned ID_WEB_TEXT_LARGER = 34729;
constexpr unsigned ID_WEB_TEXT_LARGEST = 34730;
constexpr unsigned ID_WEB_ADD_FAVORITE = 34731;
constexpr unsigned ID_WEB_ORGANIZE_FAVORITES = 34732;
constexpr unsigned ID_WEB_FIND = 34733;
constexpr unsigned ID_WEB_VIEW_SOURCE = 34734;
constexpr unsigned ID_WEB_SELECT_ALL = 34735;
constexpr unsigned ID_WEB_FAVORITES_PLACEHOLDER = 34736;
constexpr unsigned ID_UNNAMED_34737 = 34737;
constexpr unsigned ID_WEB_CUT = 34738;
constexpr unsigned ID_WEB_COPY = 34739;
constexpr unsigned ID_WEB_PASTE = 34740;
constexpr unsigned ID_WEB_UNDO = 34741;
constexpr unsigned ID_WEB_REDO = 34742;
constexpr unsigned ID_WEB_CLEAR_SELECTION = 34743;
constexpr unsigned ID_WEB_SEND_PAGE = 34744;
constexpr unsigned ID_WEB_SEND_LINK = 34745;
constexpr unsigned ID_WEB_SEND_SUBMENU = 34746;
constexpr unsigned ID_WEB_OPEN = 34747;
constexpr unsigned ID_WEB_NAVIGATION_RECORDING_A = 34748;
constexpr unsigned ID_WEB_NAVIGATION_RECORDING_B = 34749;
constexpr unsigned ID_WEB_ENCODING_PLACEHOLDER = 34750;
constexpr unsigned ID_WEB_ZOOM_25 = 34751;
constexpr unsigned ID_WEB_ZOOM_50 = 34752;
constexpr unsigned ID_WEB_ZOOM_100 = 34753;
constexpr unsigned ID_WEB_ZOOM_150 = 34754;
constexpr unsigned ID_WEB_ZOOM_200 = 34755;
constexpr unsigned ID_WEB_ZOOM_IN = 34756;
constexpr unsigned ID_WEB_ZOOM_OUT = 34757;
constexpr unsigned ID_WEB_ZOOM_BUTTON = 34758;

// Commands made at run time.
constexpr unsigned ID_CABINET_FIRST = 36043;  // Cabinet n = id - FIRST.
constexpr unsigned ID_CABINET_LAST = 36170;
constexpr unsigned ID_DRAWER_FIRST = 36171;  // Drawers of a Cabinet.
constexpr unsigned ID_DRAWER_LAST = 36200;
constexpr unsigned ID_SECTION_FIRST = 36201;  // Sections by running number in the Cabinet.
constexpr unsigned ID_SECTION_LAST = 37224;
constexpr unsigned ID_HISTORY_ENTRY_FIRST = 37225;  // Back and forward history entries.
constexpr unsigned ID_HISTORY_ENTRY_LAST = 37480;
constexpr unsigned ID_ENCODING_FIRST = 37481;  // Entries start at FIRST + 1.
constexpr unsigned ID_ENCODING_LAST = 37608;
constexpr unsigned ID_PAGETAB_ENTRY_FIRST = 37609;  // Page-Tabs of the current Section.
constexpr unsigned ID_PAGETAB_ENTRY_LAST = 37672;

// Placeholders of menus filled at run time.
constexpr unsigned ID_PAGETABS_MENU_PLACEHOLDER = 38909;
constexpr unsigned ID_ENCODING_MENU_PLACEHOLDER = 38910;
constexpr unsigned ID_BACK_HISTORY_PLACEHOLDER = 38911;
constexpr unsigned ID_FORWARD_HISTORY_PLACEHOLDER = 38912;
constexpr unsigned ID_TOOLBARS_MENU_PLACEHOLDER = 38916;
constexpr unsigned ID_CABINETS_MENU_PLACEHOLDER = 38919;
constexpr unsigned ID_RECENT_LIBRARIES_PLACEHOLDER = 38927;
// 38964 + Drawer index (0-29): filled with that Drawer's Sections.
constexpr unsigned ID_DRAWER_SECTIONS_PLACEHOLDER_FIRST = 38964;
constexpr unsigned ID_DRAWER_SECTIONS_PLACEHOLDER_LAST = 38993;
// 38994 + Cabinet index (0-127): filled with that Cabinet's Drawers.
constexpr unsigned ID_CABINET_DRAWERS_PLACEHOLDER_FIRST = 38994;
constexpr unsigned ID_CABINET_DRAWERS_PLACEHOLDER_LAST = 39121;

// Favorites entries, numbered in scan order.
constexpr unsigned ID_FAVORITE_FIRST = 39251;
constexpr unsigned ID_FAVORITE_LAST = 41299;

// Unnamed update-interface range of the popup frame.
constexpr unsigned ID_POPUP_FRAME_EXTRA_UPDATE_FIRST = 41300;
constexpr unsigned ID_POPUP_FRAME_EXTRA_UPDATE_LAST = 41320;
constexpr unsigned ID_UNNAMED_41302 = 41302;

// User toolbars (toolbar index = id - FIRST) and user tools.
constexpr unsigned ID_USER_TOOLBAR_FIRST = 42793;
constexpr unsigned ID_USER_TOOLBAR_LAST = 42802;
constexpr unsigned ID_USER_TOOLS_DUMMY = 42805;
constexpr unsigned ID_USER_TOOL_FIRST = 42806;
constexpr unsigned ID_USER_TOOL_LAST = 42815;

// The check-list toolbar of the close-from-list dialogs.
constexpr unsigned ID_LIST_DESELECT_ALL = 51137;
constexpr unsigned ID_LIST_SELECT_ALL = 51138;

// The right-button drop menu.
constexpr unsigned ID_DROP_CREATE_NEW_TAB = 51284;
constexpr unsigned ID_DROP_SHOW_IN_TAB = 51285;
constexpr unsigned ID_DROP_CANCEL = 51286;

// Bars of the popup browser window.
constexpr unsigned ID_POPUP_BARS_FIRST = 51800;
constexpr unsigned ID_POPUP_BARS_LAST = 51806;
constexpr unsigned ID_POPUP_VIEW_ADDRESS_BAR = 51800;
constexpr unsigned ID_POPUP_UNNAMED_51801 = 51801;
constexpr unsigned ID_POPUP_VIEW_STATUS_BAR = 51803;
constexpr unsigned ID_POPUP_VIEW_TOOLBAR = 51804;

// Standard commands of the class library that the views answer.
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_FILE_PRINT = 57607;
constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
// The close command of the popup browser window.
constexpr unsigned ID_WINDOW_CLOSE = 57665;
