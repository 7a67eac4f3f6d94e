// The Favorites folder read into its tree: the order of folders and shortcuts, the command ids,
// the pictures, the menus made from it, and folders that hold what a folder should not.
#include "browser/favorites_folder.h"

#include <fcntl.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/treestore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "platform/command_bars.h"
#include "platform/commands.h"
#include "platform/icons.h"
#include "support/pictures.h"
#include "support/test_profile.h"

namespace brenvo_test {
namespace {

class FavoritesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brenvo-favorites-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // Unreadable files and folders become removable again first.
    const std::string command =
        "chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Folder(const std::string& name) const { ASSERT_EQ(mkdir(Path(name).c_str(), 0700), 0); }
  void Shortcut(const std::string& name, const std::string& url) const {
    std::ofstream(Path(name)) << "[InternetShortcut]\r\nURL=" << url << "\r\n";
  }
  static std::vector<std::string> Names(const CQV_FavoriteItem& node) {
    std::vector<std::string> names;
    for (const auto& child : node.children) names.push_back(child->name);
    return names;
  }

  std::string root_;
};

// Two shortcuts and two empty folders in alphabetical order: the folders stay together where
// the first was met, the shortcuts are numbered in the order they are met, and what is not a
// shortcut does not show.
TEST_F(FavoritesFolderTest, FoldersStayTogetherAndShortcutsAreNumberedInOrder) {
  Shortcut("A.url", "http://a.example/one.htm");
  Folder("links");  // the order ignores case
  Folder("Zeta");
  Shortcut("News.url", "http://news.example/two.htm");
  Shortcut("b.URL", "http://b.example/");  // the extension ignores case
  std::ofstream(Path("notes.txt")) << "[InternetShortcut]\nURL=http://text.example/\n";
  Shortcut(".url", "http://nameless.example/");

  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));
  EXPECT_EQ(Names(favorites.Root()),
            (std::vector<std::string>{"", "A", "b", "links", "Zeta", "News"}));
  struct Expected {
    unsigned id;
    const char* url;
  };
  const Expected expected[] = {{39251, "http://nameless.example/"},
                               {39252, "http://a.example/one.htm"},
                               {39253, "http://b.example/"},
                               {39254, "http://news.example/two.htm"}};
  for (const Expected& e : expected) {
    EXPECT_EQ(favorites.GetUrlByCommand(e.id), e.url) << e.id;
  }
  EXPECT_EQ(favorites.GetUrlByCommand(39255), "");
  // Folders carry id 0, which is nobody's command.
  EXPECT_EQ(favorites.GetUrlByCommand(0), "");
  EXPECT_EQ(favorites.FindByCommand(0), nullptr);
  EXPECT_EQ(favorites.LinkCount(), 4u);

  EXPECT_EQ(favorites.GetFavoriteIconByCommand(39299), -1);
}

// Each shortcut shows the picture of its address's kind: addresses that end alike share one,
// a document's differs from a page's, and an address of no kind (a site, a page without an
// extension) shows the Internet shortcut's picture. Folders have theirs.
TEST_F(FavoritesFolderTest, EachShortcutShowsThePictureOfItsAddresssKind) {
  BRENVO_REQUIRE_DISPLAY();
  struct Link {
    const char* file;
    const char* url;
  };
  const Link links[] = {{"a.url", "http://a.example/one.htm"},
                        {"b.url", "http://b.example/report.pdf"},
                        {"c.url", "http://c.example/two.htm?page=1.5"},
                        {"d.url", "http://d.example"},
                        {"e.url", "http://e.example/"},
                        {"f.url", "http://f.example/paper.pdf#part"}};
  for (const Link& link : links) Shortcut(link.file, link.url);
  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));
  auto picture = [&](unsigned id) {
    const int index = favorites.GetFavoriteIconByCommand(id);
    EXPECT_GE(index, 0) << id;
    return favorites.GetImage(index);
  };
  const auto page = picture(39251), document = picture(39252), site = picture(39254);
  ASSERT_TRUE(page && document && site);
  EXPECT_TRUE(SamePixels(page, GetShellFileIcon("x.htm", false)));
  EXPECT_TRUE(SamePixels(document, GetShellFileIcon("x.pdf", false)));
  EXPECT_FALSE(SamePixels(page, document));
  EXPECT_TRUE(SamePixels(site, GetShortcutIcon(false)));
  EXPECT_FALSE(SamePixels(site, document));
  // The query and the fragment are not part of the kind, nor is a host's last label.
  EXPECT_TRUE(SamePixels(picture(39253), page));
  EXPECT_TRUE(SamePixels(picture(39255), site));
  EXPECT_TRUE(SamePixels(picture(39256), document));
  EXPECT_FALSE(SamePixels(favorites.GetImage(CQV_FavoritesFolder::kFolderIcon), page));
  EXPECT_TRUE(favorites.GetImage(CQV_FavoritesFolder::kFolderIcon));
}

TEST_F(FavoritesFolderTest, NestedFoldersKeepTheirShortcutsAndTheNumberingRunsThroughThem) {
  Folder("Dev");
  Folder("Dev/Deeper");
  Shortcut("Dev/Deeper/inner.url", "http://inner.example/");
  Shortcut("Dev/mid.url", "http://mid.example/");
  Shortcut("top.url", "http://top.example/");
  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));
  ASSERT_EQ(Names(favorites.Root()), (std::vector<std::string>{"Dev", "top"}));
  const CQV_FavoriteItem& dev = *favorites.Root().children[0];
  EXPECT_EQ(Names(dev), (std::vector<std::string>{"Deeper", "mid"}));
  EXPECT_EQ(favorites.GetUrlByCommand(39251), "http://inner.example/");
  EXPECT_EQ(favorites.GetUrlByCommand(39252), "http://mid.example/");
  EXPECT_EQ(favorites.GetUrlByCommand(39253), "http://top.example/");
}

TEST_F(FavoritesFolderTest, AFolderThatIsMissingOrAFileGivesNothing) {
  CQV_FavoritesFolder favorites;
  EXPECT_FALSE(favorites.LoadFrom(Path("missing")));
  std::ofstream(Path("file")) << "x";
  EXPECT_FALSE(favorites.LoadFrom(Path("file")));
  EXPECT_TRUE(favorites.Root().children.empty());
  Gtk::Menu menu;
  favorites.FillMenu(menu);
  EXPECT_TRUE(menu.get_children().empty());
}

// Files a folder of downloads and synchronised shortcuts may hold: none stops the reading, and
// each shortcut that can be named is listed.
TEST_F(FavoritesFolderTest, BadFilesAreReadWithinBounds) {
  Shortcut("good.url", "http://good.example/");
  // Not readable by its owner.
  Shortcut("locked.url", "http://locked.example/");
  ASSERT_EQ(chmod(Path("locked.url").c_str(), 0), 0);
  // 100 MB that is never read whole.
  {
    const int fd = open(Path("huge.url").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100L * 1024 * 1024), 0);
    close(fd);
  }
  // A pipe nobody writes to.
  ASSERT_EQ(mkfifo(Path("pipe.url").c_str(), 0600), 0);
  // A name that is not UTF-8.
  Shortcut("caf\xE9.url", "http://cafe.example/");
  // Links that lead back up the tree, and a link to a shortcut.
  Folder("loop");
  ASSERT_EQ(symlink("..", Path("loop/up").c_str()), 0);
  ASSERT_EQ(symlink(root_.c_str(), Path("loop/again").c_str()), 0);
  ASSERT_EQ(symlink("../good.url", Path("loop/alias.url").c_str()), 0);
  // A folder that cannot be listed.
  Folder("closed");
  Shortcut("closed/hidden.url", "http://hidden.example/");
  ASSERT_EQ(chmod(Path("closed").c_str(), 0), 0);

  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));

  std::vector<std::string> names = Names(favorites.Root());
  // The folders stay where the first was met; the pipe is not a file and is left out.
  const std::vector<std::string> expected_names{"caf\xEF\xBF\xBD", "closed", "loop", "good", "huge",
                                                "locked"};
  EXPECT_EQ(names, expected_names);
  const CQV_FavoriteItem& loop = *favorites.Root().children[2];
  EXPECT_EQ(Names(loop), std::vector<std::string>{"alias"}) << "links to folders are not followed";
  for (const auto& child : favorites.Root().children) {
    EXPECT_TRUE(g_utf8_validate(child->name.c_str(), -1, nullptr)) << child->name;
  }
  auto address_of = [&](const std::string& name) {
    for (const auto& child : favorites.Root().children)
      if (child->name == name) return child->address;
    return std::string("(missing)");
  };
  EXPECT_EQ(address_of("good"), "http://good.example/");
  EXPECT_EQ(address_of("caf\xEF\xBF\xBD"), "http://cafe.example/");
  EXPECT_EQ(address_of("huge"), "");
  if (geteuid() != 0) {
    EXPECT_EQ(address_of("locked"), "");
  }
  EXPECT_EQ(loop.children[0]->address, "http://good.example/");
}

// More shortcuts than there are Favorites ids: the later ones stay in the tree without an id,
// so that no shortcut runs a command of another range, and they have no menu item.
TEST_F(FavoritesFolderTest, ShortcutsBeyondTheIdRangeGetNoId) {
  const unsigned count =
      CQV_FavoritesFolder::kLastCommand - CQV_FavoritesFolder::kFirstCommand + 11;
  for (unsigned i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "s%05u.url", i);
    Shortcut(name, "http://example.com/" + std::to_string(i));
  }
  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));
  ASSERT_EQ(favorites.Root().children.size(), count);
  EXPECT_EQ(favorites.LinkCount(), count);
  const auto& children = favorites.Root().children;
  EXPECT_EQ(children[2048]->id, CQV_FavoritesFolder::kLastCommand);
  EXPECT_EQ(children[2049]->id, 0u);
  EXPECT_TRUE(children[2049]->link);
  EXPECT_EQ(children[2049]->address, "http://example.com/2049");
  EXPECT_EQ(favorites.GetUrlByCommand(CQV_FavoritesFolder::kLastCommand + 1), "");
  Gtk::Menu menu;
  favorites.FillMenu(menu);
  EXPECT_EQ(menu.get_children().size(), 2049u);
}

// The label of the menu item of a command (the label inside its box).
std::string ItemText(Gtk::MenuItem& item) {
  if (auto* box = dynamic_cast<Gtk::Box*>(item.get_child())) {
    for (Gtk::Widget* child : box->get_children()) {
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label->get_text();
    }
  }
  return item.get_label();
}

// Names are outside text: a menu shows them as they are, never as markup or mnemonics, cut to a
// number of characters however many bytes each takes.
TEST_F(FavoritesFolderTest, MenusShowNamesAsPlainTextCutByCharacters) {
  Shortcut("<b>Bold &amp; _under.url", "http://markup.example/");
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "\xC3\xA9";  // 100 x U+00E9, 200 bytes
  Shortcut(long_name + ".url", "http://long.example/");
  Folder("Sub");
  Shortcut("Sub/inner.url", "http://inner.example/");

  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));
  SetTheFavoritesFolder(&favorites);
  Gtk::Menu menu;
  favorites.FillMenu(menu);
  std::vector<Gtk::Widget*> items = menu.get_children();
  ASSERT_EQ(items.size(), 3u);
  // "<b>..." sorts before "Sub", which sorts before the accented name.
  auto* markup = dynamic_cast<Gtk::MenuItem*>(items[0]);
  auto* cut = dynamic_cast<Gtk::MenuItem*>(items[2]);
  ASSERT_TRUE(markup && cut);
  EXPECT_EQ(ItemText(*markup), "<b>Bold &amp; _under");
  EXPECT_EQ(MenuItemCommand(*markup), 39251u);
  EXPECT_EQ(markup->get_tooltip_text(), "http://markup.example/");
  const std::string shown = ItemText(*cut);
  EXPECT_TRUE(g_utf8_validate(shown.c_str(), -1, nullptr));
  EXPECT_EQ(g_utf8_strlen(shown.c_str(), -1), CQV_FavoritesFolder::kMaxMenuChars);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");

  // A folder's items are made when it opens.
  auto* folder = dynamic_cast<Gtk::MenuItem*>(items[1]);
  ASSERT_TRUE(folder && folder->get_submenu());
  EXPECT_TRUE(folder->get_submenu()->get_children().empty());
  folder->get_submenu()->show();
  ASSERT_EQ(folder->get_submenu()->get_children().size(), 1u);
  auto* inner = dynamic_cast<Gtk::MenuItem*>(folder->get_submenu()->get_children()[0]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(MenuItemCommand(*inner), 39252u);
  folder->get_submenu()->hide();
  SetTheFavoritesFolder(nullptr);
}

TEST_F(FavoritesFolderTest, TheTreeCarriesEachShortcutsAddress) {
  Folder("Sub");
  Shortcut("Sub/inner.url", "http://inner.example/");
  Shortcut("top.url", "http://top.example/");
  CQV_FavoritesFolder favorites;
  ASSERT_TRUE(favorites.LoadFrom(root_));
  auto store = Gtk::TreeStore::create(TheFavoritesTreeColumns());
  favorites.FillTree(store);
  const FavoritesTreeColumns& columns = TheFavoritesTreeColumns();
  Gtk::TreeModel::iterator sub = store->get_iter("0");
  Gtk::TreeModel::iterator inner = store->get_iter("0:0");
  Gtk::TreeModel::iterator top = store->get_iter("1");
  ASSERT_TRUE(sub && inner && top);
  EXPECT_EQ(Glib::ustring((*sub)[columns.name]), "Sub");
  EXPECT_EQ(std::string((*sub)[columns.address]), "");
  EXPECT_EQ(std::string((*inner)[columns.address]), "http://inner.example/");
  EXPECT_EQ(std::string((*top)[columns.address]), "http://top.example/");
}

}  // namespace
}  // namespace brenvo_test
