#include "platform/associations.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/app_services.h"
#include "platform/file_io.h"
#include "platform/text_helpers.h"

namespace {

constexpr DefaultBrowserClass kClasses[] = {
    {kDefaultBrowserHtmlFile, "htmlfile", "text/html"},
    {kDefaultBrowserMhtmlFile, "mhtmlfile", "application/x-mimearchive"},
    {kDefaultBrowserHttp, "http", "x-scheme-handler/http"},
    {kDefaultBrowserHttps, "https", "x-scheme-handler/https"},
    {kDefaultBrowserInternetShortcut, "InternetShortcut", "application/x-mswinurl"},
};

constexpr const char* kDefaultGroup = "Default Applications";
constexpr const char* kAddedGroup = "Added Associations";
constexpr const char* kRemovedGroup = "Removed Associations";
constexpr const char* kEntryGroup = "Desktop Entry";
// The entry of the program's own desktop file is a few hundred bytes; anything much larger at
// that name was not written by the program.
constexpr std::size_t kMaxDesktopEntrySize = 64 * 1024;

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileFree>;

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string ErrnoText(int code) { return GetSystemErrorText(static_cast<unsigned>(code)); }

// The items of a list value ("a.desktop;b.desktop;"), as written: the value is split at every
// ';', so that a list put back together from them reads as it did.
std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = value.find(';', start);
    if (end == std::string::npos) {
      items.push_back(value.substr(start));
      return items;
    }
    items.push_back(value.substr(start, end - start));
    start = end + 1;
  }
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string value;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) value += ';';
    value += items[i];
  }
  return value;
}

// The parts of a list are read as the desktop reads a key file: the blanks around a part are
// GLib's ASCII white space, which leaves out the vertical tab (so a value that ends in one keeps
// it, and a text taken out again after an edit comes back byte for byte).
constexpr std::string_view kKeyFileBlanks = " \t\n\f\r";

bool HasItem(const std::vector<std::string>& items, const std::string& id) {
  for (const std::string& item : items) {
    if (Trim(item, kKeyFileBlanks) == id) return true;
  }
  return false;
}

bool AllEmpty(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (!Trim(item, kKeyFileBlanks).empty()) return false;
  }
  return true;
}

// The user's list of default programs as the lines of its text. It is edited line by line, so
// that every line the program does not change keeps its bytes: the comments, the blank lines,
// the order and the spelling of other programs' entries stay as their authors wrote them.
class ListText {
 public:
  explicit ListText(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        lines_.emplace_back(text.substr(start));
        final_newline_ = false;
        return;
      }
      lines_.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }

  std::string Text() const {
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      text += lines_[i];
      if (i + 1 < lines_.size() || final_newline_) text += '\n';
    }
    return text;
  }

  // The value of `key` in `group` as written (the last one, when it is there more than once).
  std::string Value(const std::string& group, const std::string& key) const {
    std::string value;
    ForEachKeyLine(group, key, [&](std::size_t line) { value = ValueOf(lines_[line]); });
    return value;
  }

  // Gives `key` in `group` the value: the line that counts (the last, when the key is there
  // more than once) changes its value and nothing else. A missing key is added after the last
  // key of the group's last part that has keys, or in a new part at the end of the text.
  void SetValue(const std::string& group, const std::string& key, const std::string& value) {
    std::size_t found = kNone;
    ForEachKeyLine(group, key, [&](std::size_t index) { found = index; });
    if (found != kNone) {
      // The key as it was written, the blanks around its '=' and whatever ends the line (blanks,
      // a CR of a CR LF line end) stay.
      std::string& text = lines_[found];
      std::size_t value_start = text.find('=') + 1;
      while (value_start < text.size() && g_ascii_isspace(text[value_start])) ++value_start;
      std::size_t value_end = text.size();
      while (value_end > value_start && g_ascii_isspace(text[value_end - 1])) --value_end;
      text = text.substr(0, value_start) + value + text.substr(value_end);
      return;
    }
    const std::string line = key + "=" + value;
    // A part of the group without keys may be the user's place for notes; it is left alone.
    std::size_t after = kNone;
    std::string current;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (IsGroupLine(lines_[i], &current)) continue;
      if (current == group && !IsBlankOrComment(lines_[i])) after = i + 1;
    }
    if (after != kNone) {
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after), line);
      return;
    }
    // A list whose last line has no line end keeps it so: the lines added end the same way.
    // A blank line sets the new part off from what is before it, and goes with it.
    if (!lines_.empty()) lines_.emplace_back();
    lines_.push_back("[" + group + "]");
    lines_.push_back(line);
  }

  // Takes out the line of `key` in `group` that counts. When that leaves its part of the group
  // with nothing but blank lines, the part goes with them, and so does the blank line before it
  // when it was the last part of the text: adding a key and taking it out again gives the text
  // back as it was.
  void RemoveKey(const std::string& group, const std::string& key) {
    std::size_t found = kNone;
    ForEachKeyLine(group, key, [&](std::size_t index) { found = index; });
    if (found == kNone) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(found));
    std::size_t header = found;
    std::string name;
    while (header > 0 && !IsGroupLine(lines_[header - 1], &name)) --header;
    if (header == 0) return;
    --header;
    std::size_t end = header + 1;
    while (end < lines_.size() && !IsGroupLine(lines_[end], &name)) {
      if (!Trim(lines_[end], kKeyFileBlanks).empty()) return;
      ++end;
    }
    std::size_t begin = header;
    if (end == lines_.size() && begin > 0 && Trim(lines_[begin - 1], kKeyFileBlanks).empty())
      --begin;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(begin),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
  }

 private:
  static bool IsBlankOrComment(const std::string& line) {
    const std::string trimmed(Trim(line, kKeyFileBlanks));
    return trimmed.empty() || trimmed[0] == '#';
  }
  static bool IsGroupLine(const std::string& line, std::string* name) {
    const std::string trimmed(Trim(line, kKeyFileBlanks));
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
    *name = trimmed.substr(1, trimmed.size() - 2);
    return true;
  }
  static std::string KeyOf(const std::string& line) {
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string()
                                       : std::string(Trim(line.substr(0, equals), kKeyFileBlanks));
  }
  static std::string ValueOf(const std::string& line) {
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string()
                                       : std::string(Trim(line.substr(equals + 1), kKeyFileBlanks));
  }
  template <typename Visit>
  void ForEachKeyLine(const std::string& group, const std::string& key, Visit visit) const {
    std::string current;
    bool in_group = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (IsGroupLine(lines_[i], &current)) {
        in_group = current == group;
        continue;
      }
      if (in_group && !IsBlankOrComment(lines_[i]) && KeyOf(lines_[i]) == key) visit(i);
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::vector<std::string> lines_;
  bool final_newline_ = true;
};

// The list of default programs of the user, with what is needed to write it back in place.
struct MimeAppsList {
  std::string path;    // as the environment names it
  std::string target;  // the file actually written: the end of a chain of links
  bool exists = false;
  mode_t mode = 0644;
  std::string text;
};

// Reads the list, or starts an empty one when there is none. Refuses, with a message for the
// user, every file it could not write back without losing something.
bool LoadMimeApps(MimeAppsList& list, std::string* error) {
  list.path = MimeAppsListPath();
  list.target = list.path;
  struct stat link_info {};
  if (lstat(list.path.c_str(), &link_info) != 0) {
    if (errno == ENOENT) return true;
    SetError(error, "The list of default programs \"" + list.path +
                        "\" could not be read: " + ErrnoText(errno));
    return false;
  }
  // A list kept elsewhere and linked here (as some people keep their settings) is edited where
  // it lives; replacing the link by a file would cut it off from its original.
  if (S_ISLNK(link_info.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(list.path.c_str(), resolved)) {
      SetError(error, "The list of default programs \"" + list.path +
                          "\" is a link to a file that cannot be reached: " + ErrnoText(errno));
      return false;
    }
    list.target = resolved;
  }
  struct stat info {};
  if (stat(list.target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    SetError(error, "The list of default programs \"" + list.path + "\" is not a file.");
    return false;
  }
  list.exists = true;
  list.mode = info.st_mode & 07777;
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxMimeAppsListSize) {
    SetError(error, "The list of default programs \"" + list.path + "\" is " +
                        std::to_string(info.st_size) +
                        " bytes long, far more than such a list holds. It was left unchanged.");
    return false;
  }
  // A file its owner made read-only says that it is not to be changed; writing a new file in
  // its place would go round that. The owner's write bit counts even for a user whom the
  // system lets write anything.
  const bool owner_read_only = info.st_uid == geteuid() && !(info.st_mode & S_IWUSR);
  if (owner_read_only || access(list.target.c_str(), W_OK) != 0) {
    if (owner_read_only) errno = EACCES;
    SetError(error, "The list of default programs \"" + list.path +
                        "\" may not be changed: " + ErrnoText(errno) + " It was left unchanged.");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(list.target, kMaxMimeAppsListSize, bytes)) {
    SetError(error, "The list of default programs \"" + list.path +
                        "\" could not be read: " + ErrnoText(errno) + " It was left unchanged.");
    return false;
  }
  list.text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

// Puts `id` first in the group's list for `type`, keeping the programs that were there after
// it, so that taking it out again gives the list back as it was.
void PutFirst(ListText& list, const char* group, const char* type, const std::string& id) {
  const std::string old_value = list.Value(group, type);
  std::vector<std::string> rest;
  for (const std::string& item : SplitList(old_value)) {
    if (Trim(item, kKeyFileBlanks) != id) rest.push_back(item);
  }
  std::string value = id + ";";
  if (!AllEmpty(rest)) value += JoinList(rest);
  if (value != old_value) list.SetValue(group, type, value);
}

// Adds `id` at the end of the group's list for `type` unless it is there.
void PutLast(ListText& list, const char* group, const char* type, const std::string& id) {
  const std::string old_value = list.Value(group, type);
  if (HasItem(SplitList(old_value), id)) return;
  std::string value;
  if (old_value.empty()) {
    value = id + ";";
  } else if (old_value.back() == ';') {
    value = old_value + id + ";";
  } else {
    value = old_value + ";" + id;
  }
  list.SetValue(group, type, value);
}

// Takes `id` out of the group's list for `type`; the key goes when nothing is left in it. A key
// written more than once is taken out until the one that counts no longer names `id`.
void TakeOut(ListText& list, const char* group, const char* type, const std::string& id) {
  for (;;) {
    const std::vector<std::string> items = SplitList(list.Value(group, type));
    if (!HasItem(items, id)) return;
    std::vector<std::string> kept;
    for (const std::string& item : items) {
      if (Trim(item, kKeyFileBlanks) != id) kept.push_back(item);
    }
    if (!AllEmpty(kept)) {
      list.SetValue(group, type, JoinList(kept));
      return;
    }
    list.RemoveKey(group, type);
  }
}

// Writes a file whole or not at all: readers see the old file or the new one, never a part.
bool WriteAtomically(const std::string& path, const std::string& data, mode_t mode,
                     const std::string& what, std::string* error) {
  const std::string folder = PathFolderPart(path);
  if (!folder.empty() && !CreateDirectoryPath(folder.c_str())) {
    SetError(error, "The folder \"" + folder + "\" for " + what +
                        " could not be made: " + ErrnoText(errno));
    return false;
  }
  GError* write_error = nullptr;
  if (!g_file_set_contents_full(
          path.c_str(), data.data(), static_cast<gssize>(data.size()),
          static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                             G_FILE_SET_CONTENTS_ONLY_EXISTING),
          static_cast<int>(mode), &write_error)) {
    SetError(error, "The " + what + " \"" + path + "\" could not be written (" +
                        std::string(write_error ? write_error->message : "unknown error") +
                        "). It was left as it was.");
    g_clear_error(&write_error);
    return false;
  }
  return true;
}

std::string KeyFileText(GKeyFile* file) {
  gsize length = 0;
  GCharPtr data(g_key_file_to_data(file, &length, nullptr));
  return data ? std::string(data.get(), length) : std::string();
}

// Whether the program's path can stand in a desktop entry's Exec line as it is. The entry rules
// have a path that holds a blank or another reserved character quoted, but the desktop's simpler
// tools (xdg-open without a named desktop among them) take the first word of the line as it
// stands, quotes and all, and cannot start the program from such an entry; a '%' the desktop
// reads as the start of a field code. A path like that is not registered at all.
bool ExecTakesPathAsItIs(std::string_view program_path) {
  constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`%";
  return program_path.find_first_of(kReserved) == std::string_view::npos;
}

// The Exec value of the desktop entry: the program's path as one argument, then the place of
// the address.
std::string ExecLine(const std::string& program_path) { return program_path + " %u"; }

// The content types the existing entry names, or none when there is no entry of the program's.
std::vector<std::string> EntryTypes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, kMaxDesktopEntrySize, bytes)) return {};
  return DesktopEntryTypes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DesktopCannotStart(const std::string& program_path) {
  return "The desktop cannot start the program at \"" + program_path +
         "\" from its desktop entry. Nothing was made the program's.";
}

// Writes the program's desktop entry naming `program_path` and handling `types`. The desktop
// must be able to start the program from the entry, or the types given to it would have no
// program at all; an entry it cannot use is refused before anything is written, so that a
// working entry of an earlier registration stays as it was.
bool WriteDesktopEntry(const std::string& program_path, const std::vector<std::string>& types,
                       std::string* error) {
  if (!ExecTakesPathAsItIs(program_path)) {
    SetError(error, DesktopCannotStart(program_path));
    return false;
  }
  KeyFilePtr file(g_key_file_new());
  GKeyFile* entry = file.get();
  g_key_file_set_string(entry, kEntryGroup, "Type", "Application");
  g_key_file_set_string(entry, kEntryGroup, "Name", "Brenvo");
  g_key_file_set_string(entry, kEntryGroup, "GenericName", "Web Browser");
  g_key_file_set_string(entry, kEntryGroup, "Exec", ExecLine(program_path).c_str());
  g_key_file_set_string(entry, kEntryGroup, "Icon", "web-browser");
  g_key_file_set_boolean(entry, kEntryGroup, "Terminal", FALSE);
  g_key_file_set_string(entry, kEntryGroup, "Categories", "Network;WebBrowser;");
  std::vector<const char*> list;
  for (const std::string& type : types) list.push_back(type.c_str());
  g_key_file_set_string_list(entry, kEntryGroup, "MimeType", list.data(), list.size());
  const std::string text = KeyFileText(entry);
  // The desktop reads the entry as it will be stored, from its text.
  KeyFilePtr stored(g_key_file_new());
  GDesktopAppInfo* info =
      g_key_file_load_from_data(stored.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)
          ? g_desktop_app_info_new_from_keyfile(stored.get())
          : nullptr;
  if (!info) {
    SetError(error, DesktopCannotStart(program_path));
    return false;
  }
  g_object_unref(info);
  return WriteAtomically(DesktopEntryPath(), text, 0644, "desktop entry", error);
}

bool IsTheProgramsDefault(const char* content_type) {
  GAppInfo* app = g_app_info_get_default_for_type(content_type, FALSE);
  if (!app) return false;
  const char* id = g_app_info_get_id(app);
  const bool ours = id && std::string(id) == kDesktopEntryId;
  g_object_unref(app);
  return ours;
}

}  // namespace

std::span<const DefaultBrowserClass> DefaultBrowserClassTable() { return kClasses; }

bool EditMimeAppsText(std::string_view text, std::uint32_t add, std::uint32_t remove,
                      std::string* edited, std::string* reason) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ||
      text.find('\0') != std::string_view::npos) {
    if (reason) *reason = "it is not a text file";
    return false;
  }
  // The desktop reads the list as a key file; one it cannot read that way is not edited.
  KeyFilePtr file(g_key_file_new());
  GError* parse_error = nullptr;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 &parse_error)) {
    if (reason) *reason = parse_error ? parse_error->message : "it cannot be read";
    g_clear_error(&parse_error);
    return false;
  }
  ListText list(text);
  const std::string id = kDesktopEntryId;
  for (const DefaultBrowserClass& kind : kClasses) {
    if (add & kind.flag) {
      TakeOut(list, kRemovedGroup, kind.content_type, id);
      PutLast(list, kAddedGroup, kind.content_type, id);
      PutFirst(list, kDefaultGroup, kind.content_type, id);
    } else if (remove & kind.flag) {
      TakeOut(list, kDefaultGroup, kind.content_type, id);
      TakeOut(list, kAddedGroup, kind.content_type, id);
    }
  }
  *edited = list.Text();
  return true;
}

std::string DesktopEntryPath() {
  return UserFolder(UserFolderKind::kData) + "/applications/" + kDesktopEntryId;
}

std::string MimeAppsListPath() {
  return UserFolder(UserFolderKind::kConfig) + "/mimeapps.list";
}

std::uint32_t GetDefaultBrowserState(std::uint32_t mask) {
  std::uint32_t state = 0;
  if ((mask & kDefaultBrowserAsk) &&
      GetProfileInt(kAskDefaultBrowserSection, kAskDefaultBrowserEntry, 0) != 0) {
    state |= kDefaultBrowserAsk;
  }
  for (const DefaultBrowserClass& kind : kClasses) {
    if ((mask & kind.flag) && IsTheProgramsDefault(kind.content_type)) state |= kind.flag;
  }
  state |= mask & kDefaultBrowserReserved;
  return state;
}

bool WriteShellAssociations(const std::string& program_path, std::uint32_t wanted,
                            std::uint32_t changed, std::string* error) {
  const std::uint32_t add = changed & wanted & kDefaultBrowserClasses;
  const std::uint32_t remove = changed & ~wanted & kDefaultBrowserClasses;
  if (!add && !remove) return true;

  // The user's list is read first: when it cannot be edited safely nothing at all is written.
  MimeAppsList list;
  if (!LoadMimeApps(list, error)) return false;
  std::string edited;
  std::string reason;
  if (!EditMimeAppsText(list.text, add, remove, &edited, &reason)) {
    SetError(error, "The list of default programs \"" + list.path + "\" is damaged (" + reason +
                        "). It was left unchanged.");
    return false;
  }

  const std::string entry_path = DesktopEntryPath();
  std::vector<std::string> types = EntryTypes(entry_path);
  const bool entry_exists = g_file_test(entry_path.c_str(), G_FILE_TEST_EXISTS);
  for (const DefaultBrowserClass& kind : kClasses) {
    const std::string type = kind.content_type;
    if ((add & kind.flag) && !HasItem(types, type)) types.push_back(type);
    if (remove & kind.flag) std::erase(types, type);
  }
  if (add) {
    // The entry is written afresh with the program's present path, so an entry left by a copy
    // of the program that has moved points at this one again.
    if (program_path.empty() || program_path[0] != '/' ||
        !g_file_test(program_path.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
      SetError(error, "The program's own file \"" + program_path +
                          "\" cannot be found, so nothing was made the program's.");
      return false;
    }
    if (!WriteDesktopEntry(program_path, types, error)) return false;
  }

  if (edited != list.text &&
      !WriteAtomically(list.target, edited, list.mode, "list of default programs", error)) {
    return false;
  }

  // A type given back is no longer one the entry offers to handle, so the desktop does not pick
  // the program for it on its own. The entry is rewritten only when it is there.
  if (remove && !add && entry_exists) {
    KeyFilePtr file(g_key_file_new());
    if (g_key_file_load_from_file(
            file.get(), entry_path.c_str(),
            static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
            nullptr)) {
      std::vector<const char*> names;
      for (const std::string& type : types) names.push_back(type.c_str());
      g_key_file_set_string_list(file.get(), kEntryGroup, "MimeType", names.data(), names.size());
      if (!WriteAtomically(entry_path, KeyFileText(file.get()), 0644, "desktop entry", error)) {
        return false;
      }
    }
  }
  return true;
}

std::vector<std::string> DesktopEntryTypes(std::string_view text) {
  std::vector<std::string> types;
  if (text.size() > kMaxDesktopEntrySize) return types;
  KeyFilePtr file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 nullptr)) {
    return types;
  }
  // A value that ends with the escape character is no list. GLib says so, but when an escape
  // it does not know comes first, it sets its error twice and warns; such a value is refused
  // here before.
  if (gchar* value = g_key_file_get_value(file.get(), kEntryGroup, "MimeType", nullptr)) {
    const std::size_t length = std::strlen(value);
    std::size_t escapes = 0;
    while (escapes < length && value[length - 1 - escapes] == '\\') ++escapes;
    g_free(value);
    if (escapes % 2 == 1) return types;
  }
  gsize count = 0;
  gchar** list = g_key_file_get_string_list(file.get(), kEntryGroup, "MimeType", &count, nullptr);
  // No content type holds blanks. Blanks around an item are dropped, as the desktop drops
  // those before the first item: an item kept with them would read back as another type once
  // the entry is written again.
  for (gsize i = 0; list && i < count; ++i) {
    if (g_strstrip(list[i])[0]) types.emplace_back(list[i]);
  }
  g_strfreev(list);
  return types;
}

bool RegisterDefaultBrowser(std::uint32_t wanted, std::uint32_t changed, std::string* error) {
  bool written = true;
  std::string switch_error;
  if (changed & kDefaultBrowserAsk) {
    if (!WriteProfileInt(kAskDefaultBrowserSection, kAskDefaultBrowserEntry,
                         (wanted & kDefaultBrowserAsk) ? 1 : 0)) {
      written = false;
      switch_error = "The choice whether to ask at start-up could not be saved.";
    }
  }
  if (changed & kDefaultBrowserClasses) {
    if (!WriteShellAssociations(GetModulePath(), wanted, changed, error)) return false;
  }
  if (!written) SetError(error, switch_error);
  return written;
}

bool MakeDefaultBrowser(std::string* error) {
  return RegisterDefaultBrowser(kDefaultBrowserAllClasses, kDefaultBrowserClasses, error);
}

bool UndoDefaultBrowser(std::string* error) {
  return RegisterDefaultBrowser(0, kDefaultBrowserClasses, error);
}
