/*
 * Names the string-table ids as unsigned constants, grouped by where they are shown; each id here
 * has a text in the sorted table of strings.cpp, found there by FindResourceString. The numbers
 * have gaps, so stepping from one id to the next is only sound inside a gapless run such as the
 * day names or the zone names. Texts with format marks must be given arguments of the matching
 * count, type and order.
 */
#pragma once

// Ids of the texts in the string table. The numbers are fixed; some texts are also found by
// arithmetic on these ids (day names are IDS_HISTORY_SUNDAY + day number).

constexpr unsigned IDS_STANDARD_TOOLBAR = 101;
// Holds seven line-break-separated fields, several of them empty; change one field without
// dropping the empty ones, so that the others keep their places.
constexpr unsigned IDS_MAINFRAME = 128;       // Frame title and document names.
constexpr unsigned IDS_POPUP_DOCUMENT = 714;  // Same for the popup browser window.

// Tooltips of the scroll buttons of a tab row.
constexpr unsigned IDS_SCROLL_LEFT = 16034;
constexpr unsigned IDS_SCROLL_RIGHT = 16035;
constexpr unsigned IDS_SCROLL_UP = 16036;
constexpr unsigned IDS_SCROLL_DOWN = 16037;

constexpr unsigned IDS_EMPTY = 43800;
constexpr unsigned IDS_OK = 43801;
constexpr unsigned IDS_WARNING_CAPTION = 43900;
constexpr unsigned IDS_ERROR_CAPTION = 43901;

constexpr unsigned IDS_ADDRESS = 44000;
constexpr unsigned IDS_ADDRESS_BAR = 44001;
constexpr unsigned IDS_SKIN_NAME = 44002;
constexpr unsigned IDS_SYSTEM = 44003;
constexpr unsigned IDS_PRIVATE = 44004;
constexpr unsigned IDS_MY_PRIVATE_CABINET = 44005;
// 44006 and 44008 have no text, so FindResourceString returns null for them.
constexpr unsigned IDS_SECTION_DEFAULT_NAME = 44007;
constexpr unsigned IDS_DEFAULT = 44009;

// Security zone names, zone 0 to 4, then the unknown zone.
constexpr unsigned IDS_ZONE_MY_COMPUTER = 44010;
constexpr unsigned IDS_ZONE_LOCAL_INTRANET = 44011;
constexpr unsigned IDS_ZONE_TRUSTED = 44012;
constexpr unsigned IDS_ZONE_INTERNET = 44013;
constexpr unsigned IDS_ZONE_RESTRICTED = 44014;
// Adding a zone number to IDS_ZONE_MY_COMPUTER reaches this id only at 5 and runs past it beyond
// that (zone 7 would give 44017, the open-dialog caption), so zones outside 0 to 4 need a range
// check first, as StatusZoneBitmap does for pictures.
constexpr unsigned IDS_ZONE_UNKNOWN = 44015;

// A '|'-separated list of name and pattern pairs ending in '||'; IDS_POPUP_OPEN_FILTER holds the
// same list.
constexpr unsigned IDS_OPEN_PAGE_FILTER = 44016;
constexpr unsigned IDS_OPEN_DIALOG_CAPTION = 44017;
constexpr unsigned IDS_MAIL_CLIENT_MISSING = 44018;
constexpr unsigned IDS_CABINET = 44019;
constexpr unsigned IDS_DRAWER = 44020;
constexpr unsigned IDS_SECTION = 44021;

// The History tree.
constexpr unsigned IDS_HISTORY_TREE = 44022;
constexpr unsigned IDS_HISTORY_MY_COMPUTER = 44023;
constexpr unsigned IDS_HISTORY_WEEKS_AGO = 44024;
constexpr unsigned IDS_HISTORY_LAST_WEEK = 44025;
constexpr unsigned IDS_HISTORY_TODAY = 44026;
constexpr unsigned IDS_HISTORY_SUNDAY = 44027;  // Day n (0 = Sunday) is IDS_HISTORY_SUNDAY + n.
// Equals IDS_HISTORY_SUNDAY + 6, the last day; for example Wednesday, day 3, is 44027 + 3 = 44030.
constexpr unsigned IDS_HISTORY_SATURDAY = 44033;

// Page-Tabs.
constexpr unsigned IDS_DISABLE_PAGETABS_QUESTION = 44034;
constexpr unsigned IDS_PAGETAB_LOCATION_NAME = 44035;
constexpr unsigned IDS_PAGETAB_URL = 44036;
constexpr unsigned IDS_CLOSE_SELECTED_PAGETABS_QUESTION = 44037;
constexpr unsigned IDS_REMOVE_ALL_PAGETABS_QUESTION = 44038;
// Takes one %s, shown between quotes on the second line.
constexpr unsigned IDS_REMOVE_PAGETAB_QUESTION = 44039;
constexpr unsigned IDS_TOO_MANY_LOCKED_PAGETABS = 44040;
constexpr unsigned IDS_BLANK = 44041;
constexpr unsigned IDS_POPUP_OPEN_FILTER = 44042;
// Takes one %s, placed before the fixed window name.
constexpr unsigned IDS_POPUP_WINDOW_TITLE = 44043;

// Progress of long operations.
constexpr unsigned IDS_CANCEL_LOAD_QUESTION = 44045;
constexpr unsigned IDS_CANCEL_SAVE_QUESTION = 44046;
// Takes two ints: the first, padded to five places by %5d, is the count read so far, and the
// second is the total.
constexpr unsigned IDS_KBYTES_READ = 44047;
constexpr unsigned IDS_INITIALIZING = 44049;
constexpr unsigned IDS_PLEASE_WAIT = 44050;
constexpr unsigned IDS_CREATING_OBJECTS = 44051;
constexpr unsigned IDS_POPULATING_LIBRARY = 44053;
constexpr unsigned IDS_CREATING_LIBRARY_OBJECTS = 44054;
// Takes a string and then an int (%s, %d), in that order.
constexpr unsigned IDS_CREATED_OBJECTS_COUNT = 44055;

// The settings sheet and its page names.
constexpr unsigned IDS_SETTINGS_CAPTION = 44056;
constexpr unsigned IDS_INTERNET_SETTINGS = 44058;
// Nothing between 44058 and 44102 has a text, and neither does 44057.
constexpr unsigned IDS_PAGE_DEFAULT_BROWSER = 44102;
constexpr unsigned IDS_PAGE_MISCELLANEOUS = 44103;
constexpr unsigned IDS_PAGE_ZOOM_FACTOR = 44104;
constexpr unsigned IDS_PAGE_PAGETABS = 44105;
constexpr unsigned IDS_PAGE_SETTINGS = 44106;
constexpr unsigned IDS_PAGE_NEW_TABS = 44107;
constexpr unsigned IDS_PAGE_SHORTCUTS = 44108;
constexpr unsigned IDS_PAGE_GLOBAL_SETTINGS = 44109;
constexpr unsigned IDS_PAGE_QUEUE_SIZE = 44110;
constexpr unsigned IDS_PAGE_LIBRARIES = 44111;

// Libraries.
constexpr unsigned IDS_LIBRARY_FILTER = 44112;
constexpr unsigned IDS_LAST_LIBRARY_NOT_FOUND = 44113;
constexpr unsigned IDS_CLEANING_FOR_LOADING = 44114;
constexpr unsigned IDS_UNLOADING_LIBRARIES = 44115;
constexpr unsigned IDS_NO_LIBRARIES = 44116;
// 44117 and 44119 to 44122 have no text, so FindResourceString returns null for them.
constexpr unsigned IDS_LIBRARY_FILE_MISSING = 44118;
constexpr unsigned IDS_RECENT_LIBRARY_CANNOT_OPEN = 44123;
constexpr unsigned IDS_OPEN_WITH_BRENVO = 44124;
// Takes two %s, both placed after the fixed leading name.
constexpr unsigned IDS_FRAME_TITLE_FORMAT = 44125;
constexpr unsigned IDS_NO_LIBRARY = 44126;
constexpr unsigned IDS_PLAIN_TEXT_FORMAT = 44127;
constexpr unsigned IDS_NO_LIBRARY_LOADED = 44128;
constexpr unsigned IDS_APP_NAME = 44129;
constexpr unsigned IDS_NO_CABINETS_LOADED = 44130;

// Columns of the close-from-list dialogs.
constexpr unsigned IDS_DRAWER_NAME = 44131;
constexpr unsigned IDS_SECTION_NAME = 44132;
constexpr unsigned IDS_LOCATION_URL = 44133;
constexpr unsigned IDS_PAGES = 44134;

// The Options page and its confirmation switches.
constexpr unsigned IDS_PAGE_OPTIONS = 44135;
constexpr unsigned IDS_YES = 44136;
constexpr unsigned IDS_NO = 44137;
constexpr unsigned IDS_CONFIRMATION_DIALOGS = 44138;
// Each switch is a pair: its name, then its help text at the next id, as with Close Section at
// 44145 and its help at 44146.
constexpr unsigned IDS_CONFIRM_CLOSE_PAGETAB = 44139;
constexpr unsigned IDS_CONFIRM_CLOSE_PAGETAB_HELP = 44140;
constexpr unsigned IDS_CONFIRM_CLOSE_ALL_PAGETABS = 44141;
constexpr unsigned IDS_CONFIRM_CLOSE_ALL_PAGETABS_HELP = 44142;
constexpr unsigned IDS_CONFIRM_DISABLE_PAGETABS = 44143;
constexpr unsigned IDS_CONFIRM_DISABLE_PAGETABS_HELP = 44144;
constexpr unsigned IDS_CONFIRM_CLOSE_SECTION = 44145;
constexpr unsigned IDS_CONFIRM_CLOSE_SECTION_HELP = 44146;
constexpr unsigned IDS_CONFIRM_CLOSE_DRAWER_SECTIONS = 44147;
constexpr unsigned IDS_CONFIRM_CLOSE_DRAWER_SECTIONS_HELP = 44148;
constexpr unsigned IDS_CONFIRM_CLOSE_ALL_SECTIONS = 44149;
constexpr unsigned IDS_CONFIRM_CLOSE_ALL_SECTIONS_HELP = 44150;
constexpr unsigned IDS_CONFIRM_CLOSE_LISTED_SECTIONS = 44151;
constexpr unsigned IDS_CONFIRM_CLOSE_LISTED_SECTIONS_HELP = 44152;

// Closing the program.
constexpr unsigned IDS_CLOSE_POPUP_DIALOGS_FIRST = 44153;
constexpr unsigned IDS_CLOSE_WITH_DIALOGS_QUESTION = 44154;
constexpr unsigned IDS_CLOSE_WITH_POPUPS_QUESTION = 44155;
// Takes two %d: first the dialogs, then the popup windows, the same order as the separate
// questions at 44154 and 44155.
constexpr unsigned IDS_CLOSE_WITH_DIALOGS_AND_POPUPS_QUESTION = 44156;

// The About box.
constexpr unsigned IDS_MAKER_WEB_ADDRESS = 44157;
// Takes four %s: the first leads the first line, the next two follow Version and Build, and the
// last follows from.
constexpr unsigned IDS_ABOUT_BANNER = 44158;

// Reading a Library and the encryption engine.
constexpr unsigned IDS_WRONG_PASSWORD = 44160;
constexpr unsigned IDS_LIBRARY_CORRUPTED = 44161;
constexpr unsigned IDS_PASSWORD_CANCELLED = 44162;
// Takes two %s: the file name, then the error.
constexpr unsigned IDS_LIBRARY_CANNOT_LOAD = 44163;
constexpr unsigned IDS_ENCRYPTION_NO_ACCESS = 44164;
// Takes one unsigned value, printed by %08X as eight hex digits after 0x.
constexpr unsigned IDS_ENCRYPTION_FAILED = 44165;

// Side-bar groups.
constexpr unsigned IDS_TASKS_DESKTOP_MANAGER = 44166;
constexpr unsigned IDS_TASKS_SIDE_BAR = 44167;
constexpr unsigned IDS_TASKS_CABINETS = 44168;
constexpr unsigned IDS_TASKS_INTERNET_FILE = 44169;
constexpr unsigned IDS_TASKS_PRINT = 44170;
constexpr unsigned IDS_TASKS_LIBRARY = 44171;
constexpr unsigned IDS_TASKS_TEXT_SIZE = 44172;
constexpr unsigned IDS_TASKS_ZOOM = 44173;
constexpr unsigned IDS_TASKS_DRAWER_TABS = 44174;
constexpr unsigned IDS_TASKS_SECTION_TABS = 44175;

constexpr unsigned IDS_LIBRARY_ROOT = 49800;
constexpr unsigned IDS_LINK_MANAGER = 49801;
constexpr unsigned IDS_DESKTOP_NAME = 49802;

// Start-up failures.
constexpr unsigned IDS_OLE_INIT_FAILED = 53100;
constexpr unsigned IDS_MEMORY_ALLOCATOR_FAILED = 53101;
constexpr unsigned IDS_FRAME_WINDOW_FAILED = 53102;
constexpr unsigned IDS_MONITOR_WINDOW_FAILED = 53103;
constexpr unsigned IDS_SYSTEM_IMAGE_LIST_FAILED = 53110;
constexpr unsigned IDS_URL_HISTORY_FAILED = 53114;
constexpr unsigned IDS_DESKTOP_OBJECTS_FAILED = 53115;
constexpr unsigned IDS_GRAPHICS_OBJECTS_FAILED = 53116;

// The application title and the idle status-bar prompt.
constexpr unsigned IDS_APP_TITLE = 57344;
constexpr unsigned IDS_IDLE_MESSAGE = 57345;

// Closing Sections.
constexpr unsigned IDS_CLOSE_DRAWER_SECTIONS_QUESTION = 57645;
// Takes one %s, the Section's name; IDS_CLOSE_DRAWER_SECTIONS_QUESTION above also takes one %s,
// while IDS_CLOSE_CABINET_SECTIONS_QUESTION takes none.
constexpr unsigned IDS_CLOSE_SECTION_QUESTION = 57646;
constexpr unsigned IDS_CLOSE_CABINET_SECTIONS_QUESTION = 57647;

// Number checks of dialog fields.
constexpr unsigned IDS_ENTER_INTEGER = 61712;
constexpr unsigned IDS_ENTER_POSITIVE_INTEGER = 61719;
