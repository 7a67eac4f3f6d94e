#include "platform/command_bars.h"

#include <gtkmm/accellabel.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <algorithm>
#include <vector>

#include "platform/commands.h"
#include "platform/status_bar.h"
#include "platform/string_table.h"
#include "res/command_ids.h"

namespace {

const char kPlaceholderKey[] = "brenvo-menu-placeholder";
const char kCommandKey[] = "brenvo-menu-command";

unsigned GdkModifiers(unsigned bits) {
  unsigned mods = 0;
  if (bits & kAccelCtrl) mods |= GDK_CONTROL_MASK;
  if (bits & kAccelShift) mods |= GDK_SHIFT_MASK;
  if (bits & kAccelAlt) mods |= GDK_MOD1_MASK;
  return mods;
}

unsigned AccelKeyval(unsigned key) { return gdk_keyval_to_lower(key); }

gboolean OnAccelerator(GtkAccelGroup*, GObject* window, guint, GdkModifierType, gpointer data) {
  const unsigned id = GPOINTER_TO_UINT(data);
  // The keys of a window with a command target of its own run that window's commands.
  CommandTarget* target =
      GTK_IS_WIDGET(window) ? CommandTargetOf(Glib::wrap(GTK_WIDGET(window))) : CommandChainHead();
  if (!target) return TRUE;
  // A key of a disabled command does nothing, as the key of a disabled menu item never did.
  CCmdUI ui(id);
  target->OnUpdateCommandUI(ui);
  if (ui.enable_changed() && !ui.enabled()) return TRUE;
  target->OnCommand(id, kCommandFromAccelerator);
  RequestCommandUIUpdate();
  return TRUE;
}

// An item of the bar itself. The bar shows no key beside its items, so they take a plain label:
// the label of a menu item that can show a key measures the key's text each time the bar is
// laid out, which every new window does several times.
Gtk::MenuItem* MakeTitleItem(const std::string& text) {
  auto* item = Gtk::manage(new Gtk::MenuItem());
  auto* label = Gtk::manage(new Gtk::Label(text, true));
  label->set_xalign(0.0f);
  item->add(*label);
  return item;
}

// Builds the entries of one level (and their submenus) into `shell`; returns the index after
// the last entry used.
std::size_t BuildLevel(Gtk::MenuShell& shell, std::span<const MenuEntry> entries, std::size_t i,
                       int depth, std::span<const AccelEntry> accelerators,
                       std::vector<Gtk::Menu*>& submenus) {
  while (i < entries.size() && entries[i].depth >= depth) {
    const MenuEntry& entry = entries[i];
    if (entry.depth > depth) {  // A stray deeper entry without a title: skip it.
      ++i;
      continue;
    }
    if (entry.id == 0 && entry.text == nullptr) {
      shell.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
      ++i;
      continue;
    }
    if (entry.id == 0) {
      auto* item = Gtk::manage(new Gtk::MenuItem(ConvertMnemonic(entry.text), true));
      auto* submenu = Gtk::manage(new Gtk::Menu());
      item->set_submenu(*submenu);
      shell.append(*item);
      i = BuildLevel(*submenu, entries, i + 1, depth + 1, accelerators, submenus);
      submenus.push_back(submenu);
      continue;
    }
    Gtk::MenuItem* item = nullptr;
    if (auto* menu = dynamic_cast<Gtk::Menu*>(&shell)) {
      item = AppendCommandItem(*menu, entry.id, entry.text ? entry.text : "", entry.check);
      if (IsMenuPlaceholder(entry.id)) {
        menu->set_data(kPlaceholderKey, GUINT_TO_POINTER(entry.id));
        // The placeholder itself is never chosen; it only marks the menu for its owner.
        item->set_sensitive(false);
      }
      ShowMenuItemKey(*item, accelerators);
    } else {
      item = Gtk::manage(new Gtk::MenuItem(ConvertMnemonic(entry.text ? entry.text : ""), true));
      item->set_data(kCommandKey, GUINT_TO_POINTER(entry.id));
      BindCommand(*item, entry.id);
      shell.append(*item);
    }
    ++i;
  }
  return i;
}

}  // namespace

namespace {

const char kPromptsKey[] = "brenvo-menu-prompts";

// Gives each item of `menu` not seen before its prompt, and its submenu the same.
void HookItemPrompts(Gtk::Menu& menu, const std::function<void(unsigned)>& prompt) {
  for (Gtk::Widget* child : menu.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (!item || item->get_data(kPromptsKey)) continue;
    item->set_data(kPromptsKey, GINT_TO_POINTER(1));
    // An item without a command (a submenu's title, a note) shows no prompt: the prompt of the
    // item pointed at before must not stay.
    item->signal_select().connect([prompt, item] { prompt(MenuItemCommand(*item)); });
  }
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_submenu())
      HookMenuPrompts(*item->get_submenu(), prompt);
}

}  // namespace

void HookMenuPrompts(Gtk::Menu& menu, std::function<void(unsigned)> prompt) {
  if (menu.get_data(kPromptsKey)) return;
  menu.set_data(kPromptsKey, GINT_TO_POINTER(1));
  // A menu that closes takes its prompt off the status bar.
  menu.signal_hide().connect([prompt] { prompt(kIdleMessageId); });
  // Run-time menus are filled as they open, and their items may hold submenus of their own:
  // what is there once the menu shows gets its prompts then.
  menu.signal_show().connect([&menu, prompt] { HookItemPrompts(menu, prompt); });
  HookItemPrompts(menu, prompt);
}

bool IsMenuPlaceholder(unsigned id) {
  switch (id) {
    case ID_PAGETABS_MENU_PLACEHOLDER:
    case ID_ENCODING_MENU_PLACEHOLDER:
    case ID_BACK_HISTORY_PLACEHOLDER:
    case ID_FORWARD_HISTORY_PLACEHOLDER:
    case ID_TOOLBARS_MENU_PLACEHOLDER:
    case ID_CABINETS_MENU_PLACEHOLDER:
    case ID_RECENT_LIBRARIES_PLACEHOLDER:
    case ID_WEB_FAVORITES_PLACEHOLDER:
      return true;
    default:
      return (id >= ID_DRAWER_SECTIONS_PLACEHOLDER_FIRST &&
              id <= ID_DRAWER_SECTIONS_PLACEHOLDER_LAST) ||
             (id >= ID_CABINET_DRAWERS_PLACEHOLDER_FIRST &&
              id <= ID_CABINET_DRAWERS_PLACEHOLDER_LAST);
  }
}

void ShowMenuItemKey(Gtk::MenuItem& item, std::span<const AccelEntry> keys) {
  const unsigned id = MenuItemCommand(item);
  if (id == 0) return;
  for (const AccelEntry& entry : keys) {
    if (entry.id != id) continue;
    auto* label = dynamic_cast<Gtk::AccelLabel*>(item.get_child());
    if (!label) return;
    // Tab with Shift held arrives as its own key, which the toolkit names "Left Tab"; the user
    // presses Shift and Tab, and reads that.
    unsigned key = AccelKeyval(entry.key);
    if (key == GDK_KEY_ISO_Left_Tab) key = GDK_KEY_Tab;
    gtk_accel_label_set_accel(label->gobj(), key,
                              static_cast<GdkModifierType>(GdkModifiers(entry.modifiers)));
    return;
  }
}

Gtk::MenuItem* AppendCommandItem(Gtk::Menu& menu, unsigned id, const std::string& label,
                                 bool check_item) {
  Gtk::MenuItem* item = nullptr;
  if (check_item) {
    item = Gtk::manage(new Gtk::CheckMenuItem(ConvertMnemonic(label), true));
  } else {
    item = Gtk::manage(new Gtk::MenuItem(ConvertMnemonic(label), true));
  }
  item->set_data(kCommandKey, GUINT_TO_POINTER(id));
  BindCommand(*item, id);
  menu.append(*item);
  item->show();
  return item;
}

void AppendSeparator(Gtk::Menu& menu) {
  auto* separator = Gtk::manage(new Gtk::SeparatorMenuItem());
  menu.append(*separator);
  separator->show();
}

void ClearMenu(Gtk::Menu& menu) {
  for (Gtk::Widget* child : menu.get_children()) {
    menu.remove(*child);
    delete child;  // Managed children are owned by the menu; once removed they are ours.
  }
}

unsigned MenuPlaceholder(const Gtk::Menu& menu) {
  return GPOINTER_TO_UINT(const_cast<Gtk::Menu&>(menu).get_data(kPlaceholderKey));
}

unsigned MenuItemCommand(Gtk::MenuItem& item) {
  const unsigned bound = BoundCommand(item);
  return bound ? bound : GPOINTER_TO_UINT(item.get_data(kCommandKey));
}

bool MenuItemChecked(Gtk::MenuItem& item) {
  auto* check = dynamic_cast<Gtk::CheckMenuItem*>(&item);
  return check && check->get_active();
}

CCommandMenuBar::CCommandMenuBar(std::span<const MenuEntry> entries,
                                 std::span<const AccelEntry> accelerators, CommandMenuHooks hooks,
                                 MenuBuild build)
    : hooks_(std::move(hooks)), entries_(entries), accelerators_(accelerators) {
  // Only the titles are made now, so that the window can show sooner; the menus under them are
  // made as `build` says, or all at once when one is needed earlier.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& entry = entries[i];
    if (entry.depth != 0) continue;
    if (entry.id == 0 && entry.text) {
      auto* item = MakeTitleItem(ConvertMnemonic(entry.text));
      auto* submenu = Gtk::manage(new Gtk::Menu());
      item->set_submenu(*submenu);
      append(*item);
      pending_.push_back({submenu, i + 1});
      // A menu that opens before it is made is made then. The menu's own show is the moment:
      // when the title is selected, the toolkit has already begun to open the menu as it was.
      submenu->signal_show().connect([this, submenu] { BuildTitleOf(submenu); }, false);
    } else if (entry.id != 0) {
      auto* item = MakeTitleItem(ConvertMnemonic(entry.text ? entry.text : ""));
      item->set_data(kCommandKey, GUINT_TO_POINTER(entry.id));
      BindCommand(*item, entry.id);
      append(*item);
    }
  }
  show_all();
  if (!pending_.empty() && build == MenuBuild::kSoon)
    PostCall(lifeline_, [this] { BuildNextTitle(); });
}

void CCommandMenuBar::EnsureBuilt() {
  std::vector<Pending> pending;
  pending.swap(pending_);
  for (const Pending& title : pending) BuildTitle(title);
}

void CCommandMenuBar::BuildTitleOf(const Gtk::Menu* menu) {
  const auto it = std::find_if(pending_.begin(), pending_.end(),
                               [menu](const Pending& title) { return title.menu == menu; });
  if (it == pending_.end()) return;
  const Pending title = *it;
  pending_.erase(it);
  BuildTitle(title);
}

void CCommandMenuBar::BuildNextTitle() {
  if (pending_.empty()) return;
  const Pending title = pending_.front();
  pending_.erase(pending_.begin());
  BuildTitle(title);
  // One menu at a time: the main loop answers the display and the engine between two menus,
  // so a window whose page is loading is not held up while a whole menu bar is made.
  if (!pending_.empty()) PostCall(lifeline_, [this] { BuildNextTitle(); });
}

void CCommandMenuBar::BuildTitle(const Pending& title) {
  std::vector<Gtk::Menu*> submenus;
  BuildLevel(*title.menu, entries_, title.first_entry, 1, accelerators_, submenus);
  submenus.push_back(title.menu);
  for (Gtk::Menu* menu : submenus) Prepare(*menu);
  title.menu->show_all();
}

void CCommandMenuBar::Prepare(Gtk::Menu& menu) {
  // The placeholder menus are refilled when they are about to show, before update-UI brings
  // their items up to date.
  if (MenuPlaceholder(menu) != 0) {
    menu.signal_show().connect(
        [this, &menu] {
          if (hooks_.fill) hooks_.fill(menu, MenuPlaceholder(menu));
        },
        false);
  }
  if (hooks_.prompt) HookMenuPrompts(menu, hooks_.prompt);
}

Gtk::MenuItem* CCommandMenuBar::FindItem(unsigned id) {
  EnsureBuilt();
  std::vector<Gtk::MenuShell*> shells{this};
  while (!shells.empty()) {
    Gtk::MenuShell* shell = shells.back();
    shells.pop_back();
    for (Gtk::Widget* child : shell->get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (!item) continue;
      if (MenuItemCommand(*item) == id) return item;
      if (Gtk::Menu* sub = item->get_submenu()) shells.push_back(sub);
    }
  }
  return nullptr;
}

Gtk::Menu* CCommandMenuBar::FindPlaceholderMenu(unsigned placeholder) {
  EnsureBuilt();
  std::vector<Gtk::MenuShell*> shells{this};
  while (!shells.empty()) {
    Gtk::MenuShell* shell = shells.back();
    shells.pop_back();
    if (auto* menu = dynamic_cast<Gtk::Menu*>(shell);
        menu && MenuPlaceholder(*menu) == placeholder) {
      return menu;
    }
    for (Gtk::Widget* child : shell->get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (item && item->get_submenu()) shells.push_back(item->get_submenu());
    }
  }
  return nullptr;
}

bool CCommandMenuBar::RefillPlaceholderMenu(unsigned placeholder) {
  Gtk::Menu* menu = FindPlaceholderMenu(placeholder);
  if (!menu || !hooks_.fill) return false;
  return hooks_.fill(*menu, placeholder);
}

std::unique_ptr<Gtk::Menu> BuildPopupMenu(std::span<const MenuEntry> entries,
                                          const CommandMenuHooks* hooks,
                                          std::span<const AccelEntry> keys) {
  auto menu = std::make_unique<Gtk::Menu>();
  std::vector<Gtk::Menu*> submenus;
  BuildLevel(*menu, entries, 0, 0, keys, submenus);
  if (hooks && hooks->prompt) HookMenuPrompts(*menu, hooks->prompt);
  menu->show_all();
  return menu;
}

unsigned FindAccelerator(std::span<const AccelEntry> entries, unsigned keyval, unsigned state) {
  const unsigned wanted = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  const unsigned key = gdk_keyval_to_lower(keyval);
  for (const AccelEntry& entry : entries) {
    if (AccelKeyval(entry.key) == key && GdkModifiers(entry.modifiers) == wanted) return entry.id;
  }
  return 0;
}

Glib::RefPtr<Gtk::AccelGroup> BuildAcceleratorGroup(std::span<const AccelEntry> entries) {
  auto group = Gtk::AccelGroup::create();
  for (const AccelEntry& entry : entries) {
    GClosure* closure =
        g_cclosure_new(G_CALLBACK(OnAccelerator), GUINT_TO_POINTER(entry.id), nullptr);
    gtk_accel_group_connect(group->gobj(), AccelKeyval(entry.key),
                            static_cast<GdkModifierType>(GdkModifiers(entry.modifiers)),
                            GTK_ACCEL_VISIBLE, closure);
  }
  return group;
}

void ShowCommandPrompt(CXBCGPStatusBar& bar, unsigned id, const char* text) {
  if (id == ID_ADDRESS_LABEL || id == kIdleMessageId) {
    if (bar.IsFullWidthMode()) bar.SetFullWidthMode(false);
    return;
  }
  // An item without a command, or without a prompt, shows an empty line: no prompt of another
  // item stays beside it.
  const std::string prompt = text      ? std::string(text)
                             : id == 0 ? std::string()
                                       : LoadCommandField(id, CommandField::kPrompt);
  if (!bar.IsFullWidthMode()) bar.SetFullWidthMode(true);
  bar.SetWindowText(prompt.c_str());
}

namespace {

// A press of the pointer's first button on `window`, made as the display makes one: with the
// seat's pointer device, which the toolkit takes its grab with. The caller frees it.
GdkEvent* NewPointerPress(GdkWindow* window) {
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = gtk_get_current_event_time();
  event->button.button = GDK_BUTTON_PRIMARY;
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  return event;
}

// The first toggle button among the widgets inside `widget`, the toolkit's own included, or
// null.
GtkWidget* FindToggleButton(GtkWidget* widget) {
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* found = static_cast<GtkWidget**>(data);
        if (!*found) *found = GTK_IS_TOGGLE_BUTTON(child) ? child : FindToggleButton(child);
      },
      &found);
  return found;
}

}  // namespace

void PopUpMenuAt(Gtk::Menu& menu, Gtk::Widget& widget, int x, int y) {
  GdkWindow* window = widget.get_window() ? widget.get_window()->gobj() : nullptr;
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) trigger = NewPointerPress(window ? window : gdk_get_default_root_window());
  if (!window) {
    // A widget not on the screen: the menu opens where the pointer is.
    gtk_menu_popup_at_pointer(menu.gobj(), trigger);
  } else {
    if (!widget.get_has_window()) {
      const Gtk::Allocation area = widget.get_allocation();
      x += area.get_x();
      y += area.get_y();
    }
    const GdkRectangle rect{x, y, 1, 1};
    gtk_menu_popup_at_rect(menu.gobj(), window, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger);
  }
  gdk_event_free(trigger);
}

void DropDownComboList(Gtk::ComboBox& combo) {
  if (GdkEvent* current = gtk_get_current_event()) {
    gdk_event_free(current);
    combo.popup();
    return;
  }
  // The list's arrow opens it on a press, which also tells the toolkit the device and window
  // the list takes its grab with, and is the event the list opens with: opened without one,
  // the toolkit warns. The arrow lies inside a box of the toolkit's own within the combo.
  GtkWidget* arrow = FindToggleButton(GTK_WIDGET(combo.gobj()));
  GdkWindow* window = arrow ? gtk_button_get_event_window(GTK_BUTTON(arrow)) : nullptr;
  if (!window || !gtk_widget_get_realized(arrow)) {
    combo.popup();
    return;
  }
  GdkEvent* press = NewPointerPress(window);
  gtk_widget_event(arrow, press);
  gdk_event_free(press);
}
