#include "browser/favorites_folder.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/treestore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/commands.h"
#include "platform/favorites.h"
#include "platform/file_io.h"
#include "platform/icons.h"

namespace {

CQV_FavoritesFolder* the_folder = nullptr;

// The key under which a folder's submenu remembers that its items are made.
constexpr char kFilledKey[] = "brenvo-favorites-filled";

bool EndsWithUrlExtension(const std::string& name) {
  return name.size() >= 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".url") == 0;
}

// The extension of an address taken as a path: the text from the last '.' after the last '\'
// or '/', empty when there is none. Only the path of a web address counts: its query and
// fragment are left out, and an address that names a host alone ("http://example.com") has
// no extension, since the host's last label is not a kind of file.
std::string AddressExtension(const std::string& address) {
  std::string path = address.substr(0, address.find_first_of("?#"));
  if (const std::size_t scheme = path.find("://"); scheme != std::string::npos) {
    const std::size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

CQV_FavoriteItem::CQV_FavoriteItem(std::string name_, int icon_, std::string address_, unsigned id_,
                                   bool link_)
    : name(std::move(name_)), address(std::move(address_)), id(id_), icon(icon_), link(link_) {}

CQV_FavoritesFolder::CQV_FavoritesFolder() = default;

CQV_FavoritesFolder::~CQV_FavoritesFolder() {
  if (the_folder == this) the_folder = nullptr;
}

bool CQV_FavoritesFolder::Load() { return LoadFrom(FavoritesFolderInUse()); }

bool CQV_FavoritesFolder::LoadFrom(const std::string& folder) {
  root_.children.clear();
  by_command_.clear();
  extension_icons_.clear();
  images_.clear();
  shortcut_icon_ = -1;
  next_command_ = kFirstCommand;
  entries_ = 0;
  links_ = 0;
  folder_.clear();
  struct stat st;
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  folder_ = folder;
  // Image 0 is every folder's picture: the one the desktop shows for the Favorites folder.
  Glib::RefPtr<Gdk::Pixbuf> folder_icon = GetShellFileIcon(folder, false, ShellIconLookup::kItemFirst);
  images_.push_back(folder_icon ? folder_icon : LoadNamedIcon("folder", IconSize()));
  std::vector<std::pair<unsigned long, unsigned long>> visited;
  ScanFolder(folder, root_, 0, visited);
  return true;
}

void CQV_FavoritesFolder::ScanFolder(
    const std::string& path, CQV_FavoriteItem& into, int depth,
    std::vector<std::pair<unsigned long, unsigned long>>& visited) {
  if (depth > kMaxDepth || entries_ >= kMaxEntries) return;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat self;
  if (fstat(fd, &self) != 0) {
    close(fd);
    return;
  }
  // A folder met twice (a bind mount that shows a folder above inside itself) is read once.
  const std::pair<unsigned long, unsigned long> identity{self.st_dev, self.st_ino};
  if (std::find(visited.begin(), visited.end(), identity) != visited.end()) {
    close(fd);
    return;
  }
  visited.push_back(identity);
  // Names in the order a listing sorted without regard to case gives them, so that the order
  // and the ids do not depend on how the file system happens to store the folder. Every entry
  // counts towards the bound, whatever it turns out to be.
  std::vector<FolderEntry> listed;
  bool more = false;
  if (!ListOpenFolder(fd, listed, kMaxEntries - entries_, &more)) {
    close(fd);
    return;
  }
  entries_ += listed.size() + (more ? 1 : 0);
  for (const FolderEntry& entry : listed) {
    // A link to a file is read as the file; a link to a folder is not followed, so that a link
    // back up the tree cannot make the scan go round. Only shortcut files are listed.
    const bool folder = entry.is_folder && !entry.is_link;
    if (!folder && !(entry.is_file && EndsWithUrlExtension(entry.name))) continue;
    gchar* valid = g_utf8_make_valid(entry.name.c_str(), static_cast<gssize>(entry.name.size()));
    std::string name = valid;
    g_free(valid);
    if (!folder) name.resize(name.size() - 4);
    const std::string child_path = path + "/" + entry.name;
    if (folder) {
      auto node = std::make_unique<CQV_FavoriteItem>(name, kFolderIcon, std::string(), 0, false);
      ScanFolder(child_path, *node, depth + 1, visited);
      // Folders stay together: each goes right after the last folder found before it, so they
      // keep the place where the first one was met.
      auto& children = into.children;
      auto after = std::find_if(children.rbegin(), children.rend(),
                                [](const auto& child) { return !child->link; });
      children.insert(after == children.rend() ? children.end() : after.base(), std::move(node));
      continue;
    }
    // The file is read by its folder, which spares a look-up of the whole path for each of
    // thousands of files, and is never waited for (a pipe gives nothing).
    std::string address = ReadInternetShortcutUrlAt(fd, entry.name);
    const int icon = IconForAddress(address);
    unsigned id = 0;
    if (next_command_ <= kLastCommand) id = next_command_++;
    ++links_;
    auto node = std::make_unique<CQV_FavoriteItem>(name, icon, std::move(address), id, true);
    if (id) by_command_[id] = node.get();
    into.children.push_back(std::move(node));
  }
  close(fd);
}

int CQV_FavoritesFolder::IconForAddress(const std::string& address) {
  const std::string extension = AddressExtension(address);
  if (auto known = extension_icons_.find(extension); known != extension_icons_.end()) {
    return known->second;
  }
  // A shortcut shows the picture of what its address names, a file of the address's kind
  // ("report.pdf" a document's); an address of no known kind the picture of Internet shortcuts,
  // which is made once and shared.
  int index = -1;
  if (Glib::RefPtr<Gdk::Pixbuf> kind =
          extension.empty() ? Glib::RefPtr<Gdk::Pixbuf>() : GetShellFileIcon("x" + extension, false)) {
    images_.push_back(kind);
    index = static_cast<int>(images_.size()) - 1;
  } else {
    if (shortcut_icon_ < 0) {
      images_.push_back(GetShortcutIcon(false));
      shortcut_icon_ = static_cast<int>(images_.size()) - 1;
    }
    index = shortcut_icon_;
  }
  extension_icons_[extension] = index;
  return index;
}

const CQV_FavoriteItem* CQV_FavoritesFolder::FindByCommand(unsigned id) const {
  if (id == 0) return nullptr;
  auto found = by_command_.find(id);
  return found == by_command_.end() ? nullptr : found->second;
}

std::string CQV_FavoritesFolder::GetUrlByCommand(unsigned id) const {
  const CQV_FavoriteItem* item = FindByCommand(id);
  return item ? item->address : std::string();
}

int CQV_FavoritesFolder::GetFavoriteIconByCommand(unsigned id) const {
  const CQV_FavoriteItem* item = FindByCommand(id);
  return item ? item->icon : -1;
}

Glib::RefPtr<Gdk::Pixbuf> CQV_FavoritesFolder::GetImage(int index) const {
  if (index < 0 || index >= static_cast<int>(images_.size())) return {};
  return images_[index];
}

std::string CQV_FavoritesFolder::DisplayName(const std::string& name, long limit) {
  gchar* valid = g_utf8_make_valid(name.c_str(), static_cast<gssize>(name.size()));
  std::string text = valid;
  g_free(valid);
  // One line: line breaks and other control characters become blanks.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  const long length = g_utf8_strlen(text.c_str(), -1);
  if (limit > 0 && length > limit) {
    gchar* cut = g_utf8_substring(text.c_str(), 0, limit - 1);
    text = std::string(cut) + "\u2026";
    g_free(cut);
  }
  return text;
}

namespace {

Gtk::MenuItem* PictureItem(const Glib::RefPtr<Gdk::Pixbuf>& picture, const std::string& text) {
  auto* item = Gtk::manage(new Gtk::MenuItem());
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* image = Gtk::manage(new Gtk::Image());
  if (picture) image->set(picture);
  image->set_size_request(16, 16);
  // Plain text: a name is never read as markup or as a mnemonic.
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_use_markup(false);
  label->set_use_underline(false);
  label->set_xalign(0);
  box->pack_start(*image, Gtk::PACK_SHRINK);
  box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  item->add(*box);
  item->show_all();
  return item;
}

// The node at `path` (child indexes from the root), or null when the tree has no such node.
const CQV_FavoriteItem* NodeAt(const CQV_FavoriteItem& root, const std::vector<int>& path) {
  const CQV_FavoriteItem* node = &root;
  for (int index : path) {
    if (index < 0 || index >= static_cast<int>(node->children.size())) return nullptr;
    node = node->children[index].get();
  }
  return node;
}

bool PathOf(const CQV_FavoriteItem& root, const CQV_FavoriteItem* wanted, std::vector<int>& path) {
  if (&root == wanted) return true;
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    path.push_back(static_cast<int>(i));
    if (PathOf(*root.children[i], wanted, path)) return true;
    path.pop_back();
  }
  return false;
}

}  // namespace

void CQV_FavoritesFolder::FillMenu(Gtk::Menu& menu, const CQV_FavoriteItem* folder) const {
  const CQV_FavoriteItem& from = folder ? *folder : root_;
  for (std::size_t i = 0; i < from.children.size(); ++i) {
    const CQV_FavoriteItem& child = *from.children[i];
    if (child.link) {
      if (child.id == 0) continue;
      Gtk::MenuItem* item =
          PictureItem(GetImage(child.icon), DisplayName(child.name, kMaxMenuChars));
      if (!child.address.empty()) {
        item->set_tooltip_text(DisplayName(child.address, 1024));
      }
      BindCommand(*item, child.id);
      menu.append(*item);
      continue;
    }
    Gtk::MenuItem* item = PictureItem(GetImage(child.icon), DisplayName(child.name, kMaxMenuChars));
    auto* submenu = Gtk::manage(new Gtk::Menu());
    item->set_submenu(*submenu);
    menu.append(*item);
    // A folder's items are made when it first opens, so that a large tree costs nothing until
    // the user looks into it. The submenu finds its folder again by its place in the tree, and
    // only while this model is the program's.
    std::vector<int> path;
    PathOf(root_, &child, path);
    submenu->signal_show().connect(
        [submenu, path, self = this] {
          if (submenu->get_data(kFilledKey) || TheFavoritesFolder() != self) return;
          submenu->set_data(kFilledKey, GINT_TO_POINTER(1));
          if (const CQV_FavoriteItem* node = NodeAt(self->root_, path)) {
            self->FillMenu(*submenu, node);
          }
        },
        false);
  }
}

const FavoritesTreeColumns& TheFavoritesTreeColumns() {
  static const FavoritesTreeColumns columns;
  return columns;
}

void CQV_FavoritesFolder::FillTree(const Glib::RefPtr<Gtk::TreeStore>& store) const {
  if (!store) return;
  store->clear();
  const FavoritesTreeColumns& columns = TheFavoritesTreeColumns();
  std::function<void(const CQV_FavoriteItem&, const Gtk::TreeNodeChildren*)> add =
      [&](const CQV_FavoriteItem& node, const Gtk::TreeNodeChildren* under) {
        for (const auto& child : node.children) {
          Gtk::TreeModel::iterator row = under ? store->append(*under) : store->append();
          (*row)[columns.icon] = GetImage(child->icon);
          (*row)[columns.name] = DisplayName(child->name, 256);
          (*row)[columns.address] = child->address;
          (*row)[columns.link] = child->link;
          if (!child->link) add(*child, &row->children());
        }
      };
  add(root_, nullptr);
}

CQV_FavoritesFolder* TheFavoritesFolder() { return the_folder; }

void SetTheFavoritesFolder(CQV_FavoritesFolder* folder) { the_folder = folder; }

std::string GetFavoriteUrlByCommand(unsigned id) {
  return the_folder ? the_folder->GetUrlByCommand(id) : std::string();
}
