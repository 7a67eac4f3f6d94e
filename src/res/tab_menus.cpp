/*
 * Holds the three context menus of the Cabinet workspace as constant tables of MenuEntry and hands
 * each one out as a span over its table. Each array has static storage, so a returned span stays
 * valid for the whole run and the caller never owns or frees it. An entry with command 0 and a
 * text opens a submenu whose items follow at level 1, as "Tab View" and "Select Cabinet" do.
 */
#include "res/tab_menus.h"

#include "res/command_ids.h"

namespace {

// Every mnemonic is used once within its own menu level.
constexpr MenuEntry kTabRowMenu[] = {
    {0, ID_CLOSE_SECTION, "Close &Section"},
    {0, ID_CLOSE_SECTIONS_IN_DRAWER, "Close All Sections in &Drawer"},
    {0, ID_CLOSE_ALL_SECTIONS_IN_CABINET, "Close All Sections in &Cabinet"},
    {0, ID_CLOSE_ALL_SECTIONS_KEEP_CURRENT, "Close All Sections - &Keep Current"},
    {0, ID_CLOSE_SECTIONS_SHOW_LIST, "Close All Sections - Show &List..."},
    {0, 0, nullptr},
    {0, 0, "&Tab View"},
    {1, ID_TOGGLE_DRAWER_TABS, "&Drawer Tabs", true},
    {1, ID_TOGGLE_SECTION_TABS, "&Section Tabs", true},
    {1, ID_PAGETABS_SHOW, "&Page Tabs", true},
    {0, 0, "Select C&abinet"},
    {1, ID_CABINETS_MENU_PLACEHOLDER, "Cabinets"},
    {0, 0, nullptr},
    {0, ID_SETTINGS, "Brenvo S&ettings..."},
};

// All entries sit at the top level, and the Lock entry carries the same true fourth field as the
// three tab-row toggles.
constexpr MenuEntry kPageTabMenu[] = {
    {0, ID_NEW_TAB_BLANK, "&New Blank Page-Tab"},
    {0, ID_NEW_TAB_HOME, "New Page-Tab with &Home Page"},
    {0, ID_NEW_TAB_CURRENT, "&Duplicate Page-Tab"},
    {0, 0, nullptr},
    {0, ID_TAB_LOCK, "&Lock Page-Tab", true},
    {0, ID_TAB_ADD_FAVORITE, "Add to &Favorites..."},
    {0, ID_TAB_CLEAR, "Cl&ear Page-Tab"},
    {0, 0, nullptr},
    {0, ID_TAB_CLOSE, "&Close Page-Tab"},
    {0, ID_TAB_CLOSE_ALL, "Close &All Page-Tabs"},
    {0, ID_TAB_CLOSE_ALL_KEEP_CURRENT, "Close All Page-Tabs but C&urrent"},
    {0, ID_TAB_CLOSE_SHOW_LIST, "Close Page-Tabs from Li&st..."},
    {0, 0, nullptr},
    {0, ID_TAB_CLOSE_ALL_IN_DRAWER, "Close All Page-Tabs in D&rawer"},
    {0, ID_TAB_CLOSE_ALL_IN_CABINET, "Close All Page-Tabs in Ca&binet"},
};

// Cancel alone has no '&', so it gets no mnemonic in this menu.
constexpr MenuEntry kDropMenu[] = {
    {0, ID_DROP_CREATE_NEW_TAB, "&Create New Tab"},
    {0, ID_DROP_SHOW_IN_TAB, "&Show in Tab"},
    {0, ID_DROP_CANCEL, "Cancel"},
};

}  // namespace

// The arrays convert to spans whose lengths are fixed at compile time, so callers see every entry,
// separators included.
std::span<const MenuEntry> TabRowMenuEntries() { return kTabRowMenu; }

std::span<const MenuEntry> PageTabMenuEntries() { return kPageTabMenu; }

std::span<const MenuEntry> DropMenuEntries() { return kDropMenu; }
