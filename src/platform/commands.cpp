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
int idle_handler = 0;

Binding* BindingOf(GtkWidget* widget) {
  return static_cast<Binding*>(g_object_get_data(G_OBJECT(widget), kBindingKey));
}

void ForgetBinding(gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  bindings.erase(std::remove(bindings.begin(), bindings.end(), binding), bindings.end());
  delete binding;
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
  // on a click, so its activation is never the user's choice: only the items of the submenu run
  // commands. Its mark was put back above all the same, as pointing at it changes nothing.
  if (widget && GTK_IS_MENU_ITEM(widget) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) {
    return;
  }
  DispatchTo(TargetOfWidget(binding->widget), binding->id, kCommandFromMenu);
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

bool IsCommandEnabled(unsigned id) {
  CCmdUI ui(id);
  UpdateCommandUI(ui);
  return !ui.enable_changed() || ui.enabled();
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
  } else {
    if (GTK_IS_TOOL_BUTTON(raw)) {
      g_signal_connect(raw, "clicked", G_CALLBACK(OnToolActivated), binding);
    } else if (GTK_IS_BUTTON(raw)) {
      g_signal_connect(raw, "clicked", G_CALLBACK(OnActivated), binding);
    }
    bindings.push_back(binding);
    if (!idle_handler) {
      idle_handler = AddIdleHandler(UpdateBoundCommands);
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
