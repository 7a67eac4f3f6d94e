/*
 * Builds the modal "Library Password" dialog with its masked entry, and answers a Library load's
 * questions through it, a wrong-password notice and a Yes/No warning. AskPassword copies the
 * caller's values into the dialog's members. DoModal then calls InitControls to push them into the
 * widgets, while OnEditChanged keeps m_password and the OK button's sensitivity in step with every
 * edit. The use-next-time flag is read back only when OK is accepted. SetBusy keeps a WaitCursor
 * alive for as long as busy is set.
 */
#include "platform/password_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <vector>

#include "platform/dialogs.h"
#include "platform/main_loop.h"
#include "platform/string_table.h"
#include "platform/warning_dialog.h"

namespace {

// String table ids, looked up with LoadString, for the wrong-password notice and the warning's
// caption.
constexpr unsigned kWrongPasswordText = 44160;
constexpr unsigned kWarningCaption = 43900;

// The prompt "Library file "%s" is password protected..." with the file name in place of %s.
// The name is inserted as plain text, so whatever it holds is shown as it stands.
std::string FormatPrompt(const std::string& fileName) {
  static const std::string kFormat =
      "Library file \"%s\" is password protected. You have to enter a password to open the "
      "file.";
  std::string text = kFormat;
  // The format always holds "%s", so find never returns npos here; only that one place is
  // replaced, so a "%s" inside the file name stays as typed.
  text.replace(text.find("%s"), 2, fileName);
  return text;
}

}  // namespace

CQV_GtkmmReady::CQV_GtkmmReady() { Gtk::Main::init_gtkmm_internals(); }

CQV_PasswordEdit::CQV_PasswordEdit() {
  set_visibility(false);
  set_invisible_char(kMaskCharacter);
  set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
}

void CQV_PasswordEdit::SetText(const std::string& text) {
  set_text(text);
  // Position -1 puts the cursor after the last character, so typing continues the remembered
  // password.
  set_position(-1);
}

std::string CQV_PasswordEdit::GetRealText() const { return get_text(); }

CQV_LibraryPasswordDlg::CQV_LibraryPasswordDlg() : Gtk::Dialog("Library Password", true) {
  set_resizable(false);
  set_border_width(8);

  icon_.set_from_icon_name("dialog-password", Gtk::ICON_SIZE_DIALOG);
  icon_.set_valign(Gtk::ALIGN_START);
  prompt_.set_line_wrap(true);
  prompt_.set_max_width_chars(48);
  prompt_.set_xalign(0.0f);
  prompt_.set_use_markup(false);
  note_.set_text("(Remember that passwords are case-sensitive.)");
  note_.set_xalign(0.0f);
  edit_.set_activates_default(true);
  useNextTime_.set_label("Use this password next time");
  // With no_show_all, the grid's show_all below leaves the check box hidden, yet its state still
  // carries m_useNextTime in and out.
  useNextTime_.set_no_show_all(true);  // part of the dialog, never shown

  auto* grid = Gtk::manage(new Gtk::Grid());
  grid->set_row_spacing(8);
  grid->set_column_spacing(12);
  grid->attach(icon_, 0, 0, 1, 3);
  grid->attach(prompt_, 1, 0, 1, 1);
  grid->attach(edit_, 1, 1, 1, 1);
  grid->attach(note_, 1, 2, 1, 1);
  grid->attach(useNextTime_, 1, 3, 1, 1);
  get_content_area()->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);
  grid->show_all();
  useNextTime_.hide();

  add_button("Cancel", Gtk::RESPONSE_CANCEL);
  ok_ = add_button("OK", Gtk::RESPONSE_OK);
  set_default_response(Gtk::RESPONSE_OK);

  edit_.signal_changed().connect(sigc::mem_fun(*this, &CQV_LibraryPasswordDlg::OnEditChanged));
}

void CQV_LibraryPasswordDlg::InitControls() {
  prompt_.set_text(FormatPrompt(m_fileName));
  useNextTime_.set_active(m_useNextTime != 0);
  edit_.SetText(m_password);
  // OK stays greyed while the entry is empty; a dialog opened with no remembered password enables
  // it only once something is typed.
  ok_->set_sensitive(!m_password.empty());
  edit_.grab_focus();
}

void CQV_LibraryPasswordDlg::OnEditChanged() {
  m_password = edit_.GetRealText();
  ok_->set_sensitive(!m_password.empty());
}

int CQV_LibraryPasswordDlg::DoModal(Gtk::Window* owner) {
  InitControls();
  for (;;) {
    // Any response other than OK counts as a cancel.
    int response = RunModal(*this, owner);
    if (response == Gtk::RESPONSE_OK) {
      // OK without a password does nothing: the dialog stays open.
      if (m_password.empty()) {
        continue;
      }
      // Read only on OK, so a cancel leaves m_useNextTime as it came in.
      m_useNextTime = useNextTime_.get_active() ? 1 : 0;
      hide();
      return IDOK;
    }
    hide();
    return IDCANCEL;
  }
}

struct CQV_DialogLibraryPrompts::Busy {
  WaitCursor cursor;
};

CQV_DialogLibraryPrompts::CQV_DialogLibraryPrompts() = default;
CQV_DialogLibraryPrompts::~CQV_DialogLibraryPrompts() = default;

bool CQV_DialogLibraryPrompts::AskPassword(const std::string& fileName, std::string& password,
                                           bool& useNextTime) {
  CQV_LibraryPasswordDlg dialog;
  dialog.m_fileName = fileName;
  dialog.m_password = password;
  dialog.m_useNextTime = useNextTime ? 1 : 0;
  int answer = dialog.DoModal(ActiveTopLevel());
  // The dialog keeps what was typed even when it is cancelled, so it opens with it again.
  password = dialog.m_password;
  // On cancel the caller's useNextTime is left untouched; only the password is handed back.
  if (answer != IDOK) return false;
  useNextTime = dialog.m_useNextTime != 0;
  return true;
}

void CQV_DialogLibraryPrompts::ShowWrongPassword() {
  CQV_WarningDlg notice(nullptr);
  notice.m_strMessage = LoadString(kWrongPasswordText);
  notice.SetMessageMode(true, true);
  notice.DoModal();
}

bool CQV_DialogLibraryPrompts::ConfirmCancel(const std::string& prompt) {
  // True only when the user answers Yes.
  return MessageBox(ActiveTopLevel(), prompt, LoadString(kWarningCaption),
                    MB_YESNO | MB_ICONWARNING) == IDYES;
}

void CQV_DialogLibraryPrompts::SetBusy(bool busy) {
  // A second SetBusy(true) keeps the existing Busy rather than making another; SetBusy(false)
  // releases it together with its WaitCursor.
  if (busy && !busy_) busy_ = std::make_unique<Busy>();
  if (!busy) busy_.reset();
}
