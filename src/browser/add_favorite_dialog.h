#pragma once

// The "Add Favorite" dialog: the user names the page (the page's title is offered) and chooses
// the folder of the Favorites to put it in; OK writes an Internet shortcut (".url") there. The
// page's title and the folder names are outside text and are shown as plain text.

#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

class CQV_AddFavoriteDlg : public Gtk::Dialog {
 public:
  // The deepest folder level listed below the Favorites folder, and the most folders listed.
  static constexpr int kMaxFolderDepth = 4;
  static constexpr std::size_t kMaxFolders = 500;

  CQV_AddFavoriteDlg(Gtk::Window* parent, const std::string& name, const std::string& url,
                     const std::string& favorites_folder);

  // Runs the dialog modally; on OK writes the shortcut. Returns the path written, or empty
  // when the user cancelled or the file could not be written (which the dialog then says).
  std::string DoModal();

  Gtk::Entry& name_entry() { return name_; }
  Gtk::ComboBoxText& folder_combo() { return folders_; }
  // The folders offered, as paths, in the order of the list (the Favorites folder first).
  const std::vector<std::string>& folder_paths() const { return folder_paths_; }

 private:
  void ListFolders(const std::string& folder, const std::string& shown, int depth);

  std::string url_;
  Gtk::Label name_label_;
  Gtk::Entry name_;
  Gtk::Label folder_label_;
  Gtk::ComboBoxText folders_;
  std::vector<std::string> folder_paths_;
};
