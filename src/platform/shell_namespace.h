#pragma once

// Item-id lists: the compact form in which the program names file-system items, kept in the
// shell's byte layout so that stored and exchanged lists stay compatible.
//
// A list is a sequence of items, each beginning with a 16-bit little-endian byte count that
// includes the count itself, ended by a 16-bit zero. Its size is the sum of the item counts
// plus 2 for the terminator. Each item holds one component of an absolute path as its bytes
// (UTF-8 text by the program's convention), with no '/' or NUL and never "." or "..". The empty
// list (only the terminator) is the desktop, the root folder "/".
//
// Every list returned here is a new block that belongs to the caller, who frees it with
// FreeItemIdList. A list handed in is only read. Lists must be made by these functions; bytes
// from outside the program (drops, stored state) become a list only through
// ItemIdListFromBytes, which checks them. User-interface thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct ItemIdList;  // opaque: a pointer to the first byte of a list

// Display-name flags.
constexpr unsigned SHGDN_NORMAL = 0x0000;
constexpr unsigned SHGDN_INFOLDER = 0x0001;
constexpr unsigned SHGDN_FORPARSING = 0x8000;

// Attribute bits.
constexpr unsigned SFGAO_LINK = 0x00010000;
constexpr unsigned SFGAO_FOLDER = 0x20000000;
constexpr unsigned SFGAO_FILESYSTEM = 0x40000000;

// Special folders.
constexpr int CSIDL_FAVORITES = 0x0006;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_INTERNET_CACHE = 0x0020;
constexpr int CSIDL_HISTORY = 0x0022;

// A folder of the file system, answering for the items directly inside it.
class ShellFolder {
 public:
  explicit ShellFolder(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // The display name of a single-item list naming a child of this folder (the empty list names
  // the folder itself). With SHGDN_FORPARSING and without SHGDN_INFOLDER the name is the full
  // path; otherwise it is the item's own name ("/" for the root). False for an item that holds
  // more than one component.
  bool GetDisplayNameOf(const ItemIdList* item, unsigned flags, std::string& name) const;

  // The attributes (SFGAO_*) of a child named by a single-item list, limited to `mask`, as the
  // file system reports it without following a symbolic link; 0 when it does not exist.
  unsigned GetAttributesOf(const ItemIdList* item, unsigned mask) const;

 private:
  std::string path_;
};

// The desktop folder, the root of every absolute list.
std::shared_ptr<ShellFolder> ShellDesktopFolder();

// Size in bytes, terminator included; 0 for a null list.
std::size_t GetItemIdListSize(const ItemIdList* list);
// A zero-filled block of `size` bytes, or null when memory runs out or `size` is 0.
ItemIdList* AllocItemIdList(std::size_t size);
// Frees a list; nothing for a null list.
void FreeItemIdList(ItemIdList* list);
// A copy of the whole list with its terminator; null for a null list or when memory runs out.
ItemIdList* CopyItemIdList(const ItemIdList* list);
// Whether two lists name the same item: the same bytes, letter case counting as it does in
// file names.
// Two null lists are equal; a null list equals no list.
bool IsEqualItemIdList(const ItemIdList* first, const ItemIdList* second);
// A new list holding the items of `first` followed by those of `second` (null counts as empty);
// null when memory runs out.
ItemIdList* ConcatItemIdLists(const ItemIdList* first, const ItemIdList* second);
// Splits off the last item. `parent` receives all items but the last, or stays null when the
// list has one item or none; `last` a single-item list of the final item, or the empty list
// for an empty list. Either may be null. False, with nothing returned, when both are null or
// memory runs out.
bool SplitItemIdList(const ItemIdList* list, ItemIdList** parent, ItemIdList** last);
// The folder that holds the list's last item and that item as a single-item list. For a list
// of one item (or none) the folder is the desktop folder. False on failure, with nothing
// returned.
bool BindParentFolder(const ItemIdList* list, std::shared_ptr<ShellFolder>* folder,
                      ItemIdList** last);

// The absolute list of an existing item, from an absolute path or a file: URI. "." and empty
// components are dropped and ".." takes away the component before it. Null for a null path, a
// relative path, another kind of URI, or an item that does not exist.
ItemIdList* PathToItemIdList(const char* path);

// The attributes of the list's last item as its parent folder reports them; 0 for a null list
// or when binding or the query fails.
unsigned GetItemIdListAttributes(const ItemIdList* list, unsigned mask);
// GetItemIdListAttributes with every bit asked.
unsigned GetPathAttributes(const ItemIdList* list);

// The display name of `item` as `folder` (the desktop folder when null) gives it.
bool StrRetToText(const ShellFolder* folder, const ItemIdList* item, unsigned flags,
                  std::string& text);
// The display name of the list's last item; `text` is emptied first. With SHGDN_FORPARSING it
// is the item's full path.
bool GetItemIdListDisplayName(const ItemIdList* list, unsigned flags, std::string& text);
// The same as a text; empty on failure.
std::string GetItemIdListDisplayNameString(const ItemIdList* list, unsigned flags);

// Paths have no short form here, so the path comes back as given (empty for null).
std::string ExpandShortPath(const char* path);

// The list of a special folder. CSIDL_FAVORITES is the folder the "Favorites" user shell
// folder setting names, else the program's own Favorites folder; CSIDL_APPDATA the user's
// configuration folder; CSIDL_INTERNET_CACHE the program's folder in the user's cache. The
// program's own folders are created when missing; null when the folder does not exist, for
// CSIDL_HISTORY (the history has no folder) and for every other id.
ItemIdList* SHGetSpecialFolderLocation(int csidl);
// The path of a special folder, as above; empty for an unknown id or a folder that cannot be
// made.
std::string GetSpecialFolderPath(int csidl);

// Checks bytes that came from outside the program and, when they hold one well-formed list
// within `size` bytes, returns a new copy of it (bytes after its terminator are ignored).
// Null when a count runs past the bytes, is below 3, the terminator is missing, or an item is
// not a valid path component.
ItemIdList* ItemIdListFromBytes(const void* data, std::size_t size);
// The bytes of a list, terminator included.
std::span<const std::uint8_t> ItemIdListBytes(const ItemIdList* list);

// Owns a list and frees it when it goes.
struct ItemIdListDeleter {
  void operator()(ItemIdList* list) const { FreeItemIdList(list); }
};
using UniqueItemIdList = std::unique_ptr<ItemIdList, ItemIdListDeleter>;
