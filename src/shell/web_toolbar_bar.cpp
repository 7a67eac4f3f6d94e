/*
 * Builds the web toolbar's bar: the toolbar fills the box and the quick-customize arrow sits at
 * its end. The arrow's menu is rebuilt by FillMenu each time it shows, from the layout's current
 * web buttons. Each check item calls ShowButton, which updates the shared layout's hidden set,
 * reapplies visibility through ShowButtons and then notifies `changed_`.
 */
#include "shell/web_toolbar_bar.h"

#include <gtkmm/checkmenuitem.h>

#include <algorithm>
#include <vector>

#include "platform/command_bars.h"
#include "res/menus.h"

CQV_WebToolbarBar::CQV_WebToolbarBar(ToolbarLayout& layout, unsigned customize_command,
                                     std::function<void()> changed)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      layout_(layout),
      customize_command_(customize_command),
      changed_(std::move(changed)) {
  pack_start(toolbar_, Gtk::PACK_EXPAND_WIDGET);
  toolbar_.show();
  arrow_.set_name("quick-customize");
  arrow_.set_relief(Gtk::RELIEF_NONE);
  arrow_.set_focus_on_click(false);
  arrow_.set_valign(Gtk::ALIGN_CENTER);
  auto* menu = Gtk::manage(new Gtk::Menu());
  // The menu is made anew each time it opens, from the toolbar's buttons as they are then.
  menu->signal_show().connect([this, menu] { FillMenu(*menu); }, false);
  arrow_.set_popup(*menu);
  pack_end(arrow_, Gtk::PACK_SHRINK);
  arrow_.show_all();
}

bool CQV_WebToolbarBar::IsButtonShown(unsigned id) const {
  const std::vector<unsigned> buttons = layout_.WebToolbarButtons();
  return std::find(buttons.begin(), buttons.end(), id) != buttons.end() &&
         !layout_.IsWebButtonHidden(id);
}

void CQV_WebToolbarBar::ShowButton(unsigned id, bool show) {
  layout_.SetWebButtonHidden(id, !show);
  ShowButtons();
  if (changed_) changed_();
}

void CQV_WebToolbarBar::ShowButtons() {
  const std::vector<unsigned> buttons = layout_.WebToolbarButtons();
  const int count = toolbar_.get_n_items();
  // Items are matched to buttons by position, and the loop stops at the shorter list. With 12
  // items and 10 buttons, items 10 and 11 are left as they are.
  for (int i = 0; i < count && static_cast<std::size_t>(i) < buttons.size(); ++i) {
    if (Gtk::ToolItem* item = toolbar_.get_nth_item(i)) {
      // A separator is never in webHidden, so separator items always stay shown.
      item->set_visible(!layout_.IsWebButtonHidden(buttons[i]));
    }
  }
}

void CQV_WebToolbarBar::FillMenu(Gtk::Menu& menu) {
  ClearMenu(menu);
  std::vector<unsigned> listed;
  for (unsigned id : layout_.WebToolbarButtons()) {
    // A command with several buttons gets one check item, and that item hides or shows all of them
    // together.
    if (id == kToolbarSeparator || std::find(listed.begin(), listed.end(), id) != listed.end()) {
      continue;
    }
    listed.push_back(id);
    // The names are plain texts: no letter of theirs is a mnemonic.
    auto* item = Gtk::manage(new Gtk::CheckMenuItem(ToolbarItemName(id), false));
    item->set_active(!layout_.IsWebButtonHidden(id));
    item->signal_toggled().connect([this, id, item] { ShowButton(id, item->get_active()); });
    menu.append(*item);
    item->show();
  }
  if (customize_command_ == 0) return;
  AppendSeparator(menu);
  // If the main menu has no entry with this id, the menu ends with the separator alone.
  for (const MenuEntry& entry : MainMenuEntries()) {
    if (entry.id == customize_command_) AppendCommandItem(menu, entry.id, entry.text);
  }
}
