#pragma once

// Drives the main window's menu bar the way the pointer does: menus open under it, items are
// chosen, and the check marks are read as the menus show them. Menu buttons, a toolbar's
// quick-customize arrow among them, open their menus with a click.

#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menushell.h>
#include <gtkmm/toolbar.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/command_bars.h"
#include "support/key_events.h"
#include "support/wait.h"

namespace brenvo_test {

inline constexpr auto kMenuDeadline = std::chrono::seconds(30);

// Opens the menu of `button` with a click of the first button on it, as the pointer does, and
// returns the menu; null when it did not open.
inline Gtk::Menu* OpenMenuOfButton(Gtk::MenuButton& button) {
  Gtk::Menu* menu = button.get_popup();
  if (!menu) return nullptr;
  const bool opened = OpenUntilShown(
      [&] {
        PutButtonEvent(button, GDK_BUTTON_PRESS);
        PutButtonEvent(button, GDK_BUTTON_RELEASE);
      },
      [&] { return menu->get_mapped(); }, kMenuDeadline);
  return opened ? menu : nullptr;
}

// The check item of `menu` labelled `label`, or null.
inline Gtk::CheckMenuItem* CheckItemLabelled(Gtk::Menu& menu, const std::string& label) {
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::CheckMenuItem*>(child);
    if (item && item->get_label() == label) return item;
  }
  return nullptr;
}

// The item of `toolbar` that runs command `id`, or null.
inline Gtk::ToolItem* ToolItemOf(Gtk::Toolbar& toolbar, unsigned id) {
  for (int i = 0; i < toolbar.get_n_items(); ++i) {
    Gtk::ToolItem* item = toolbar.get_nth_item(i);
    if (item && BoundCommand(*item) == id) return item;
  }
  return nullptr;
}

class MenuDriver {
 public:
  explicit MenuDriver(CCommandMenuBar& bar) : bar_(bar) {}

  // Rests the pointer on `item` of `shell`: the item is selected and its submenu, if it has
  // one, opens. Returns whether the submenu is on the screen (true for an item without one).
  // Each step ends when the toolkit has done its idle work for it, as it has before a user's
  // next move: the toolkit's accessibility layer reports the selected item from an idle call and
  // aborts the program when items three menus deep are selected before it has (which a slow,
  // busy machine's test reaches, with its selections made one right after the other).
  bool PointAt(Gtk::MenuShell& shell, Gtk::MenuItem& item) {
    return Select(shell, item) && WaitForIdle();
  }

  // Opens every menu down to `menu`, `menu` included. Returns whether it is on the screen.
  bool Open(Gtk::Menu& menu) {
    std::vector<Gtk::MenuItem*> path;  // the items whose submenus lead to `menu`, outermost last
    for (Gtk::Widget* shell = &menu; shell && shell != &bar_;) {
      auto* submenu = dynamic_cast<Gtk::Menu*>(shell);
      auto* owner = submenu ? dynamic_cast<Gtk::MenuItem*>(submenu->get_attach_widget()) : nullptr;
      if (!owner) return false;
      path.push_back(owner);
      shell = owner->get_parent();
    }
    Gtk::MenuShell* shell = &bar_;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (!PointAt(*shell, **it)) return false;
      shell = (*it)->get_submenu();
    }
    return menu.get_mapped();
  }

  // Opens every menu down to the item of command `id` and returns that item, or null.
  Gtk::MenuItem* OpenTo(unsigned id) {
    Gtk::MenuItem* item = bar_.FindItem(id);
    if (!item) return nullptr;
    auto* menu = dynamic_cast<Gtk::Menu*>(item->get_parent());
    if (!menu || !Open(*menu)) return nullptr;
    return item->get_mapped() ? item : nullptr;
  }

  // The mark of command `id`'s item as its menu shows it; the menus close again.
  bool ShownCheck(unsigned id) {
    Gtk::MenuItem* item = OpenTo(id);
    EXPECT_NE(item, nullptr) << "the menu of " << id << " did not open";
    const bool checked = item && MenuItemChecked(*item);
    Close();
    return checked;
  }

  // Chooses the item of command `id`, as a click on it does. An item that its menu shows
  // greyed cannot be chosen: that fails the test.
  void Choose(unsigned id) {
    Gtk::MenuItem* item = OpenTo(id);
    ASSERT_NE(item, nullptr) << "the menu of " << id << " did not open";
    ASSERT_TRUE(item->is_sensitive()) << "the item of " << id << " is greyed";
    auto* shell = dynamic_cast<Gtk::MenuShell*>(item->get_parent());
    ASSERT_NE(shell, nullptr);
    gtk_menu_shell_activate_item(shell->gobj(), GTK_WIDGET(item->gobj()), TRUE);
    Close();
  }

  // The item of command `id` among the items `menu` shows now (run-time items included), or
  // null.
  static Gtk::MenuItem* ShownItem(Gtk::Menu& menu, unsigned id) {
    for (Gtk::Widget* child : menu.get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (item && item->get_visible() && MenuItemCommand(*item) == id) return item;
    }
    return nullptr;
  }

  // Opens `menu` (a run-time menu, filled as it opens) and chooses its item of command `id`.
  void ChooseIn(Gtk::Menu& menu, unsigned id) {
    ASSERT_TRUE(Open(menu)) << "the menu did not open";
    Gtk::MenuItem* item = ShownItem(menu, id);
    ASSERT_NE(item, nullptr) << "the menu shows no item of " << id;
    ASSERT_TRUE(item->is_sensitive()) << "the item of " << id << " is greyed";
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu.gobj()), GTK_WIDGET(item->gobj()), TRUE);
    Close();
  }

  void Close() {
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar_.gobj()));
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (Gtk::Widget* child : bar_.get_children()) {
            auto* title = dynamic_cast<Gtk::MenuItem*>(child);
            if (title && title->get_submenu() && title->get_submenu()->get_mapped()) return false;
          }
          return true;
        },
        kMenuDeadline));
  }

 private:
  // Points at `item` as the pointer does: a title of the menu bar is pressed, an item of a menu
  // is moved onto. Returns whether the item's submenu, if it has one, is on the screen.
  bool Select(Gtk::MenuShell& shell, Gtk::MenuItem& item) {
    Gtk::Menu* submenu = item.get_submenu();
    auto shown = [&] { return !submenu || submenu->get_mapped(); };
    // A menu under another one shares its grab, and opens after the toolkit's delay. Pointing
    // at its item again while that delay runs would cancel the toolkit's timer without freeing
    // what the timer holds, so it is pointed at once.
    if (&shell != static_cast<Gtk::MenuShell*>(&bar_)) {
      PointAtMenuItem(item);
      return WaitUntil(shown, kMenuDeadline);
    }
    // A menu of the menu bar opens at once on a press of its title, but only when it takes the
    // display's grab, which another client of the display may hold at that moment; the toolkit
    // then never shows it. So the bar lets go and the title is pressed again, as its user
    // would, until the menu shows.
    return OpenUntilShown(
        [&] {
          gtk_menu_shell_deactivate(shell.gobj());
          PressMenuTitle(item);
        },
        shown, kMenuDeadline);
  }

  CCommandMenuBar& bar_;
};

}  // namespace brenvo_test
