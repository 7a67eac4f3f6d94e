#pragma once

// The user's Favorites folder read into a tree of folders and Internet shortcuts (".url" files).
// Each shortcut found gets a command id from 39251 upward, in the order the scan meets it; the
// tree fills the Favorites menus and the side bar's Favorites tree, and answers two questions by
// command id: the shortcut's address and its icon. The folder is read when the program starts
// and again after the program adds a Favorite; other changes show at the next start.
//
// The folder is outside input: it may hold thousands of files, files that cannot be read, links
// that lead back to a folder above, names that are not UTF-8 and shortcut files of any size. The
// scan follows no symbolic link to a folder, goes at most kMaxDepth folders deep, reads at most
// kMaxEntries entries in all and reads at most a megabyte of any shortcut file.

#include <gdkmm/pixbuf.h>
#include <gtkmm/treemodelcolumn.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Menu;
class MenuItem;
class TreeStore;
}  // namespace Gtk

class CQV_FavoriteItem {
 public:
  // The root: no name, no address, id 0, no icon.
  CQV_FavoriteItem() = default;
  CQV_FavoriteItem(std::string name, int icon, std::string address, unsigned id, bool link);
  virtual ~CQV_FavoriteItem() = default;
  CQV_FavoriteItem(const CQV_FavoriteItem&) = delete;
  CQV_FavoriteItem& operator=(const CQV_FavoriteItem&) = delete;

  // The folder's name, or the shortcut file's name without ".url" (made valid UTF-8 for
  // showing; the file name on disk may be in any encoding).
  std::string name;
  // The shortcut's address; empty for folders and for a shortcut without a readable one.
  std::string address;
  // 39251 or above for a shortcut within the id range, else 0.
  unsigned id = 0;
  // The index of the item's picture in the model's image list; -1 for the root.
  int icon = -1;
  // A shortcut. Shortcuts beyond the id range stay in the tree (the side bar opens them by the
  // node) but have no id and so no menu item.
  bool link = false;
  std::vector<std::unique_ptr<CQV_FavoriteItem>> children;
};

class CQV_FavoritesFolder {
 public:
  static constexpr unsigned kFirstCommand = 39251;
  static constexpr unsigned kLastCommand = 41299;
  static constexpr int kMaxDepth = 16;
  static constexpr std::size_t kMaxEntries = 20000;
  // The most characters of a name shown in a menu; longer names end in an ellipsis.
  static constexpr long kMaxMenuChars = 64;
  // Image list indexes.
  static constexpr int kFolderIcon = 0;

  CQV_FavoritesFolder();
  virtual ~CQV_FavoritesFolder();
  CQV_FavoritesFolder(const CQV_FavoritesFolder&) = delete;
  CQV_FavoritesFolder& operator=(const CQV_FavoritesFolder&) = delete;

  // Reads the user's Favorites folder (FavoritesFolderInUse). False when it is missing or not a
  // folder; the tree is then empty.
  bool Load();
  // Reads `folder` instead of the user's. Reading again starts the tree and the ids afresh.
  bool LoadFrom(const std::string& folder);

  const CQV_FavoriteItem& Root() const { return root_; }
  // The number of shortcuts found (with and without an id).
  std::size_t LinkCount() const { return links_; }
  // The folder that was read (empty before a successful load).
  const std::string& Folder() const { return folder_; }

  // The address of the shortcut with command id `id`; empty for 0 and for an id no shortcut
  // has.
  std::string GetUrlByCommand(unsigned id) const;
  // The node of command `id`, or null (never a folder: folders have no id).
  const CQV_FavoriteItem* FindByCommand(unsigned id) const;
  // The icon index of command `id`, -1 when no shortcut has it.
  int GetFavoriteIconByCommand(unsigned id) const;
  // The picture of an icon index (16 x 16), or null for an index the list does not hold.
  Glib::RefPtr<Gdk::Pixbuf> GetImage(int index) const;
  int IconSize() const { return 16; }

  // Fills `menu` with the items of `folder` (the root when null): a shortcut with an id becomes
  // an item that runs its id, with its picture and, as tooltip, its address; a folder becomes
  // a submenu whose items are made when it first opens. Names are shown as plain text, cut to
  // kMaxMenuChars characters.
  void FillMenu(Gtk::Menu& menu, const CQV_FavoriteItem* folder = nullptr) const;

  // Empties `store` and fills it with the whole tree. The store's columns are
  // TheFavoritesTreeColumns().
  void FillTree(const Glib::RefPtr<Gtk::TreeStore>& store) const;

  // The label a name gets in a menu or a tree: valid UTF-8, no line breaks, at most `limit`
  // characters (the last one an ellipsis when it was cut).
  static std::string DisplayName(const std::string& name, long limit);

 private:
  void ScanFolder(const std::string& path, CQV_FavoriteItem& into, int depth,
                  std::vector<std::pair<unsigned long, unsigned long>>& visited);
  int IconForAddress(const std::string& address);

  CQV_FavoriteItem root_;
  std::string folder_;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> images_;
  // The icon index of a shortcut address's extension (compared exactly): every shortcut whose
  // address ends in the same extension shows the same picture, that of its kind.
  std::map<std::string, int> extension_icons_;
  // The image index of the Internet shortcut picture, -1 until a shortcut needs it.
  int shortcut_icon_ = -1;
  std::map<unsigned, const CQV_FavoriteItem*> by_command_;
  unsigned next_command_ = kFirstCommand;
  std::size_t entries_ = 0;
  std::size_t links_ = 0;
};

// The columns of the side bar's Favorites tree. A row carries its shortcut's address itself, so
// that choosing it needs no pointer into the model.
class FavoritesTreeColumns : public Gtk::TreeModelColumnRecord {
 public:
  FavoritesTreeColumns() {
    add(icon);
    add(name);
    add(address);
    add(link);
  }
  Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> icon;
  Gtk::TreeModelColumn<Glib::ustring> name;
  Gtk::TreeModelColumn<std::string> address;
  Gtk::TreeModelColumn<bool> link;
};
const FavoritesTreeColumns& TheFavoritesTreeColumns();

// The program's Favorites model while it exists (its owner sets it), else null. The Cabinet
// controller and the popup views reach the shortcuts' addresses through it.
CQV_FavoritesFolder* TheFavoritesFolder();
void SetTheFavoritesFolder(CQV_FavoritesFolder* folder);
// The address of Favorites command `id`, empty without a model or for an unknown id.
std::string GetFavoriteUrlByCommand(unsigned id);
