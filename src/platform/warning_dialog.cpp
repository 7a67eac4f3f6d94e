#include "platform/warning_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <pangomm/layout.h>

#include "platform/dialogs.h"
#include "platform/icons.h"
#include "platform/string_table.h"
#include "res/string_ids.h"

namespace {

// The width of the message in characters: the text wraps at it and the dialog grows downwards.
constexpr int kMessageWidthChars = 52;

}  // namespace

CQV_WarningDlg::CQV_WarningDlg(Gtk::Window* parent) : parent_(parent) {}

void CQV_WarningDlg::SetMessageMode(bool hide_check_box, bool error) {
  m_bOneButton = true;
  m_bOkDefault = true;
  m_bErrorMode = error;
  m_bHideCheckBox = hide_check_box;
}

int CQV_WarningDlg::DoModal() {
  Gtk::Main::init_gtkmm_internals();
  const std::string caption = LoadString(m_bErrorMode ? 43901 : 43900);
  Gtk::Dialog dialog(caption, true);
  dialog.set_name("warning-dialog");
  if (parent_) {
    dialog.set_transient_for(*parent_);
  }
  // Not resizable: the dialog takes the size of its content, so it grows with a long message
  // and shrinks when the check box is hidden.
  dialog.set_resizable(false);

  Gtk::Grid grid;
  grid.set_border_width(12);
  grid.set_column_spacing(12);
  grid.set_row_spacing(12);

  const char* icon_name = m_bErrorMode   ? "dialog-error"
                          : m_bOneButton ? "dialog-warning"
                                         : "dialog-question";
  Gtk::Image icon;
  SetImageFromNamedIcon(icon, icon_name, 32);
  icon.set_name(icon_name);
  icon.set_valign(Gtk::ALIGN_START);
  grid.attach(icon, 0, 0, 1, 1);

  Gtk::Label message;
  message.set_name("message");
  message.set_text(m_strMessage);  // Plain text, '&' and markup shown as they are.
  message.set_line_wrap(true);
  message.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  message.set_width_chars(kMessageWidthChars);
  message.set_max_width_chars(kMessageWidthChars);
  message.set_xalign(0);
  message.set_yalign(0);
  message.set_hexpand(true);
  // At least two lines high, as a one-line message would look lost in the dialog.
  int test_width = 0;
  int test_height = 0;
  message.create_pango_layout("Test")->get_pixel_size(test_width, test_height);
  message.set_size_request(-1, 2 * test_height);
  grid.attach(message, 1, 0, 1, 1);

  Gtk::CheckButton dont_show(ConvertMnemonic("&Don't show this dialog again"), true);
  dont_show.set_name("dont-show");
  dont_show.set_active(m_bDontShow);
  grid.attach(dont_show, 1, 1, 1, 1);

  dialog.get_content_area()->pack_start(grid, Gtk::PACK_EXPAND_WIDGET);
  grid.show_all();
  if (m_bHideCheckBox) {
    dont_show.hide();
  }

  Gtk::Button* yes = dialog.add_button(ConvertMnemonic("&Yes"), IDOK);
  yes->set_name("yes");
  Gtk::Button* no = dialog.add_button(ConvertMnemonic("&No"), kNo);
  no->set_name("no");
  if (m_bOneButton) {
    // The single button takes No's place at the end of the row.
    no->hide();
    yes->set_label(ConvertMnemonic(LoadString(IDS_OK)));
  }
  if (m_bOkDefault) {
    dialog.set_default_response(IDOK);
    yes->grab_focus();
  } else {
    dialog.set_default_response(kNo);
    no->grab_focus();
  }

  const int response = dialog.run();
  if (response == IDOK || response == kNo) {
    m_bDontShow = dont_show.get_active();
    return response;
  }
  return IDCANCEL;
}
