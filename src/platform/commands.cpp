#include "platform/commands.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <vector>

#include "platform/main_loop.h"
#include "platform/string_table.h"

namespace {

CommandTarget* chain_head = nullptr;

// ---------------------------------------------------------------------------------------------
// Bindings

struct Binding {
  GtkWidget* widget;
  unsigned id;
  bool applying = false;  // Set while a state is applied, so that the change runs no command.
};

constexpr char kBindingKey[] = "brenvo-command-binding";
constexpr char kWindowTargetKey[] = "brenvo-command-target";

// The target of the window that holds `widget`: a menu belongs to the widget it is attached to
// (its own top-level is the toolkit's popup window).
CommandTarget* TargetOfWidget(GtkWidget* widget) {
  for (int depth = 0; widget && depth < 16; ++depth) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (top) {
      if (auto* target =
              static_cast<CommandTarget*>(g_object_get_data(G_OBJECT(top), kWindowTargetKey))) {
        return target;
      }
    }
    GtkWidget* menu = GTK_IS_MENU(widget) ? widget : gtk_widget_get_ancestor(widget, GTK_TYPE_MENU);
    if (!menu) break;
    widget = gtk_menu_get_attach_widget(GTK_MENU(menu));
  }
  return chain_head;
}

bool DispatchTo(CommandTarget* target, unsigned id, int source) {
  if (!target) return false;
  const bool taken = target->OnCommand(id & 0xFFFF, source);
  RequestCommandUIUpdate();
  return taken;
}
std::vector<Binding*> bindings;  // Every binding of a widget that is not a menu item.
bool idle_handler_added = false;

Binding* BindingOf(GtkWidget* widget) {
  return static_cast<Binding*>(g_object_get_data(G_OBJECT(widget), kBindingKey));
}

void ForgetBinding(gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  bindings.erase(std::remove(bindings.begin(), bindings.end(), binding), bindings.end());
  delete binding;
}

bool HoldsSubmenu(GtkWidget* widget) {
  return GTK_IS_MENU_ITEM(widget) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)) != nullptr;
}

void OnActivated(GtkWidget* widget, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  if (binding->applying) {
    return;
  }
  if (widget && GTK_IS_CHECK_MENU_ITEM(widget)) {
    // The toolkit flips a check item's mark before the item reports its activation. The mark
    // shows a state of the program, which only the command changes and only update-UI reports,
    // so the flip is taken back; the item shows the new state the next time its menu opens.
    binding->applying = true;
    GtkCheckMenuItem* item = GTK_CHECK_MENU_ITEM(widget);
    gtk_check_menu_item_set_active(item, !gtk_check_menu_item_get_active(item));
    binding->applying = false;
  }
  // The toolkit activates an item that holds a submenu whenever the submenu opens, on hover as
  // on a click, so that activation is never the user's choice: such an item runs its command
  // only when it is clicked or Enter chooses it (below). Its mark was put back above all the
  // same, as pointing at it changes nothing.
  if (widget && HoldsSubmenu(widget)) {
    return;
  }
  DispatchTo(TargetOfWidget(binding->widget), binding->id, kCommandFromMenu);
}

// ---------------------------------------------------------------------------------------------
// Items that hold a submenu and a command
//
// Pointing at such an item opens its submenu, as for any item with a submenu; a click on the
// item itself, or Enter while it is the selected item, chooses it: the open menus close, as
// they do for any chosen item, and its command runs. The arrow key still opens the submenu.

constexpr char kPressedKey[] = "brenvo-submenu-item-pressed";
constexpr char kShellWatchedKey[] = "brenvo-submenu-items-watched";

// Closes every open menu that `item` lies in, up to the menu bar or the popup menu at the root.
void CloseMenusOf(GtkWidget* item) {
  GtkWidget* shell = gtk_widget_get_parent(item);
  for (int depth = 0; GTK_IS_MENU(shell) && depth < 16; ++depth) {
    GtkWidget* owner = gtk_menu_get_attach_widget(GTK_MENU(shell));
    GtkWidget* up = owner && GTK_IS_MENU_ITEM(owner) ? gtk_widget_get_parent(owner) : nullptr;
    if (!up || !GTK_IS_MENU_SHELL(up)) break;
    shell = up;
  }
  if (shell && GTK_IS_MENU_SHELL(shell)) gtk_menu_shell_deactivate(GTK_MENU_SHELL(shell));
}

void ChooseItemWithSubmenu(GtkWidget* item) {
  const Binding* binding = BindingOf(item);
  if (!binding || !gtk_widget_is_sensitive(item)) return;
  const unsigned id = binding->id;
  // The item's window decides the target; it is found while the menus are still attached.
  CommandTarget* target = TargetOfWidget(item);
  g_object_ref(item);
  CloseMenusOf(item);
  g_object_unref(item);
  DispatchTo(target, id, kCommandFromMenu);
}

// The bound item with a submenu that a pointer event on `shell` fell on, or null. `shell` is
// the item's menu, or its submenu, which holds the grab once it is open.
GtkWidget* SubmenuItemUnder(GtkWidget* shell, GdkEventButton* event) {
  GtkWidget* item = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
  if (!item || !HoldsSubmenu(item) || !BindingOf(item)) return nullptr;
  if (gtk_widget_get_parent(item) != shell &&
      gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) != shell) {
    return nullptr;
  }
  return item;
}

gboolean OnShellButtonRelease(GtkWidget* shell, GdkEventButton* event, gpointer);
void WatchShell(GtkWidget* shell);

// A click is a press and a release of a button on the item; a release that ends a drag from
// elsewhere, or lands outside the item, chooses nothing. The item's menu watches both: once the
// press has opened the submenu, the submenu hands the release on to the menu, not to the item.
gboolean OnShellButtonPress(GtkWidget* shell, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  if (GtkWidget* item = SubmenuItemUnder(shell, event)) {
    g_object_set_data(G_OBJECT(item), kPressedKey, GINT_TO_POINTER(1));
    WatchShell(gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)));
  }
  return FALSE;
}

gboolean OnShellButtonRelease(GtkWidget* shell, GdkEventButton* event, gpointer) {
  GtkWidget* item = SubmenuItemUnder(shell, event);
  if (!item) return FALSE;
  const bool pressed = g_object_get_data(G_OBJECT(item), kPressedKey) != nullptr;
  g_object_set_data(G_OBJECT(item), kPressedKey, nullptr);
  if (!pressed || !event->window) return FALSE;
  const bool inside = event->x >= 0 && event->y >= 0 &&
                      event->x < gdk_window_get_width(event->window) &&
                      event->y < gdk_window_get_height(event->window);
  if (!inside) return FALSE;
  ChooseItemWithSubmenu(item);
  return TRUE;
}

void OnSubmenuItemDeselected(GtkWidget* item, gpointer) {
  g_object_set_data(G_OBJECT(item), kPressedKey, nullptr);
}

// Enter (the menu's "activate-current") on a selected item that holds a submenu and a command.
void OnShellActivateCurrent(GtkMenuShell* shell, gboolean, gpointer) {
  GtkWidget* item = gtk_menu_shell_get_selected_item(shell);
  if (!item || !HoldsSubmenu(item) || !BindingOf(item)) return;
  g_signal_stop_emission_by_name(shell, "activate-current");
  ChooseItemWithSubmenu(item);
}

void WatchShell(GtkWidget* shell) {
  if (!shell || !GTK_IS_MENU_SHELL(shell) ||
      g_object_get_data(G_OBJECT(shell), kShellWatchedKey)) {
    return;
  }
  g_object_set_data(G_OBJECT(shell), kShellWatchedKey, GINT_TO_POINTER(1));
  g_signal_connect(shell, "button-press-event", G_CALLBACK(OnShellButtonPress), nullptr);
  g_signal_connect(shell, "button-release-event", G_CALLBACK(OnShellButtonRelease), nullptr);
  g_signal_connect(shell, "activate-current", G_CALLBACK(OnShellActivateCurrent), nullptr);
}

void OnMenuItemParentSet(GtkWidget* item, GtkWidget*, gpointer) {
  WatchShell(gtk_widget_get_parent(item));
}

void WatchMenuItemChoice(GtkWidget* item) {
  g_signal_connect(item, "deselect", G_CALLBACK(OnSubmenuItemDeselected), nullptr);
  g_signal_connect(item, "parent-set", G_CALLBACK(OnMenuItemParentSet), nullptr);
  if (gtk_widget_get_parent(item)) OnMenuItemParentSet(item, nullptr, nullptr);
}

void OnToolActivated(GtkToolButton*, gpointer data) { OnActivated(nullptr, data); }

CCmdUI::Item KindOf(GtkWidget* widget) {
  if (GTK_IS_MENU_ITEM(widget)) {
    return CCmdUI::Item::kMenuItem;
  }
  if (GTK_IS_TOOL_ITEM(widget)) {
    return CCmdUI::Item::kToolbarButton;
  }
  return CCmdUI::Item::kButton;
}

void ReadItemState(GtkWidget* widget, CCmdUI& ui) {
  bool check_box = false;
  bool checked = false;
  if (GTK_IS_TOGGLE_TOOL_BUTTON(widget)) {
    check_box = true;
    checked = gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(widget));
  } else if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    check_box = true;
    checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
  } else if (GTK_IS_TOGGLE_BUTTON(widget)) {
    check_box = true;
    checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
  }
  ui.SetItemState(KindOf(widget), gtk_widget_get_sensitive(widget), check_box, checked);
}

void ApplyState(Binding& binding, const CCmdUI& ui) {
  GtkWidget* widget = binding.widget;
  binding.applying = true;
  if (ui.enable_changed()) {
    gtk_widget_set_sensitive(widget, ui.enabled());
  }
  if (ui.check_changed() || ui.radio_changed()) {
    const bool radio = !ui.check_changed() && ui.radio_changed();
    const bool active = radio ? ui.radio() : ui.check() != 0;
    const bool inconsistent = !radio && ui.check() == 2;
    if (GTK_IS_TOGGLE_TOOL_BUTTON(widget)) {
      gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(widget), active);
    } else if (GTK_IS_CHECK_MENU_ITEM(widget)) {
      GtkCheckMenuItem* item = GTK_CHECK_MENU_ITEM(widget);
      if (!GTK_IS_RADIO_MENU_ITEM(widget)) {
        gtk_check_menu_item_set_draw_as_radio(item, radio);
      }
      gtk_check_menu_item_set_inconsistent(item, inconsistent);
      gtk_check_menu_item_set_active(item, active);
    } else if (GTK_IS_TOGGLE_BUTTON(widget)) {
      gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(widget), inconsistent);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), active);
    }
  }
  if (ui.text_changed()) {
    // Set only when it differs: a new label rebuilds a tool button's contents, and the idle
    // pass asks again and again.
    const std::string label = ConvertMnemonic(ui.text());
    auto differs = [&label](const char* current) { return !current || label != current; };
    if (GTK_IS_TOOL_BUTTON(widget)) {
      if (differs(gtk_tool_button_get_label(GTK_TOOL_BUTTON(widget)))) {
        gtk_tool_button_set_use_underline(GTK_TOOL_BUTTON(widget), TRUE);
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(widget), label.c_str());
      }
    } else if (GTK_IS_MENU_ITEM(widget)) {
      if (differs(gtk_menu_item_get_label(GTK_MENU_ITEM(widget)))) {
        gtk_menu_item_set_use_underline(GTK_MENU_ITEM(widget), TRUE);
        gtk_menu_item_set_label(GTK_MENU_ITEM(widget), label.c_str());
      }
    } else if (GTK_IS_BUTTON(widget)) {
      if (differs(gtk_button_get_label(GTK_BUTTON(widget)))) {
        gtk_button_set_use_underline(GTK_BUTTON(widget), TRUE);
        gtk_button_set_label(GTK_BUTTON(widget), label.c_str());
      }
    }
  }
  binding.applying = false;
}

void Refresh(Binding& binding) {
  CCmdUI ui(binding.id);
  ReadItemState(binding.widget, ui);
  CommandTarget* target = TargetOfWidget(binding.widget);
  if (target) target->OnUpdateCommandUI(ui);
  ApplyState(binding, ui);
}

void OnMapped(GtkWidget*, gpointer data) { Refresh(*static_cast<Binding*>(data)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCmdUI

void CCmdUI::Enable(bool on) {
  enable_changed_ = true;
  enabled_ = on;
}

void CCmdUI::SetCheck(int state) {
  check_changed_ = true;
  check_ = std::clamp(state, 0, 2);
  radio_changed_ = false;
  radio_ = false;
}

void CCmdUI::SetRadio(bool on) {
  radio_changed_ = true;
  radio_ = on;
  check_changed_ = false;
  check_ = on ? 1 : 0;
}

void CCmdUI::SetText(const std::string& text) {
  text_changed_ = true;
  text_ = text;
}

void CCmdUI::SetItemState(Item item, bool enabled, bool check_box, bool checked) {
  item_ = item;
  item_enabled_ = enabled;
  item_check_box_ = check_box;
  item_checked_ = checked;
}

// ---------------------------------------------------------------------------------------------
// The chain

void SetCommandChainHead(CommandTarget* head) { chain_head = head; }

CommandTarget* CommandChainHead() { return chain_head; }

bool Dispatch(unsigned id, int source) { return DispatchTo(chain_head, id, source); }

void SetWindowCommandTarget(Gtk::Widget& window, CommandTarget* target) {
  g_object_set_data(G_OBJECT(window.gobj()), kWindowTargetKey, target);
}

CommandTarget* CommandTargetOf(Gtk::Widget* widget) {
  return widget ? TargetOfWidget(widget->gobj()) : chain_head;
}

bool DispatchFrom(Gtk::Widget& widget, unsigned id, int source) {
  return DispatchTo(TargetOfWidget(widget.gobj()), id, source);
}

bool UpdateCommandUI(CCmdUI& ui) {
  CommandTarget* head = chain_head;
  return head ? head->OnUpdateCommandUI(ui) : false;
}

namespace {
// A command that nobody greys is enabled.
bool EnabledByAnswer(const CCmdUI& ui) { return !ui.enable_changed() || ui.enabled(); }
}  // namespace

bool IsCommandEnabled(unsigned id) {
  CCmdUI ui(id);
  UpdateCommandUI(ui);
  return EnabledByAnswer(ui);
}

bool IsCommandEnabled(CommandTarget& target, unsigned id) {
  CCmdUI ui(id);
  target.OnUpdateCommandUI(ui);
  return EnabledByAnswer(ui);
}

// ---------------------------------------------------------------------------------------------
// Bindings

void BindCommand(Gtk::Widget& widget, unsigned id) {
  GtkWidget* raw = widget.gobj();
  if (Binding* existing = BindingOf(raw)) {
    existing->id = id & 0xFFFF;
    return;
  }
  auto* binding = new Binding{raw, id & 0xFFFF};
  g_object_set_data_full(G_OBJECT(raw), kBindingKey, binding, ForgetBinding);
  if (GTK_IS_MENU_ITEM(raw)) {
    g_signal_connect(raw, "activate", G_CALLBACK(OnActivated), binding);
    WatchMenuItemChoice(raw);
  } else {
    if (GTK_IS_TOOL_BUTTON(raw)) {
      g_signal_connect(raw, "clicked", G_CALLBACK(OnToolActivated), binding);
    } else if (GTK_IS_BUTTON(raw)) {
      g_signal_connect(raw, "clicked", G_CALLBACK(OnActivated), binding);
    }
    bindings.push_back(binding);
    if (!idle_handler_added) {
      AddIdleHandler(UpdateBoundCommands);
      idle_handler_added = true;
    }
  }
  g_signal_connect(raw, "map", G_CALLBACK(OnMapped), binding);
  if (gtk_widget_get_mapped(raw)) {
    Refresh(*binding);
  }
}

void SetBoundCheck(Gtk::Widget& widget, int check) {
  CCmdUI ui(BoundCommand(widget));
  ui.SetCheck(check);
  if (Binding* binding = BindingOf(widget.gobj())) {
    ApplyState(*binding, ui);
    return;
  }
  Binding unbound{widget.gobj(), 0};
  ApplyState(unbound, ui);
}

unsigned BoundCommand(Gtk::Widget& widget) {
  const Binding* binding = BindingOf(widget.gobj());
  return binding ? binding->id : 0;
}

void UpdateBoundCommands() {
  // A copy: an answer may create or destroy widgets.
  const std::vector<Binding*> current = bindings;
  for (Binding* binding : current) {
    if (std::find(bindings.begin(), bindings.end(), binding) != bindings.end() &&
        gtk_widget_get_mapped(binding->widget)) {
      Refresh(*binding);
    }
  }
}

void RequestCommandUIUpdate() { ScheduleIdle(); }
