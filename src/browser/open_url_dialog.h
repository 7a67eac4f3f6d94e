#pragma once

// The modal "Open" dialog of the browser command Open...: the user types an address or a file
// path, picks one from the list, or browses for a local file; on OK the dialog hands the text
// back, and the calling view navigates to it. The list shows the typed-address history that
// the maker's companion program keeps in the settings store; nothing the dialog does is added
// to any history.

#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>

#include <string>

class CQV_OpenURLDlg : public Gtk::Dialog {
 public:
  // The settings-store key (under HKEY_CURRENT_USER) whose values fill the list.
  static constexpr const char* kListSourceKey = "Software\\Corvanta\\Brenvo\\URL History";
  // The most values the list is filled with, and the most bytes of one value's text.
  static constexpr unsigned kMaxListItems = 1000;
  static constexpr std::size_t kMaxItemBytes = 2083;

  explicit CQV_OpenURLDlg(Gtk::Window* parent);

  // Runs the dialog modally: IDOK with the text in m_strURL, or IDCANCEL.
  int DoModal();

  // The text entered, valid after OK.
  std::string m_strURL;

  // The parts a caller (or a test) may look at.
  Gtk::ComboBox& address_combo() { return combo_; }
  Gtk::Entry& address_edit() { return *combo_.get_entry(); }
  Gtk::Button& ok_button() { return *ok_; }
  Gtk::Button& browse_button() { return browse_; }
  // The texts of the list, in order.
  std::vector<std::string> ListTexts() const;

  // Browse... : the file dialog; a chosen path is added at the end of the list and selected.
  void OnBrowse();

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(icon);
      add(text);
    }
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> icon;
    Gtk::TreeModelColumn<Glib::ustring> text;
  };

  void FillList();
  void AddItem(const std::string& text, bool select);
  Glib::RefPtr<Gdk::Pixbuf> IconFor(const std::string& text) const;

  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::Image icon_;
  Gtk::Label prompt_;
  Gtk::Label open_label_;
  Gtk::ComboBox combo_{true};
  Gtk::Button browse_{"_Browse...", true};
  Gtk::Button* ok_ = nullptr;
  Glib::RefPtr<Gdk::Pixbuf> default_icon_;
};
