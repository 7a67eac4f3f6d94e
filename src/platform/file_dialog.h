#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class FileChooserDialog;
class Window;
}  // namespace Gtk

// Flags of the file dialog.
constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
constexpr unsigned OFN_HIDEREADONLY = 0x00000004;

// One entry of a filter text: its name and its patterns ("*.htm", ...).
struct FileFilterEntry {
  std::string name;
  std::vector<std::string> patterns;
};

// Splits a filter text "Name|pat;pat|Name|pat||" into its entries. The text ends at "||" or
// at its end; blanks around a pattern are dropped; an entry without patterns is left out.
std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter);

// Whether a file name matches one of the entry's patterns ('*' and '?' wildcards), without
// regard to letter case. "*.*" matches every name, as "*" does.
bool FileFilterMatches(const FileFilterEntry& entry, std::string_view file_name);

// Where a save starts when its name comes without a folder: where the last save of this run
// went, or else the user's Downloads folder (as the desktop names it, or the usual one in the
// home folder), or else the home folder itself. The folder the program was started from means
// nothing to the user.
std::string SaveStartFolder();
// Keeps the folder of `path`, a file just saved, as the one the next save starts in.
void RememberSaveFolder(const std::string& path);

// The program's open and save dialog. It is transient for its owner and centred on it, and
// drawn by the toolkit itself (never by a desktop portal), so the owner can find and close it.
class CFileDialogEx {
 public:
  // `open` chooses an existing file, otherwise a name to save to. `default_extension` (without
  // its dot, may be null) is added to a name to save to that has no extension. `file_name` (may
  // be null) is the name offered first: a bare name, or a path whose folder is shown. A save
  // without a folder of its own starts in the folder the last save of the run went to, else in
  // the user's Downloads folder, else in the home folder.
  // `flags`: OFN_OVERWRITEPROMPT asks before a save replaces a file; other flags are accepted
  // and change nothing. `filter` (may be null) is a filter text as above; `owner` may be null.
  CFileDialogEx(bool open, const char* default_extension, const char* file_name, unsigned flags,
                const char* filter, Gtk::Window* owner);
  ~CFileDialogEx();
  CFileDialogEx(const CFileDialogEx&) = delete;
  CFileDialogEx& operator=(const CFileDialogEx&) = delete;

  // The dialog's caption; "Open" or "Save As" when not set.
  void SetTitle(const std::string& title) { title_ = title; }

  // Runs the dialog modally: IDOK (1) when the user chose a file, else IDCANCEL (2).
  int DoModal();

  // The chosen file's full path and its name part; empty before a successful DoModal.
  std::string GetPathName() const { return path_; }
  std::string GetFileName() const;

  // The dialog while DoModal runs, else null.
  Gtk::FileChooserDialog* running_dialog() const { return running_; }

 private:
  bool open_;
  std::string default_extension_;
  std::string file_name_;
  unsigned flags_;
  std::vector<FileFilterEntry> filters_;
  Gtk::Window* owner_;
  std::string title_;
  std::string path_;
  Gtk::FileChooserDialog* running_ = nullptr;
};
