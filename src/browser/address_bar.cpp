#include "browser/address_bar.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/window.h>

#include <utility>
#include <vector>

#include "engine/web_browser.h"
#include "platform/auto_complete.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/main_loop.h"
#include "platform/string_table.h"
#include "platform/tab_window.h"
#include "res/command_ids.h"

namespace {

Lifeline& PostOwner() {
  static Lifeline lifeline;
  return lifeline;
}

// The keys that move in the drop-down list.
bool IsListKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return true;
    default:
      return false;
  }
}

}  // namespace

CQV_AddressEdit::CQV_AddressEdit(CXBCGPToolbarComboBoxButton_Address* button) : button_(button) {
  set_activates_default(false);
  // Double-clicking the icon strip opens the list, filled from the history.
  signal_icon_press().connect([this](Gtk::EntryIconPosition position, const GdkEventButton* event) {
    if (position != Gtk::ENTRY_ICON_PRIMARY || !event) return;
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
      button_->OnClick();
    } else {
      grab_focus();
    }
  });
  // Enter while the list is closed: the address command.
  signal_activate().connect([this] {
    if (button_->IsDroppedDown()) return;
    button_->text_ = get_text();
    button_->PostAddressCommand();
  });
}

void CQV_AddressEdit::SetPageIcon(const Glib::RefPtr<Gdk::Pixbuf>& icon) {
  icon_ = icon;
  if (icon) {
    set_icon_from_pixbuf(icon, Gtk::ENTRY_ICON_PRIMARY);
  } else {
    unset_icon(Gtk::ENTRY_ICON_PRIMARY);
  }
}

bool CQV_AddressEdit::on_key_press_event(GdkEventKey* event) {
  bool ctrl_or_alt = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK);
  switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: {
      Gtk::Widget* top = get_toplevel();
      if (top) {
        top->child_focus((event->state & GDK_SHIFT_MASK) ? Gtk::DIR_TAB_BACKWARD
                                                         : Gtk::DIR_TAB_FORWARD);
      }
      return true;
    }
    case GDK_KEY_Escape: {
      button_->CloseUp();
      auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
      if (top && top->get_is_toplevel()) {
        top->unset_focus();
        return true;
      }
      break;
    }
    default:
      break;
  }
  if (!ctrl_or_alt && IsListKey(event->keyval)) {
    // The dropped-down list holds the keyboard, so these keys reach it and move its selection.
    // With the list closed they are the edit's alone (Home and End move the caret); the combo's
    // own handling would put a history entry into the edit and send it.
    if (!button_->IsDroppedDown()) Gtk::Entry::on_key_press_event(event);
    return true;
  }
  if (!ctrl_or_alt) {
    gunichar character = gdk_keyval_to_unicode(event->keyval);
    // Printable characters mark the text as typed; space, Backspace, caret moves and pasting
    // (a control key) do not.
    if (character > 32 && character != 127) typed_ = 1;
  }
  return Gtk::Entry::on_key_press_event(event);
}

bool CQV_AddressEdit::on_focus_in_event(GdkEventFocus* event) {
  bool result = Gtk::Entry::on_focus_in_event(event);
  select_region(0, -1);
  return result;
}

bool CQV_AddressEdit::on_focus_out_event(GdkEventFocus* event) {
  return Gtk::Entry::on_focus_out_event(event);
}

namespace {

// Takes every entry other than `keep` out of the combo's internal boxes.
void RemoveStrayEntries(Gtk::ComboBox& combo, Gtk::Entry& keep) {
  struct Search {
    GtkWidget* keep;
    std::vector<std::pair<GtkContainer*, GtkWidget*>> stray;
  } search{GTK_WIDGET(keep.gobj()), {}};
  gtk_container_forall(
      GTK_CONTAINER(combo.gobj()),
      [](GtkWidget* child, gpointer data) {
        if (!GTK_IS_BOX(child)) return;
        gtk_container_forall(
            GTK_CONTAINER(child),
            [](GtkWidget* item, gpointer inner) {
              auto* found = static_cast<Search*>(inner);
              if (GTK_IS_ENTRY(item) && item != found->keep) {
                found->stray.emplace_back(GTK_CONTAINER(gtk_widget_get_parent(item)), item);
              }
            },
            data);
      },
      &search);
  for (auto& [box, entry] : search.stray) gtk_container_remove(box, entry);
}

}  // namespace

CXBCGPToolbarComboBoxButton_Address::CXBCGPToolbarComboBoxButton_Address(unsigned id, int width)
    : id_(id) {
  model_ = Gtk::ListStore::create(columns_);
  combo_.set_model(model_);
  // The combo's own entry is replaced by the address edit. A combo made with an entry keeps that
  // entry in an internal box, from which removing the combo's child does not take it, so it is
  // taken out of that box here; otherwise it would stand, empty, beside the address edit.
  if (combo_.get_child()) combo_.remove();
  combo_.add(edit_);
  RemoveStrayEntries(combo_, edit_);
  combo_.set_entry_text_column(columns_.text);
  auto* icon_cell = Gtk::manage(new Gtk::CellRendererPixbuf);
  combo_.pack_start(*icon_cell, false);
  combo_.add_attribute(icon_cell->property_pixbuf(), columns_.icon);
  combo_.reorder(*icon_cell, 0);
  combo_.set_size_request(width, -1);
  combo_.signal_changed().connect(
      sigc::mem_fun(*this, &CXBCGPToolbarComboBoxButton_Address::OnComboChanged));
  combo_.property_popup_shown().signal_changed().connect(
      sigc::mem_fun(*this, &CXBCGPToolbarComboBoxButton_Address::OnPopupShown));
  edit_.signal_changed().connect([this] {
    if (!filling_) text_ = edit_.get_text();
  });
  add(combo_);
  set_expand(true);
  set_margin_end(CXBCGPAddressBar::kRightGap);
  show_all();
}

void CXBCGPToolbarComboBoxButton_Address::OnComboChanged() {
  if (filling_) return;
  int index = combo_.get_active_row_number();
  if (index < 0) return;  // Typing in the edit, not a choice from the list.
  Gtk::TreeModel::iterator row = combo_.get_active();
  text_ = static_cast<Glib::ustring>((*row)[columns_.text]);
  filling_ = true;
  SetTextWithoutCompletion(edit_, text_);
  filling_ = false;
  PostAddressCommand();
}

void CXBCGPToolbarComboBoxButton_Address::OnPopupShown() {
  bool shown = combo_.property_popup_shown().get_value();
  dropped_down_ = shown ? 1 : 0;
  if (!shown) edit_.grab_focus();
}

void CXBCGPToolbarComboBoxButton_Address::SetAddress(const std::string& uri,
                                                     const Glib::RefPtr<Gdk::Pixbuf>& icon) {
  edit_.SetPageIcon(icon);
  // The program's own refresh of the address: no completion list follows it.
  filling_ = true;
  SetTextWithoutCompletion(edit_, DisplayTextForUri(uri));
  filling_ = false;
}

void CXBCGPToolbarComboBoxButton_Address::CloseUp() {
  if (dropped_down_) combo_.popdown();
}

bool CXBCGPToolbarComboBoxButton_Address::OnClick() {
  if (history_) history_->FillAddressCombo(this, true);
  edit_.grab_focus();
  DropDownComboList(combo_);
  combo_.queue_draw();
  return true;
}

void CXBCGPToolbarComboBoxButton_Address::ToggleDropDown() {
  if (dropped_down_) {
    CloseUp();
  } else {
    OnClick();
  }
}

void CXBCGPToolbarComboBoxButton_Address::PostAddressCommand() {
  ++posted_;
  unsigned id = id_;
  // Posted, like the command message it stands for: the frame handles it after this call.
  // The window the combo lies in runs it (the main window, or a popup window of its own).
  auto combo = std::make_shared<WeakWidget>(this);
  PostCall(PostOwner(), [combo, id] {
    if (Gtk::Widget* widget = combo->get()) DispatchFrom(*widget, id, kCommandFromMenu);
  });
}

void CXBCGPToolbarComboBoxButton_Address::DeleteAllItems() {
  filling_ = true;
  std::string keep = edit_.get_text();
  model_->clear();
  SetTextWithoutCompletion(edit_, keep);
  filling_ = false;
}

void CXBCGPToolbarComboBoxButton_Address::InsertItem(int position, const std::string& text,
                                                     const Glib::RefPtr<Gdk::Pixbuf>& icon) {
  filling_ = true;
  int count = static_cast<int>(model_->children().size());
  Gtk::TreeModel::iterator row =
      position >= count ? model_->append() : model_->insert(model_->children()[position]);
  (*row)[columns_.text] = text;
  (*row)[columns_.icon] = icon;
  filling_ = false;
}

CXBCGPToolbarLabel::CXBCGPToolbarLabel(unsigned id, const std::string& text) : id_(id) {
  label_.set_text_with_mnemonic(ConvertMnemonic(text));
  label_.set_margin_start(4);
  label_.set_margin_end(5);
  add(label_);
  show_all();
}

CXBCGPAddressBar::CXBCGPAddressBar(bool fill) {
  set_name("AddressBar");
  set_toolbar_style(Gtk::TOOLBAR_ICONS);
  set_show_arrow(false);
  // The combo reaches the bar's right edge less its own gap; the theme's padding would add to
  // that gap.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("toolbar { padding-right: 0; }");
  get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (fill) ResetAddressBar();
}

void CXBCGPAddressBar::ResetAddressBar() {
  CQV_URLHistory* history = combo_button_ ? combo_button_->GetHistory() : nullptr;
  for (Gtk::Widget* child : get_children()) remove(*child);
  label_ = Gtk::manage(new CXBCGPToolbarLabel(ID_ADDRESS_LABEL, LoadString(ID_ADDRESS_LABEL)));
  combo_button_ = Gtk::manage(new CXBCGPToolbarComboBoxButton_Address(ID_ADDRESS_COMBO));
  combo_button_->SetHistory(history);
  label_->label().set_mnemonic_widget(combo_button_->GetEditCtrl());
  append(*label_);
  append(*combo_button_);
  show_all();
}
