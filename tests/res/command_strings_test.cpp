/*
 * Checks the command and string resource tables through FindResourceString. Fields splits an
 * entry's text at newline characters into separate fields, and the command tests build on it.
 * Every command a menu, toolbar or context menu shows must have exactly four non-empty fields, and
 * selected fields must match given text word for word. The string-id tests require the History day
 * names to sit at consecutive ids starting from Sunday, and require a set of named ids to have
 * entries at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "res/command_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace {

// Returns an empty vector when the id has no entry, so callers fail on the size check instead of
// dereferencing null. For example, "a\nb" gives {"a", "b"}, "a" alone gives {"a"}, and "a\n" gives
// {"a", ""} with an empty last field.
std::vector<std::string> Fields(unsigned id) {
  std::vector<std::string> fields;
  const ResourceString* entry = FindResourceString(id);
  if (!entry) return fields;
  std::string_view text = entry->text;
  for (;;) {
    const auto pos = text.find('\n');
    // With npos, substr takes the rest of the text, so the last field is stored before the loop
    // breaks.
    fields.emplace_back(text.substr(0, pos));
    if (pos == std::string_view::npos) break;
    // Drops the field and its newline, so the next find starts inside the following field.
    text.remove_prefix(pos + 1);
  }
  return fields;
}

// Every command that a menu, a toolbar or a context menu shows, by the menus that hold it.
const unsigned kShownCommands[] = {
    // Library
    ID_LIBRARY_OPEN, ID_LIBRARY_CLOSE, ID_APP_EXIT,
    // Page
    ID_WEB_OPEN, ID_WEB_SAVE_AS, ID_WEB_PAGE_SETUP, ID_WEB_PRINT, ID_WEB_PRINT_PREVIEW,
    ID_WEB_SEND_PAGE, ID_WEB_SEND_LINK, ID_WEB_PAGE_PROPERTIES, ID_WEB_PAGE_INFO,
    ID_NEW_POPUP_BROWSER,
    // Edit
    ID_WEB_UNDO, ID_WEB_REDO, ID_WEB_CUT, ID_WEB_COPY, ID_WEB_PASTE, ID_WEB_SELECT_ALL,
    ID_WEB_CLEAR_SELECTION, ID_WEB_FIND,
    // View, with the Toolbars submenu
    ID_VIEW_WEB_TOOLBAR, ID_VIEW_ADDRESS_BAR, ID_VIEW_SIDE_BAR, ID_VIEW_STATUS_BAR,
    ID_VIEW_CUSTOMIZE, ID_VIEW_LOOK_XP, ID_VIEW_LOOK_OFFICE2003, ID_SIDE_BAR_DESKTOP_MANAGER,
    ID_SIDE_BAR_FAVORITES, ID_SIDE_BAR_HISTORY, ID_SIDE_BAR_CABINETS, ID_VIEW_FULL_SCREEN,
    ID_TOGGLE_DRAWER_TABS, ID_TOGGLE_SECTION_TABS, ID_TOGGLE_BOTH_TAB_ROWS, ID_DRAWER_TABS_TOP,
    ID_DRAWER_TABS_RIGHT, ID_DRAWER_TABS_BOTTOM, ID_DRAWER_TABS_LEFT, ID_DRAWER_TABS_RIGHT_VERTICAL,
    ID_DRAWER_TABS_LEFT_VERTICAL, ID_SECTION_TABS_TOP, ID_SECTION_TABS_RIGHT,
    ID_SECTION_TABS_BOTTOM, ID_SECTION_TABS_LEFT, ID_SECTION_TABS_RIGHT_VERTICAL,
    ID_SECTION_TABS_LEFT_VERTICAL, ID_PAGETABS_ENABLE, ID_PAGETABS_SHOW, ID_WEB_TEXT_SMALLEST,
    ID_WEB_TEXT_SMALLER, ID_WEB_TEXT_MEDIUM, ID_WEB_TEXT_LARGER, ID_WEB_TEXT_LARGEST,
    ID_WEB_ZOOM_25, ID_WEB_ZOOM_50, ID_WEB_ZOOM_100, ID_WEB_ZOOM_150, ID_WEB_ZOOM_200,
    ID_WEB_ZOOM_IN, ID_WEB_ZOOM_OUT, ID_WEB_VIEW_SOURCE,
    // Go
    ID_WEB_BACK, ID_WEB_FORWARD, ID_WEB_HOME, ID_WEB_STOP, ID_WEB_REFRESH, ID_WEB_SEARCH,
    // Cabinet, and the tab-row context menu
    ID_CLOSE_SECTION, ID_CLOSE_SECTIONS_IN_DRAWER, ID_CLOSE_ALL_SECTIONS_IN_CABINET,
    ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT, ID_CLOSE_SECTIONS_SHOW_LIST,
    // Page-Tabs, and the Page-Tab context menu
    ID_NEW_TAB_BLANK, ID_NEW_TAB_HOME, ID_NEW_TAB_CURRENT, ID_TAB_LOCK, ID_TAB_ADD_FAVORITE,
    ID_TAB_CLOSE, ID_TAB_CLOSE_ALL, ID_TAB_CLOSE_ALL_KEEP_CURRENT, ID_TAB_CLOSE_SHOW_LIST,
    ID_TAB_CLEAR, ID_TAB_CLOSE_ALL_IN_DRAWER, ID_TAB_CLOSE_ALL_IN_CABINET,
    // Favorites, Tools, Help
    ID_WEB_ADD_FAVORITE, ID_WEB_ORGANIZE_FAVORITES, ID_WEB_INTERNET_PROPERTIES, ID_SETTINGS,
    ID_APP_ABOUT,
    // Toolbar buttons
    ID_GO, ID_WEB_FAVORITES_BUTTON, ID_WEB_TEXT_SIZE_BUTTON, ID_WEB_ZOOM_BUTTON, ID_LIST_SELECT_ALL,
    ID_LIST_DESELECT_ALL,
    // The drop menu and the popup window's own commands
    ID_DROP_CREATE_NEW_TAB, ID_DROP_SHOW_IN_TAB, ID_DROP_CANCEL, ID_POPUP_VIEW_TOOLBAR,
    ID_POPUP_VIEW_ADDRESS_BAR, ID_POPUP_VIEW_STATUS_BAR, ID_WINDOW_CLOSE};

// A field count of exactly four rejects both missing and extra fields, and the empty check catches
// two newlines in a row or a trailing newline.
TEST(CommandStrings, EveryShownCommandHasFourNonEmptyFields) {
  for (unsigned id : kShownCommands) {
    const auto fields = Fields(id);
    // ASSERT ends the test at the first bad command, so the inner loop only runs on entries of the
    // right size.
    ASSERT_EQ(fields.size(), 4u) << "command " << id;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_FALSE(fields[i].empty()) << "command " << id << " field " << i + 1;
    }
  }
}

// Names one expected field of one command, for exact comparison against the resource text.
struct GivenField {
  unsigned id;
  std::size_t field;  // 1-based: prompt, tooltip, side-bar label, short label.
  const char* text;
};

// Fields the resource tables give word for word.
TEST(CommandStrings, GivenFieldsAreKept) {
  const GivenField given[] = {
      {ID_APP_EXIT, 3, "Exit Brenvo"},
      {ID_LIBRARY_OPEN, 3, "Open Library..."},
      {ID_GO, 2, "Go to \"%s\""},
      {ID_NEW_POPUP_BROWSER, 3, "New Popup"},
      {ID_DRAWER_TABS_RIGHT_VERTICAL, 3, "Drawer Tabs right vertically"},
      {ID_SECTION_TABS_LEFT_VERTICAL, 3, "Section Tabs left vertically"},
      {ID_WEB_REFRESH, 3, "Refresh Web Page"},
      {ID_WEB_TEXT_SMALLER, 3, "Smaller"},
      {ID_WEB_TEXT_LARGER, 3, "Larger"},
      {ID_WEB_FIND, 3, "Find (on This Page)..."},
      {ID_WEB_PASTE, 3, "Paste"},
      {ID_WEB_ZOOM_100, 3, "Actual Size (100 %)"},
      {ID_WEB_ZOOM_IN, 3, "Zoom-In 10 %"},
      {ID_LIST_DESELECT_ALL, 2, "Deselect All (Num -)"},
      {ID_LIST_SELECT_ALL, 2, "Select All (Num +)"},
  };
  for (const GivenField& g : given) {
    const auto fields = Fields(g.id);
    // Guards the index below; field is 1-based, so field 3 needs at least three fields and reads
    // fields[2].
    ASSERT_GE(fields.size(), g.field) << "command " << g.id;
    EXPECT_EQ(fields[g.field - 1], g.text) << "command " << g.id;
  }
  // Two commands are given whole rather than by field.
  EXPECT_EQ(Fields(ID_ADDRESS_LABEL), std::vector<std::string>{"A&ddress:"});
  // Neither id is in kShownCommands, so the four-field rule does not apply; these entries hold one
  // and two fields.
  EXPECT_EQ(Fields(ID_ADDRESS_COMBO), (std::vector<std::string>{"Address", "Address"}));
}

// Ids whose text is found by arithmetic: the History tree's day names.
TEST(StringIds, DayNamesFollowTheirFirstId) {
  const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};
  // Each day's id is IDS_HISTORY_SUNDAY plus its index, so day 3 reads IDS_HISTORY_SUNDAY + 3 and
  // expects "Wednesday".
  for (unsigned day = 0; day < 7; ++day) {
    const ResourceString* entry = FindResourceString(IDS_HISTORY_SUNDAY + day);
    ASSERT_NE(entry, nullptr) << day;
    EXPECT_EQ(entry->text, days[day]);
  }
  // Ties the arithmetic to the named last id, so renumbering that breaks the run of seven fails
  // here even if each text still matches.
  EXPECT_EQ(IDS_HISTORY_SUNDAY + 6, IDS_HISTORY_SATURDAY);
}

TEST(StringIds, NamedIdsHaveTexts) {
  const unsigned ids[] = {IDS_MAINFRAME,
                          IDS_POPUP_DOCUMENT,
                          IDS_SCROLL_UP,
                          IDS_ZONE_UNKNOWN,
                          IDS_REMOVE_PAGETAB_QUESTION,
                          IDS_KBYTES_READ,
                          IDS_PAGE_LIBRARIES,
                          IDS_LIBRARY_FILTER,
                          IDS_MAKER_WEB_ADDRESS,
                          IDS_ABOUT_BANNER,
                          IDS_LIBRARY_CANNOT_LOAD,
                          IDS_ENCRYPTION_FAILED,
                          IDS_TASKS_SECTION_TABS,
                          IDS_APP_TITLE,
                          IDS_IDLE_MESSAGE,
                          IDS_ENTER_POSITIVE_INTEGER};
  // Only checks that an entry exists; the text itself is not compared.
  for (unsigned id : ids) EXPECT_NE(FindResourceString(id), nullptr) << id;
}

}  // namespace
