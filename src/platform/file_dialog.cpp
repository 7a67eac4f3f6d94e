#include "platform/file_dialog.h"

#include <glib.h>
#include <gtkmm.h>

#include "platform/dialogs.h"
#include "platform/file_io.h"
#include "platform/text_helpers.h"

namespace {

std::string Folded(std::string_view text) {
  gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
  std::string result = folded;
  g_free(folded);
  return result;
}

// The custom rule of one filter entry. The toolkit calls it only with the display name marked
// as present, and fills in only the fields that are marked (the others may hold anything), yet
// the display name may still be null. A file whose name is not known is kept, since nothing
// says that it does not match.
gboolean MatchesFilterInfo(const GtkFileFilterInfo* info, gpointer data) {
  const auto* entry = static_cast<const FileFilterEntry*>(data);
  if (!info || !entry || !(info->contains & GTK_FILE_FILTER_DISPLAY_NAME) || !info->display_name) {
    return TRUE;
  }
  return FileFilterMatches(*entry, info->display_name) ? TRUE : FALSE;
}

void DeleteFilterEntry(gpointer data) { delete static_cast<FileFilterEntry*>(data); }

bool IsFolder(const std::string& path) {
  return !path.empty() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

// The folder that the last save of this run went to.
std::string& LastSaveFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string SaveStartFolder() {
  if (IsFolder(LastSaveFolder())) return LastSaveFolder();
  if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      downloads && IsFolder(downloads)) {
    return downloads;
  }
  const char* home = g_getenv("HOME");
  const std::string home_folder = home && *home ? home : g_get_home_dir();
  gchar* usual = g_build_filename(home_folder.c_str(), "Downloads", nullptr);
  std::string folder = IsFolder(usual) ? usual : home_folder;
  g_free(usual);
  return folder;
}

void RememberSaveFolder(const std::string& path) { LastSaveFolder() = PathFolderPart(path); }

std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter) {
  std::vector<FileFilterEntry> entries;
  std::size_t end = filter.find("||");
  if (end != std::string_view::npos) filter = filter.substr(0, end);
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos <= filter.size();) {
    std::size_t bar = filter.find('|', pos);
    if (bar == std::string_view::npos) bar = filter.size();
    fields.push_back(filter.substr(pos, bar - pos));
    pos = bar + 1;
  }
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    FileFilterEntry entry;
    entry.name = std::string(fields[i]);
    std::string_view patterns = fields[i + 1];
    for (std::size_t pos = 0; pos <= patterns.size();) {
      std::size_t semicolon = patterns.find(';', pos);
      if (semicolon == std::string_view::npos) semicolon = patterns.size();
      // Blanks and tabs around a pattern are the filter text's layout, not part of the pattern.
      std::string pattern(Trim(patterns.substr(pos, semicolon - pos), " \t"));
      if (!pattern.empty()) entry.patterns.push_back(pattern);
      pos = semicolon + 1;
    }
    if (!entry.patterns.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

bool FileFilterMatches(const FileFilterEntry& entry, std::string_view file_name) {
  std::string name = Folded(file_name);
  for (const std::string& pattern : entry.patterns) {
    if (pattern == "*.*" || pattern == "*") return true;
    if (g_pattern_match_simple(Folded(pattern).c_str(), name.c_str())) return true;
  }
  return false;
}

CFileDialogEx::CFileDialogEx(bool open, const char* default_extension, const char* file_name,
                             unsigned flags, const char* filter, Gtk::Window* owner)
    : open_(open),
      default_extension_(default_extension ? default_extension : ""),
      file_name_(file_name ? file_name : ""),
      flags_(flags),
      filters_(ParseFileFilter(filter ? filter : "")),
      owner_(owner) {
  // The toolkit's C++ wrappers must be ready before any of its objects is wrapped; the call
  // does nothing after the first time.
  Gtk::Main::init_gtkmm_internals();
  if (!default_extension_.empty() && default_extension_[0] == '.') {
    default_extension_.erase(0, 1);
  }
}

CFileDialogEx::~CFileDialogEx() = default;

std::string CFileDialogEx::GetFileName() const { return PathNamePart(path_); }

int CFileDialogEx::DoModal() {
  path_.clear();
  std::string title = title_.empty() ? (open_ ? "Open" : "Save As") : title_;
  Gtk::FileChooserDialog dialog(
      title, open_ ? Gtk::FILE_CHOOSER_ACTION_OPEN : Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog.add_button(open_ ? "_Open" : "_Save", Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.set_local_only(true);
  dialog.set_do_overwrite_confirmation(!open_ && (flags_ & OFN_OVERWRITEPROMPT));
  if (owner_) dialog.set_transient_for(*owner_);
  dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);

  for (const FileFilterEntry& entry : filters_) {
    auto gtk_filter = Gtk::FileFilter::create();
    gtk_filter->set_name(entry.name);
    // The toolkit's own call, not the C++ wrapper's: the chooser fills in only the fields of
    // the file that a filter asks for (its typing completion leaves the others unset), and the
    // wrapper reads every field as text.
    gtk_file_filter_add_custom(gtk_filter->gobj(), GTK_FILE_FILTER_DISPLAY_NAME, MatchesFilterInfo,
                               new FileFilterEntry(entry), DeleteFilterEntry);
    dialog.add_filter(gtk_filter);
  }

  const std::string given_folder = PathFolderPart(file_name_);
  if (!open_ && given_folder.empty()) {
    if (const std::string folder = SaveStartFolder(); !folder.empty()) {
      dialog.set_current_folder(folder);
    }
  }
  if (!file_name_.empty()) {
    const std::string& folder = given_folder;
    std::string name = PathNamePart(file_name_);
    if (!folder.empty()) dialog.set_current_folder(folder);
    if (open_) {
      if (!folder.empty()) dialog.select_filename(file_name_);
    } else if (!name.empty()) {
      dialog.set_current_name(name);
    }
  }

  running_ = &dialog;
  int response = RunModal(dialog, owner_);
  running_ = nullptr;
  std::string chosen = response == Gtk::RESPONSE_OK ? dialog.get_filename() : std::string();
  dialog.hide();
  if (chosen.empty()) return IDCANCEL;
  if (!open_ && !default_extension_.empty() && PathExtensionPart(chosen).empty()) {
    chosen += "." + default_extension_;
  }
  path_ = chosen;
  if (!open_) RememberSaveFolder(chosen);
  return IDOK;
}
