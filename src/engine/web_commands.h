#pragma once

// The browser commands the views run on a WebBrowser: the ExecWB command ids with their status,
// text size, and the encoding menu with its automatic selection switch.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class WebBrowser;

// ExecWB and QueryStatusWB command ids.
enum : int {
  OLECMDID_SAVEAS = 4,
  OLECMDID_PRINT = 6,
  OLECMDID_PRINTPREVIEW = 7,
  OLECMDID_PAGESETUP = 8,
  OLECMDID_PROPERTIES = 10,
  OLECMDID_CUT = 11,
  OLECMDID_COPY = 12,
  OLECMDID_PASTE = 13,
  OLECMDID_UNDO = 15,
  OLECMDID_REDO = 16,
  OLECMDID_SELECTALL = 17,
  OLECMDID_CLEARSELECTION = 18,
  OLECMDID_ZOOM = 19,
};

// Whether command `id` is supported and enabled for the page now (read synchronously from the
// engine's editor state).
bool QueryStatusWB(WebBrowser& browser, int id);
// Runs command `id`; `input` is the text size (0..4) for OLECMDID_ZOOM. False for a command that
// is not supported or not available. Print, page setup and save run the engine's and GTK's own
// dialogs modally for `parent` (may be null).
bool ExecWB(WebBrowser& browser, int id, int input = 0, void* parent_window = nullptr);

// Document commands of a page (the document's own command target).
enum : int {
  kDocumentFind = 1,
  kDocumentViewSource = 2,
  kDocumentOptions = 3,
};

// Shows the page's source bytes in a window of its own, read-only, in a fixed-width font; text
// that is not UTF-8 is read as Windows-1252. At most 8 MiB of source is shown. False when the
// page has none. The window is not modal and belongs to `parent_window` (may be null).
bool ShowPageSource(WebBrowser& browser, void* parent_window);
// The program's Internet options: the home page and the search page, run modally. True when
// the user changed them with OK.
bool ShowInternetOptions(void* parent_window);

// The file types Save As offers, and the name it suggests for a page title ("page" when nothing
// of the title can be used).
extern const char* const kSavePageFilter;
std::string SuggestedSaveName(const std::string& title);
// Saves the page to `path` the way its extension asks: ".htm" and ".html" the page's own bytes,
// anything else a web archive (MHTML) of the page with its parts. `done` gets whether the file
// was written; the HTML is written to a new file that replaces the old one only once whole.
void SavePageToFile(WebBrowser& browser, const std::string& path, std::function<void(bool)> done);

// The default font scale of text size 0 (smallest) to 4 (largest); 2 is 1.0.
double TextSizeFactor(int size);

// Menu state bits of encoding entries, as a menu reports them.
constexpr unsigned kMenuStateGrayed = 0x1;
constexpr unsigned kMenuStateDisabled = 0x2;
constexpr unsigned kMenuStateChecked = 0x8;

// The browser's automatic encoding selection entry.
constexpr unsigned kEncodingAutoSelect = 3699;

struct EncodingMenuItem {
  unsigned id = 0;  // 0 for a submenu.
  std::string label;
  unsigned state = 0;
  std::vector<EncodingMenuItem> submenu;
};

// The encoding menu for the page shown in `browser`: Auto-Select, the common encodings, and a
// "More" submenu; the override in force is checked (Auto-Select when the switch is on).
std::vector<EncodingMenuItem> BuildEncodingMenu(const WebBrowser& browser);
// The charset name of encoding entry `id`, or null for an id that is not in the table.
const char* EncodingCharset(unsigned id);

// The "AutoDetect" switch under HKEY_CURRENT_USER's browser "International" key: true when the
// value reads non-zero; false when the key or the value is missing.
bool IsAutoDetectOn();
// Runs encoding entry `id`: Auto-Select toggles the switch (creating the key when needed) and
// reloads the page without the cache, or, while an encoding chosen from the menu is in force,
// turns the switch on and reloads the page in the encoding the engine detects; any other entry
// shows the page in that encoding.
void ExecuteEncoding(WebBrowser& browser, unsigned id);
