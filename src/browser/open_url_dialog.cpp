/*
 * Builds and runs the modal address dialog. It has an editable combo box whose rows come from the
 * settings store and from Browse..., and an OK button that is enabled only while there is
 * something to open. On OK, a response handler copies the entry's text into m_strURL. Each row
 * holds an icon and a text. IconFor gives an existing file its own icon and falls back to the
 * default icon that FillList loads. DoModal turns the GTK response into IDOK or IDCANCEL.
 */
#include "browser/open_url_dialog.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/grid.h>

#include <algorithm>

#include "engine/web_browser.h"
#include "platform/auto_complete.h"
#include "platform/dialogs.h"
#include "platform/file_dialog.h"
#include "platform/icons.h"
#include "platform/settings_store.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"
#include "platform/text_helpers.h"
#include "res/string_ids.h"

CQV_OpenURLDlg::CQV_OpenURLDlg(Gtk::Window* parent) {
  set_title("Open");
  set_resizable(false);
  if (parent) set_transient_for(*parent);
  set_border_width(6);

  icon_.set_from_icon_name("dialog-question", Gtk::ICON_SIZE_DIALOG);
  icon_.set_valign(Gtk::ALIGN_START);
  prompt_.set_text("Enter the Internet address of a document,\nand Brenvo will open it for you.");
  prompt_.set_xalign(0);
  open_label_.set_text_with_mnemonic("_Open:");
  open_label_.set_mnemonic_widget(combo_);

  store_ = Gtk::ListStore::create(columns_);
  combo_.set_model(store_);
  combo_.set_entry_text_column(columns_.text);
  // The icon goes before the text the entry column draws.
  auto* icon_cell = Gtk::manage(new Gtk::CellRendererPixbuf);
  combo_.pack_start(*icon_cell, false);
  combo_.add_attribute(*icon_cell, "pixbuf", columns_.icon);
  // The combo already packed its text cell when the entry text column was set. Moving the icon
  // renderer to position 0 puts the icon before that cell.
  combo_.reorder(*icon_cell, 0);
  combo_.set_hexpand(true);
  address_edit().set_width_chars(40);
  address_edit().set_activates_default(true);

  auto* grid = Gtk::manage(new Gtk::Grid);
  grid->set_row_spacing(10);
  grid->set_column_spacing(10);
  grid->set_border_width(6);
  grid->attach(icon_, 0, 0, 1, 1);
  grid->attach(prompt_, 1, 0, 1, 1);
  grid->attach(open_label_, 0, 1, 1, 1);
  grid->attach(combo_, 1, 1, 1, 1);
  get_content_area()->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);

  // OK, Cancel and Browse..., in that order.
  ok_ = add_button("OK", Gtk::RESPONSE_OK);
  add_button("Cancel", Gtk::RESPONSE_CANCEL);
  get_action_area()->pack_start(browse_, Gtk::PACK_SHRINK);
  set_default_response(Gtk::RESPONSE_OK);
  // OK starts insensitive because the entry is empty until the user types, picks a row or browses.
  ok_->set_sensitive(false);

  address_edit().signal_changed().connect(
      [this] { ok_->set_sensitive(!address_edit().get_text().empty()); });
  combo_.signal_changed().connect([this] {
    // A row picked from the list enables OK directly. FillList never adds an empty text, so a
    // picked row always has something to open.
    if (combo_.get_active()) ok_->set_sensitive(true);
  });
  browse_.signal_clicked().connect([this] { OnBrowse(); });
  signal_response().connect([this](int response) {
    // Only OK stores the text. Cancel or closing the window leaves m_strURL as it was.
    if (response == Gtk::RESPONSE_OK) m_strURL = address_edit().get_text();
  });

  FillList();
  // File and address suggestions while typing, as the shell's completion gave them.
  SHAutoComplete(address_edit(), SHACF_FILESYS_ONLY | SHACF_URLMRU | SHACF_URLHISTORY);
  show_all();
  address_edit().grab_focus();
}

int CQV_OpenURLDlg::DoModal() {
  int response = RunModal(*this);
  hide();
  // Every response other than OK, including closing the window, is reported as IDCANCEL.
  return response == Gtk::RESPONSE_OK ? IDOK : IDCANCEL;
}

std::vector<std::string> CQV_OpenURLDlg::ListTexts() const {
  std::vector<std::string> texts;
  for (const auto& row : store_->children()) {
    texts.push_back(Glib::ustring(row[columns_.text]));
  }
  return texts;
}

Glib::RefPtr<Gdk::Pixbuf> CQV_OpenURLDlg::IconFor(const std::string& text) const {
  // A file that exists shows its own icon; anything else the generic icon of a link.
  std::string path = LocalPathOfEnteredText(text);
  if (IsExistingFile(path)) {
    if (auto icon = GetShellFileIcon(path, false, ShellIconLookup::kItemFirst)) return icon;
  }
  return default_icon_;
}

void CQV_OpenURLDlg::AddItem(const std::string& text, bool select) {
  auto row = *store_->append();
  row[columns_.icon] = IconFor(text);
  row[columns_.text] = text;
  if (select) combo_.set_active(row);
}

void CQV_OpenURLDlg::FillList() {
  // Loaded before the key is opened, so rows added later by Browse still have a fallback icon even
  // when the store has no list.
  default_icon_ = GetShortcutIcon(false);
  RegKey key;
  // A missing key or a failed query leaves the list empty. Typed text and Browse still work.
  if (key.Open(HKEY_CURRENT_USER, kListSourceKey) != ERROR_SUCCESS) return;
  std::uint32_t sub_keys = 0, values = 0;
  if (key.QueryInfo(&sub_keys, &values) != ERROR_SUCCESS) return;
  // At most kMaxListItems indices are read. Skipped values still use up an index, so the list may
  // get fewer rows than that.
  for (std::uint32_t index = 0; index < values && index < kMaxListItems; ++index) {
    std::string name, data;
    std::uint32_t type = 0;
    if (key.EnumValue(index, &name, &type, &data) != ERROR_SUCCESS) continue;
    // Only text values are addresses; the text is taken as far as it fits and is valid UTF-8.
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    // A value longer than kMaxItemBytes is dropped whole, not shortened.
    if (data.size() > kMaxItemBytes) continue;
    // Cut at the first NUL. find returns npos when there is none, and the min then keeps the whole
    // text. Example: "a\0b" becomes "a".
    data.resize(std::min(data.size(), data.find('\0')));
    // GTK needs UTF-8, so text that is not valid UTF-8 is converted from Windows-1252.
    std::string text = IsValidUtf8(data) ? data : Windows1252ToUtf8(data);
    if (text.empty()) continue;
    AddItem(text, false);
  }
}

void CQV_OpenURLDlg::OnBrowse() {
  CFileDialogEx file_dialog(true, nullptr, nullptr, OFN_HIDEREADONLY,
                            LoadString(IDS_OPEN_PAGE_FILTER).c_str(), this);
  file_dialog.SetTitle(LoadString(IDS_OPEN_DIALOG_CAPTION));
  if (file_dialog.DoModal() != IDOK) return;
  std::string path = file_dialog.GetPathName();
  if (path.empty()) return;
  // Enabled explicitly before the row is added and selected, because the path came from the file
  // dialog rather than from typing.
  ok_->set_sensitive(true);
  AddItem(path, true);
}
