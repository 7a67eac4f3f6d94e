/*
 * Builds message boxes from a style word whose low four bits pick the buttons, the next four the
 * icon and the next four the default button, and returns IDOK, IDCANCEL, IDYES or IDNO.
 * FillMessageBox lays out every box; MessageBox and ShowModelessMessageBox differ only in how they
 * wait for the answer. The rest walks GTK's list of top-level windows to find owned dialogs and
 * the active window. It also keeps one main-window pointer, which a destroy handler clears.
 */
#include "platform/dialogs.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "platform/icons.h"
#include "res/string_ids.h"

namespace {

struct ButtonChoice {
  const char* label;  // In the '&' mnemonic convention.
  int answer;
};

// Any button type not listed here, whether MB_OK or an unknown value such as 0x2, gives OK alone.
std::vector<ButtonChoice> ButtonsOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_YESNOCANCEL:
      return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
      return {{"&Yes", IDYES}, {"&No", IDNO}};
    default:
      return {{"OK", IDOK}};
  }
}

// Null means the box shows no icon, and only the four listed icon values give one.
const char* IconNameOf(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
      return "dialog-error";
    case MB_ICONQUESTION:
      return "dialog-question";
    case MB_ICONWARNING:
      return "dialog-warning";
    case MB_ICONINFORMATION:
      return "dialog-information";
    default:
      return nullptr;
  }
}

// Fills a message box: its icon, its text and its buttons by `style`, the default button
// focused. Returns whether the box may be closed without an answer: one with Cancel, or one
// with OK alone, where closing means OK.
bool FillMessageBox(Gtk::Dialog& dialog, Gtk::Window* owner, const std::string& text,
                    unsigned style) {
  if (owner) {
    dialog.set_transient_for(*owner);
  }
  dialog.set_resizable(false);
  dialog.set_name("message-box");

  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  row->set_border_width(12);
  if (const char* icon_name = IconNameOf(style)) {
    auto* icon = Gtk::manage(new Gtk::Image());
    SetImageFromNamedIcon(*icon, icon_name, 32);
    icon->set_name(icon_name);
    icon->set_valign(Gtk::ALIGN_START);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
  }
  auto* label = Gtk::manage(new Gtk::Label());
  label->set_text(text);  // Plain text: markup and mnemonics in it are shown as they are.
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(60);
  label->set_xalign(0);
  label->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  dialog.get_content_area()->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  row->show_all();

  const std::vector<ButtonChoice> buttons = ButtonsOf(style);
  std::vector<Gtk::Button*> added;
  bool has_cancel = false;
  for (const ButtonChoice& choice : buttons) {
    added.push_back(dialog.add_button(ConvertMnemonic(choice.label), choice.answer));
    has_cancel = has_cancel || choice.answer == IDCANCEL;
  }
  // The default button's index sits in bits 8 to 11, so MB_DEFBUTTON2 (0x100) gives 1, the second
  // button. An index past the last button, such as 1 in an OK-alone box, falls back to the first.
  std::size_t default_index = (style & MB_DEFMASK) >> 8;
  if (default_index >= buttons.size()) {
    default_index = 0;
  }
  dialog.set_default_response(buttons[default_index].answer);
  // Focus goes to the same button that Enter answers with, so the two always agree.
  added[default_index]->grab_focus();

  // Of the four button sets, only a Yes/No box has neither a Cancel button nor a single button, so
  // it alone cannot be dismissed without an answer.
  const bool closable = has_cancel || buttons.size() == 1;
  dialog.set_deletable(closable);
  return closable;
}

}  // namespace

int MessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
               unsigned style) {
  Gtk::Main::init_gtkmm_internals();
  Gtk::Dialog dialog(caption, true);
  const bool closable = FillMessageBox(dialog, owner, text, style);
  bool has_cancel = false;
  for (const ButtonChoice& choice : ButtonsOf(style)) has_cancel |= choice.answer == IDCANCEL;
  // Responses other than the four answers come from closing the box. A closable box turns them
  // into Cancel, or into OK when it has no Cancel, while a Yes/No box is simply run again until a
  // button answers.
  for (;;) {
    const int response = dialog.run();
    if (response == IDOK || response == IDCANCEL || response == IDYES || response == IDNO) {
      return response;
    }
    if (closable) {
      return has_cancel ? IDCANCEL : IDOK;
    }
  }
}

void ShowModelessMessageBox(Gtk::Window* owner, const std::string& text, const std::string& caption,
                            unsigned style) {
  Gtk::Main::init_gtkmm_internals();
  auto* dialog = new Gtk::Dialog(caption, false);
  FillMessageBox(*dialog, owner, text, style);
  // Any answer, the close box included, ends the box; it is deleted once the toolkit has
  // finished with the event that answered it.
  dialog->signal_response().connect([dialog](int) {
    // A second response that arrives before the idle callback runs finds the box already hidden
    // and returns, so the box is deleted only once.
    if (!dialog->get_visible()) return;
    dialog->hide();
    Glib::signal_idle().connect_once([dialog] { delete dialog; });
  });
  dialog->show();
}

int AfxMessageBox(const TextOrId& text, unsigned style) {
  if ((style & MB_ICONMASK) == 0) {
    style |= MB_ICONWARNING;
  }
  std::string caption = LoadString(IDS_APP_TITLE);
  // An empty string-table entry falls back to the fixed caption.
  if (caption.empty()) {
    caption = "Brenvo";
  }
  return MessageBox(ActiveTopLevel(), text.Text(), caption, style);
}

int RunModal(Gtk::Dialog& dialog, Gtk::Window* owner) {
  // An owner the dialog already has is kept, and `owner` only fills a missing one.
  if (owner && !dialog.get_transient_for()) {
    dialog.set_transient_for(*owner);
  }
  dialog.set_modal(true);
  return dialog.run();
}

std::vector<Gtk::Window*> OwnedDialogs(Gtk::Window& window) {
  std::vector<Gtk::Window*> owned;
  GList* tops = gtk_window_list_toplevels();
  for (GList* item = tops; item; item = item->next) {
    GtkWindow* top = GTK_WINDOW(item->data);
    // A dialog is a decorated top-level window (it has a caption and a close box), which leaves
    // out menus, tooltips and splash pictures that also name an owner.
    if (gtk_window_get_transient_for(top) == window.gobj() &&
        gtk_window_get_window_type(top) == GTK_WINDOW_TOPLEVEL &&
        gtk_widget_get_visible(GTK_WIDGET(top)) && gtk_window_get_decorated(top)) {
      owned.push_back(Glib::wrap(top));
    }
  }
  // This frees only the list itself; the windows in it are not owned by the list.
  g_list_free(tops);
  return owned;
}

void CloseDialog(Gtk::Window& dialog) { gtk_window_close(dialog.gobj()); }

Gtk::Window* ActiveTopLevel() {
  Gtk::Window* active = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* item = tops; item; item = item->next) {
    GtkWindow* top = GTK_WINDOW(item->data);
    if (gtk_window_is_active(top) && gtk_widget_get_visible(GTK_WIDGET(top))) {
      active = Glib::wrap(top);
      break;
    }
  }
  g_list_free(tops);
  return active;
}

namespace {

GtkWindow* main_window = nullptr;
gulong main_window_destroyed = 0;

// Clearing both on destroy keeps MainWindow from wrapping a window that is gone.
void ForgetMainWindow(GtkWidget*, gpointer) {
  main_window = nullptr;
  main_window_destroyed = 0;
}

}  // namespace

void SetMainWindow(Gtk::Window* window) {
  // The old window's destroy handler is removed first, so destroying that window later cannot
  // clear the pointer to a new main window.
  if (main_window && main_window_destroyed) {
    g_signal_handler_disconnect(main_window, main_window_destroyed);
  }
  main_window = window ? window->gobj() : nullptr;
  main_window_destroyed =
      main_window ? g_signal_connect(main_window, "destroy", G_CALLBACK(ForgetMainWindow), nullptr)
                  : 0;
}

Gtk::Window* MainWindow() { return main_window ? Glib::wrap(main_window) : nullptr; }
