/*
 * Builds, splits, joins and checks item-id lists, and maps them to and from file-system paths.
 * Lists are raw byte blocks from g_try_malloc0, walked through their 16-bit item counts; BuildList
 * makes new lists from path components, and ItemIdListFromBytes is the checked way in for outside
 * bytes. Display names and attributes take one path: BindParentFolder splits off the last item and
 * names a ShellFolder for the parent from the parent's full path. ShellFolder then answers for
 * that single item through lstat or its path text. Special folders resolve to paths first, then to
 * lists through PathToItemIdList.
 */
#include "platform/shell_namespace.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/text_helpers.h"

namespace {

const std::uint8_t* Bytes(const ItemIdList* list) {
  return reinterpret_cast<const std::uint8_t*>(list);
}
std::uint8_t* Bytes(ItemIdList* list) { return reinterpret_cast<std::uint8_t*>(list); }

// Item counts are little-endian: bytes 05 00 read as 5.
std::size_t ReadCount(const std::uint8_t* p) {
  return static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8);
}

void WriteCount(std::uint8_t* p, std::size_t count) {
  p[0] = static_cast<std::uint8_t>(count & 0xFF);
  p[1] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
}

// The largest component an item can hold: its count is 16 bits and includes itself.
constexpr std::size_t kMaxComponent = 0xFFFF - 2;

// The components of a list that these functions made (its terminator is trusted).
std::vector<std::string_view> Components(const ItemIdList* list) {
  // Each view points into `list`, so the views are valid only while the list lives.
  std::vector<std::string_view> parts;
  if (!list) return parts;
  const std::uint8_t* p = Bytes(list);
  for (std::size_t count = ReadCount(p); count != 0; count = ReadCount(p)) {
    parts.emplace_back(reinterpret_cast<const char*>(p + 2), count - 2);
    p += count;
  }
  return parts;
}

bool ValidComponent(std::string_view part) {
  return !part.empty() && part.size() <= kMaxComponent && part != "." && part != ".." &&
         part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos;
}

template <typename Parts>
ItemIdList* BuildList(const Parts& parts) {
  // The 2 is the terminator. No parts gives a 2-byte desktop list.
  std::size_t size = 2;
  for (const auto& part : parts) {
    // Checking every part before allocating means a bad part returns null with nothing to free.
    if (!ValidComponent(part)) return nullptr;
    size += part.size() + 2;
  }
  ItemIdList* list = AllocItemIdList(size);
  if (!list) return nullptr;
  std::uint8_t* p = Bytes(list);
  for (const auto& part : parts) {
    WriteCount(p, part.size() + 2);
    std::memcpy(p + 2, part.data(), part.size());
    p += part.size() + 2;
  }
  // AllocItemIdList zero-fills, so the last two bytes stay zero as the terminator.
  return list;  // the terminator is already zero
}

// A copy of `length` bytes of a list followed by a new terminator.
ItemIdList* CopyWithTerminator(const std::uint8_t* bytes, std::size_t length) {
  // A length of 0 gives the 2-byte empty list.
  ItemIdList* list = AllocItemIdList(length + 2);
  if (list && length) std::memcpy(Bytes(list), bytes, length);
  return list;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // Adds the slash only when missing, so "/" joined with "etc" is "/etc", not "//etc".
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

std::string EnsureFolder(const std::string& path) {
  // An empty result means the folder could not be made; callers read empty as failure.
  return CreateDirectoryPath(path.c_str()) ? path : std::string();
}

}  // namespace

bool ShellFolder::GetDisplayNameOf(const ItemIdList* item, unsigned flags,
                                   std::string& name) const {
  std::vector<std::string_view> parts = Components(item);
  // Only direct children are named here; deeper lists go through BindParentFolder.
  if (parts.size() > 1) return false;
  if (parts.empty()) {
    // The folder itself.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
      name = path_;
    } else {
      // PathNamePart of "/" would have no name, so the root is named "/" directly.
      name = path_ == "/" ? "/" : PathNamePart(path_);
    }
    return true;
  }
  if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
    name = JoinPath(path_, parts[0]);
  } else {
    name = std::string(parts[0]);
  }
  return true;
}

unsigned ShellFolder::GetAttributesOf(const ItemIdList* item, unsigned mask) const {
  std::vector<std::string_view> parts = Components(item);
  if (parts.size() > 1) return 0;
  std::string path = parts.empty() ? path_ : JoinPath(path_, parts[0]);
  struct stat st;
  // lstat does not follow links, so a link to a folder reports SFGAO_LINK without SFGAO_FOLDER.
  if (lstat(path.c_str(), &st) != 0) return 0;
  unsigned attributes = SFGAO_FILESYSTEM;
  if (S_ISDIR(st.st_mode)) attributes |= SFGAO_FOLDER;
  if (S_ISLNK(st.st_mode)) attributes |= SFGAO_LINK;
  return attributes & mask;
}

std::shared_ptr<ShellFolder> ShellDesktopFolder() {
  // One shared desktop instance, made on the first call.
  static const auto desktop = std::make_shared<ShellFolder>("/");
  return desktop;
}

std::size_t GetItemIdListSize(const ItemIdList* list) {
  if (!list) return 0;
  const std::uint8_t* start = Bytes(list);
  const std::uint8_t* p = start;
  // Example: items "etc" (count 5) and "hosts" (count 7) stop at the terminator 12 bytes in, so
  // the size is 14.
  for (std::size_t count = ReadCount(p); count != 0; count = ReadCount(p)) p += count;
  return static_cast<std::size_t>(p - start) + 2;
}

ItemIdList* AllocItemIdList(std::size_t size) {
  if (size == 0) return nullptr;
  return static_cast<ItemIdList*>(g_try_malloc0(size));
}

void FreeItemIdList(ItemIdList* list) { g_free(list); }

ItemIdList* CopyItemIdList(const ItemIdList* list) {
  if (!list) return nullptr;
  std::size_t size = GetItemIdListSize(list);
  ItemIdList* copy = AllocItemIdList(size);
  if (copy) std::memcpy(copy, list, size);
  return copy;
}

bool IsEqualItemIdList(const ItemIdList* first, const ItemIdList* second) {
  if (!first || !second) return first == second;
  std::size_t size = GetItemIdListSize(first);
  return size == GetItemIdListSize(second) && std::memcmp(first, second, size) == 0;
}

ItemIdList* ConcatItemIdLists(const ItemIdList* first, const ItemIdList* second) {
  // Drops first's terminator so second's items follow at once. With "etc" (size 7) and "hosts"
  // (size 9), 5 + 9 gives 14 bytes.
  std::size_t first_items = first ? GetItemIdListSize(first) - 2 : 0;
  std::size_t second_size = second ? GetItemIdListSize(second) : 2;
  ItemIdList* list = AllocItemIdList(first_items + second_size);
  if (!list) return nullptr;
  if (first_items) std::memcpy(list, first, first_items);
  // A null `second` copies nothing; the zero-filled block already ends in a terminator.
  if (second) std::memcpy(Bytes(list) + first_items, second, second_size);
  return list;
}

bool SplitItemIdList(const ItemIdList* list, ItemIdList** parent, ItemIdList** last) {
  if (parent) *parent = nullptr;
  if (last) *last = nullptr;
  // Outputs are nulled before this check, so callers see null whenever false is returned.
  if (!parent && !last) return false;
  static const std::uint8_t kEmpty[2] = {0, 0};
  // A null list is walked as the empty list.
  const std::uint8_t* start = list ? Bytes(list) : kEmpty;
  // Find where the last item begins.
  const std::uint8_t* final_item = nullptr;
  std::size_t items = 0;
  const std::uint8_t* p = start;
  for (std::size_t count = ReadCount(p); count != 0; count = ReadCount(p)) {
    final_item = p;
    ++items;
    p += count;
  }
  ItemIdList* parent_list = nullptr;
  ItemIdList* last_list = nullptr;
  // With one item or none, the parent stays null; BindParentFolder reads that as the desktop.
  if (parent && items > 1) {
    // For /etc/hosts, final_item sits 5 bytes in, so the parent is "etc" plus a new terminator.
    parent_list = CopyWithTerminator(start, static_cast<std::size_t>(final_item - start));
    if (!parent_list) return false;
  }
  if (last) {
    last_list = items ? CopyWithTerminator(final_item, ReadCount(final_item))
                      : CopyWithTerminator(nullptr, 0);
    if (!last_list) {
      // Frees the parent already made, so a failure leaks nothing and returns nothing.
      FreeItemIdList(parent_list);
      return false;
    }
  }
  if (parent) *parent = parent_list;
  if (last) *last = last_list;
  return true;
}

bool BindParentFolder(const ItemIdList* list, std::shared_ptr<ShellFolder>* folder,
                      ItemIdList** last) {
  if (folder) folder->reset();
  if (last) *last = nullptr;
  if (!list || !folder || !last) return false;
  ItemIdList* parent = nullptr;
  ItemIdList* item = nullptr;
  if (!SplitItemIdList(list, &parent, &item)) return false;
  if (!parent) {
    *folder = ShellDesktopFolder();
  } else {
    std::string path;
    // Naming the parent binds its own parent in turn, so the calls go one level deep for each
    // component of the path.
    bool named = GetItemIdListDisplayName(parent, SHGDN_FORPARSING, path);
    FreeItemIdList(parent);
    if (!named) {
      // The split item is freed here, since *last is only set on success.
      FreeItemIdList(item);
      return false;
    }
    *folder = std::make_shared<ShellFolder>(std::move(path));
  }
  *last = item;
  return true;
}

ItemIdList* PathToItemIdList(const char* path) {
  if (!path) return nullptr;
  std::string local = IsFileUri(path) ? LocalPathOfFileUri(path) : std::string(path);
  if (local.empty() || local[0] != '/') {
    errno = EINVAL;
    return nullptr;
  }
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // Uses `<=` so the text after the last slash is taken too. A trailing slash only adds an empty
  // part, which is dropped.
  while (pos <= local.size()) {
    std::size_t slash = local.find('/', pos);
    if (slash == std::string::npos) slash = local.size();
    std::string part = local.substr(pos, slash - pos);
    if (part == "..") {
      // ".." at the root is dropped. It removes the part before it as text, without resolving
      // links: "/usr/./lib/../bin/" becomes usr, bin.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    pos = slash + 1;
  }
  std::string normal = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) normal += (i ? "/" : "") + parts[i];
  struct stat st;
  // Checks that the item exists on the normalised path, without following a final link.
  if (lstat(normal.c_str(), &st) != 0) return nullptr;
  return BuildList(parts);
}

unsigned GetItemIdListAttributes(const ItemIdList* list, unsigned mask) {
  std::shared_ptr<ShellFolder> folder;
  ItemIdList* last = nullptr;
  if (!BindParentFolder(list, &folder, &last)) return 0;
  unsigned attributes = folder->GetAttributesOf(last, mask);
  FreeItemIdList(last);
  return attributes;
}

unsigned GetPathAttributes(const ItemIdList* list) {
  return GetItemIdListAttributes(list, 0xFFFFFFFFu);
}

bool StrRetToText(const ShellFolder* folder, const ItemIdList* item, unsigned flags,
                  std::string& text) {
  std::shared_ptr<ShellFolder> desktop;
  // The local shared_ptr keeps the desktop folder alive while `folder` points at it.
  if (!folder) {
    desktop = ShellDesktopFolder();
    folder = desktop.get();
  }
  std::string name;
  if (!folder->GetDisplayNameOf(item, flags, name)) return false;
  text = std::move(name);
  return true;
}

bool GetItemIdListDisplayName(const ItemIdList* list, unsigned flags, std::string& text) {
  text.clear();
  std::shared_ptr<ShellFolder> folder;
  ItemIdList* last = nullptr;
  if (!BindParentFolder(list, &folder, &last)) return false;
  bool ok = StrRetToText(folder.get(), last, flags, text);
  FreeItemIdList(last);
  return ok;
}

std::string GetItemIdListDisplayNameString(const ItemIdList* list, unsigned flags) {
  std::string text;
  // Clears again, since a failure can come after the name was partly set.
  if (!GetItemIdListDisplayName(list, flags, text)) text.clear();
  return text;
}

std::string ExpandShortPath(const char* path) { return path ? path : ""; }

std::string GetSpecialFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_FAVORITES: {
      // The user's choice in the settings, else the program's own folder (made when missing).
      std::string folder = DefaultFavoritesFolder();
      // Starts from the default, so `folder` holds it whenever the setting gives nothing.
      GetFavoritesFolder(folder);
      return folder;
    }
    case CSIDL_APPDATA:
      return EnsureFolder(UserFolder(UserFolderKind::kConfig));
    case CSIDL_INTERNET_CACHE:
      return EnsureFolder(JoinPath(UserFolder(UserFolderKind::kCache), "brenvo"));
    default:
      // The history lives in the history store, not in a folder.
      errno = ENOENT;
      return {};
  }
}

ItemIdList* SHGetSpecialFolderLocation(int csidl) {
  std::string path = GetSpecialFolderPath(csidl);
  return path.empty() ? nullptr : PathToItemIdList(path.c_str());
}

ItemIdList* ItemIdListFromBytes(const void* data, std::size_t size) {
  if (!data) return nullptr;
  const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t pos = 0;
  for (;;) {
    // pos never passes size, so the unsigned subtraction cannot wrap. Fewer than 2 bytes left
    // means no terminator.
    if (size - pos < 2) return nullptr;  // pos <= size holds throughout
    std::size_t count = ReadCount(bytes + pos);
    if (count == 0) break;
    // A count below 3 would give an empty part, or would not advance at all for 0x0001. A count
    // past the end runs outside the bytes.
    if (count < 3 || count > size - pos) return nullptr;
    std::string_view part(reinterpret_cast<const char*>(bytes + pos + 2), count - 2);
    if (!ValidComponent(part)) return nullptr;
    pos += count;
  }
  // Copies up to and including the terminator. For 05 00 'e' 't' 'c' 00 00 that is pos 5 plus 2,
  // so 7 bytes.
  ItemIdList* list = AllocItemIdList(pos + 2);
  if (list) std::memcpy(list, bytes, pos + 2);
  return list;
}

std::span<const std::uint8_t> ItemIdListBytes(const ItemIdList* list) {
  if (!list) return {};
  // The span points into the list, so it is valid only while the list is not freed.
  return {Bytes(list), GetItemIdListSize(list)};
}
