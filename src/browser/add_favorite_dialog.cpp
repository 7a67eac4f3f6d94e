/*
 * Builds the "Add Favorite" dialog and writes the shortcut it asks for. The constructor fills a
 * name entry from the page title and a folder combo whose rows match folder_paths_ index by index,
 * with the Favorites folder first. ListFolders then adds the subfolders recursively. DoModal maps
 * the chosen row back to its path and writes the shortcut there.
 */
#include "browser/add_favorite_dialog.h"

#include <glib.h>
#include <gtkmm/grid.h>

#include "platform/dialogs.h"
#include "platform/favorites.h"
#include "platform/file_io.h"

CQV_AddFavoriteDlg::CQV_AddFavoriteDlg(Gtk::Window* parent, const std::string& name,
                                       const std::string& url, const std::string& favorites_folder)
    : url_(url) {
  set_title("Add Favorite");
  set_resizable(false);
  if (parent) set_transient_for(*parent);
  set_border_width(6);

  name_label_.set_text_with_mnemonic("_Name:");
  name_label_.set_mnemonic_widget(name_);
  name_label_.set_xalign(0);
  // The title is the page's: plain text, never markup.
  name_.set_text(name);
  name_.set_width_chars(40);
  name_.set_activates_default(true);
  folder_label_.set_text_with_mnemonic("Create _in:");
  folder_label_.set_mnemonic_widget(folders_);
  folder_label_.set_xalign(0);

  // Both lists must grow together so that row n of the combo names folder_paths_[n].
  folder_paths_.push_back(favorites_folder);
  folders_.append("Favorites");
  // Depth 1 with an empty label shows top-level folders by their own names.
  ListFolders(favorites_folder, "", 1);
  folders_.set_active(0);

  auto* grid = Gtk::manage(new Gtk::Grid);
  grid->set_row_spacing(8);
  grid->set_column_spacing(10);
  grid->set_border_width(6);
  grid->attach(name_label_, 0, 0, 1, 1);
  grid->attach(name_, 1, 0, 1, 1);
  grid->attach(folder_label_, 0, 1, 1, 1);
  grid->attach(folders_, 1, 1, 1, 1);
  get_content_area()->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);
  add_button("Cancel", Gtk::RESPONSE_CANCEL);
  Gtk::Button* ok = add_button("OK", Gtk::RESPONSE_OK);
  set_default_response(Gtk::RESPONSE_OK);
  name_.signal_changed().connect([this, ok] { ok->set_sensitive(!name_.get_text().empty()); });
  // The changed signal fires only on edits, so the starting state of OK is set here.
  ok->set_sensitive(!name.empty());
  show_all();
  name_.grab_focus();
}

void CQV_AddFavoriteDlg::ListFolders(const std::string& folder, const std::string& shown,
                                     int depth) {
  // With kMaxFolderDepth 4, folders up to four levels below Favorites are listed.
  if (depth > kMaxFolderDepth) return;
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, entries)) return;
  for (const FolderEntry& entry : entries) {
    if (!entry.is_folder || entry.name.empty() || entry.name[0] == '.') continue;
    // Returns rather than skips: once the list is full, every caller up the recursion also stops
    // at its next folder.
    if (folder_paths_.size() >= kMaxFolders) return;
    std::string path = folder + "/" + entry.name;
    // A link to a folder is listed but not followed, so a link that loops ends here.
    bool is_link = g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK);
    gchar* display = g_filename_display_name(entry.name.c_str());
    // A folder "Tech" inside "News" reads "News / Tech".
    std::string label = shown.empty() ? display : shown + " / " + display;
    g_free(display);
    folder_paths_.push_back(path);
    folders_.append(label);
    if (!is_link) ListFolders(path, label, depth + 1);
  }
}

std::string CQV_AddFavoriteDlg::DoModal() {
  // A failed write shows the error and reruns the dialog with the entries kept.
  while (RunModal(*this) == Gtk::RESPONSE_OK) {
    int chosen = folders_.get_active_row_number();
    // No active row (-1) falls back to row 0, the Favorites folder.
    std::string folder =
        folder_paths_[chosen >= 0 && static_cast<std::size_t>(chosen) < folder_paths_.size()
                          ? static_cast<std::size_t>(chosen)
                          : 0];
    // The Favorites folder is made on first use.
    CreateDirectoryPath(folder.c_str());
    std::string path = WriteInternetShortcut(folder, name_.get_text().raw(), url_);
    if (!path.empty()) {
      hide();
      return path;
    }
    MessageBox(this, "The favorite could not be created in this folder.", "Add Favorite",
               MB_OK | MB_ICONERROR);
  }
  hide();
  return {};
}
