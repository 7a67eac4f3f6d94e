#pragma once

// Menus and accelerators made from the resource tables.
//
// Every command item is bound to its command (platform/commands.h): choosing it dispatches the
// id from a menu (source 0), and its enabled and checked states follow the command chain each
// time its menu opens. A submenu that holds a placeholder id is handed to its owner's fill
// function each time it opens, so run-time lists (recent files, Favorites, history) are always
// current. Accelerators dispatch with source 1, and only while the command chain leaves the
// command enabled, as a disabled menu item's key does nothing.

#include <gtkmm/accelgroup.h>
#include <gtkmm/combobox.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "res/menus.h"

// The prompt id a menu sends when it closes (the idle message of the status bar).
inline constexpr unsigned kIdleMessageId = 57345;

class CXBCGPStatusBar;

// Shows the prompt of command `id` (or `text` when given) across the whole status bar, as a
// frame does while the pointer is over a menu item. The idle message and the address label
// give the panes back; id 0 (an item without a command) shows an empty line.
void ShowCommandPrompt(CXBCGPStatusBar& bar, unsigned id, const char* text = nullptr);

struct CommandMenuHooks {
  // A submenu with a placeholder opens; the function may refill it (ClearMenu, then
  // AppendCommandItem) and returns whether it did.
  std::function<bool(Gtk::Menu& menu, unsigned placeholder)> fill;
  // The pointer is over the item of command `id`, or a menu closed (kIdleMessageId).
  std::function<void(unsigned id)> prompt;
};

// When a menu bar makes the menus under its titles.
enum class MenuBuild {
  kSoon,        // one by one from the first idle moment after the bar is made
  kWhenOpened,  // each when it first opens, or all at once when an item is looked for
};

// A menu bar built from menu entries. It keeps the hooks for its whole life.
class CCommandMenuBar : public Gtk::MenuBar {
 public:
  // Each item whose command has one of `keys` shows it beside its text.
  CCommandMenuBar(std::span<const MenuEntry> entries, std::span<const AccelEntry> keys,
                  CommandMenuHooks hooks, MenuBuild build = MenuBuild::kSoon);

  // The item of command `id` anywhere in the bar's menus (not the refilled run-time items), or
  // null.
  Gtk::MenuItem* FindItem(unsigned id);
  // The submenu that holds the placeholder `placeholder`, or null.
  Gtk::Menu* FindPlaceholderMenu(unsigned placeholder);

  // Opens the submenu of `placeholder` the way a click would: runs the fill hook on it. Used by
  // programs that want a menu's run-time contents without showing it.
  bool RefillPlaceholderMenu(unsigned placeholder);

  const CommandMenuHooks& hooks() const { return hooks_; }

  // Makes the menus under the titles now, when they are not made yet.
  void EnsureBuilt();

 private:
  struct Pending {
    Gtk::Menu* menu;
    std::size_t first_entry;
  };
  // Makes the menu of the title whose menu is `menu` when it is not made yet.
  void BuildTitleOf(const Gtk::Menu* menu);
  void BuildNextTitle();
  void BuildTitle(const Pending& title);
  void Prepare(Gtk::Menu& menu);
  CommandMenuHooks hooks_;
  std::span<const MenuEntry> entries_;  // static tables, as the resources are
  std::span<const AccelEntry> accelerators_;
  std::vector<Pending> pending_;
  Lifeline lifeline_;
};

// Sends `prompt` the command of each item of `menu` and of its submenus as the pointer comes to
// it (0 for an item without a command), items added when a run-time menu is filled included,
// and kIdleMessageId when a menu closes.
void HookMenuPrompts(Gtk::Menu& menu, std::function<void(unsigned)> prompt);

// Builds a popup menu from the entries (depth 0 is the menu's own level); each item whose
// command has one of `keys` shows it. The caller owns the menu; one that hands it to the widget
// tree releases it into Gtk::manage.
std::unique_ptr<Gtk::Menu> BuildPopupMenu(std::span<const MenuEntry> entries,
                                          const CommandMenuHooks* hooks,
                                          std::span<const AccelEntry> keys = {});

// Pops `menu` up with its top-left corner at (x, y) of `widget` (widget coordinates). A menu
// opened outside any input event (from a posted call, after a drop) is given a pointer press of
// its own, so that the toolkit knows the device and the window to take its grab on.
void PopUpMenuAt(Gtk::Menu& menu, Gtk::Widget& widget, int x, int y);

// Drops down the list of `combo`, as a press on its arrow does when no input event is being
// handled.
void DropDownComboList(Gtk::ComboBox& combo);

// Adds a command item to `menu`: `label` in the '&' convention, bound to `id`. A check item can
// show a check mark. Returns the item (owned by the menu).
Gtk::MenuItem* AppendCommandItem(Gtk::Menu& menu, unsigned id, const std::string& label,
                                 bool check_item = false);
void AppendSeparator(Gtk::Menu& menu);
// Shows beside `item` the first of `keys` that sends the item's command, the way the toolkit
// labels keys ("Ctrl+S", "Shift+Ctrl+Tab"); an item whose command has none shows no key.
void ShowMenuItemKey(Gtk::MenuItem& item, std::span<const AccelEntry> keys);
// Removes and destroys every item of `menu`.
void ClearMenu(Gtk::Menu& menu);
// The placeholder id a submenu was built with, or 0.
unsigned MenuPlaceholder(const Gtk::Menu& menu);
// The command id an item was built with (or bound to later), or 0.
unsigned MenuItemCommand(Gtk::MenuItem& item);
// Whether a menu item shows the checked state.
bool MenuItemChecked(Gtk::MenuItem& item);

// An accelerator group that dispatches the entries' commands with source 1.
Glib::RefPtr<Gtk::AccelGroup> BuildAcceleratorGroup(std::span<const AccelEntry> entries);
// The command that `keyval` with `state` (GDK modifier bits) sends through the entries, or 0.
unsigned FindAccelerator(std::span<const AccelEntry> entries, unsigned keyval, unsigned state);
// Whether the placeholder id is one of the run-time menus of the program.
bool IsMenuPlaceholder(unsigned id);
