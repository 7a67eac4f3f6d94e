#include "platform/icons.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/pictures.h"
#include "support/test_profile.h"

namespace {

using brenvo_test::SamePixels;

int OpaquePixels(const Glib::RefPtr<Gdk::Pixbuf>& icon) {
  if (!icon->get_has_alpha()) {
    return icon->get_width() * icon->get_height();
  }
  int count = 0;
  for (int y = 0; y < icon->get_height(); ++y) {
    const guint8* row = icon->get_pixels() + y * icon->get_rowstride();
    for (int x = 0; x < icon->get_width(); ++x) {
      count += row[x * icon->get_n_channels() + 3] > 128 ? 1 : 0;
    }
  }
  return count;
}

// An icon theme of its own in the test's private data folder, holding a few plain squares.
class IconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    root_ = std::string(g_getenv("XDG_DATA_HOME")) + "/test-icons";
    const std::string folder = root_ + "/brenvo-test/16x16/actions";
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
    ASSERT_TRUE(g_file_set_contents((root_ + "/brenvo-test/index.theme").c_str(),
                                    "[Icon Theme]\nName=brenvo-test\nDirectories=16x16/actions\n"
                                    "\n[16x16/actions]\nSize=16\nType=Fixed\n",
                                    -1, nullptr));
    // Every theme falls back on "hicolor", which the toolkit expects to find on the theme's
    // search path; here it holds no pictures.
    ASSERT_EQ(g_mkdir_with_parents((root_ + "/hicolor").c_str(), 0700), 0);
    ASSERT_TRUE(g_file_set_contents((root_ + "/hicolor/index.theme").c_str(),
                                    "[Icon Theme]\nName=Hicolor\nDirectories=\n", -1, nullptr));
    WriteSquare(folder + "/go-home.png", 0x0000FFFF);  // Blue: the theme's own picture.
    // Symbolic only: a grey square in the symbolic drawing convention.
    ASSERT_TRUE(
        g_file_set_contents((folder + "/brenvo-only-symbolic.svg").c_str(),
                            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                            "<rect width='16' height='16' style='fill:#bebebe'/></svg>",
                            -1, nullptr));
    theme_ = Gtk::IconTheme::create();
    theme_->set_search_path({root_});
    theme_->set_custom_theme("brenvo-test");
  }

  static void WriteSquare(const std::string& path, guint32 rgba) {
    auto square = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 16, 16);
    square->fill(rgba);
    square->save(path, "png");
  }

  static guint32 CentreColour(const Glib::RefPtr<Gdk::Pixbuf>& icon) {
    const guint8* p = icon->get_pixels() + (icon->get_height() / 2) * icon->get_rowstride() +
                      (icon->get_width() / 2) * icon->get_n_channels();
    return (guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2];
  }

  std::string root_;
  Glib::RefPtr<Gtk::IconTheme> theme_;
};

TEST_F(IconsTest, ThemeFirstThenFallbackThenMissing) {
  // The theme's picture wins, scaled to the size asked for; a symbolic-only name still counts.
  auto home = LoadNamedIcon("go-home", 24, theme_);
  ASSERT_TRUE(home);
  EXPECT_EQ(home->get_width(), 24);
  EXPECT_EQ(CentreColour(home), 0x0000FFu);
  auto symbolic = LoadNamedIcon("brenvo-only", 24, theme_);
  // The theme's square, drawn in the dark symbolic colour that stays visible on a light bar.
  EXPECT_GE(OpaquePixels(symbolic), 24 * 24 * 3 / 4);
  EXPECT_EQ(CentreColour(symbolic), 0x2E3436u);
  EXPECT_FALSE(SamePixels(symbolic, MissingIcon(24)));

  // Names the theme lacks come from the program's drawings. (GTK's own built-in pictures are
  // part of every theme, so the names are picked among those it does not have.)
  int lacking = 0;
  for (const std::string& name : FallbackIconNames()) {
    if (theme_->has_icon(name) || theme_->has_icon(name + "-symbolic")) {
      continue;
    }
    ++lacking;
    SCOPED_TRACE(name);
    auto icon = LoadNamedIcon(name, 32, theme_);
    EXPECT_TRUE(SamePixels(icon, LoadFallbackIcon(name, 32)));
    EXPECT_FALSE(SamePixels(icon, MissingIcon(32)));
  }
  EXPECT_GE(lacking, 5);

  // A name nobody can draw, or none at all: the missing picture, never null.
  for (const char* name : {"no-such-icon-anywhere", ""}) {
    auto icon = LoadNamedIcon(name, 20, theme_);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(SamePixels(icon, MissingIcon(20)));
  }
  // Without a theme the fallback serves directly.
  EXPECT_TRUE(SamePixels(LoadNamedIcon("go-home", 16, {}), LoadFallbackIcon("go-home", 16)));
}

TEST_F(IconsTest, EveryFallbackDrawsAVisiblePictureAtEverySize) {
  const std::vector<std::string> names = FallbackIconNames();
  // The toolbar's and the dialogs' pictures are among them.
  for (const char* needed :
       {"go-previous", "go-next", "process-stop", "view-refresh", "go-home", "system-search",
        "user-bookmarks", "document-print", "zoom-in", "zoom-out", "zoom-original", "sidebar-show",
        "dialog-error", "dialog-warning", "dialog-question", "dialog-information"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  }
  for (const std::string& name : names) {
    for (int size : {16, 24, 48}) {
      SCOPED_TRACE(name + " at " + std::to_string(size));
      auto icon = LoadFallbackIcon(name, size);
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->get_width(), size);
      EXPECT_EQ(icon->get_height(), size);
      // Something to see, but not a filled square.
      const int opaque = OpaquePixels(icon);
      EXPECT_GT(opaque, size * size / 10);
      EXPECT_FALSE(SamePixels(icon, MissingIcon(size)));
    }
  }
  EXPECT_TRUE(
      SamePixels(LoadFallbackIcon("go-home-symbolic", 16), LoadFallbackIcon("go-home", 16)));
  EXPECT_FALSE(LoadFallbackIcon("no-such-icon", 16));
}

TEST_F(IconsTest, SizesOutsideTheUsefulRangeAreClamped) {
  for (int size : {0, -5}) {
    auto icon = LoadNamedIcon("go-home", size, theme_);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->get_width(), 1);
  }
  EXPECT_EQ(LoadNamedIcon("go-home", 100000, {})->get_width(), 512);
}

TEST_F(IconsTest, TheDesktopThemeAnswersItsOwnNames) {
  BRENVO_REQUIRE_DISPLAY();
  // The installed theme has go-previous (at least as a symbolic picture): it is used, not the
  // program's drawing.
  auto theme = Gtk::IconTheme::get_default();
  if (!theme->has_icon("go-previous") && !theme->has_icon("go-previous-symbolic")) {
    GTEST_SKIP() << "the desktop's icon theme is not installed";
  }
  auto icon = LoadNamedIcon("go-previous", 16);
  EXPECT_EQ(icon->get_width(), 16);
  EXPECT_FALSE(SamePixels(icon, LoadFallbackIcon("go-previous", 16)));
}

// The picture of a file comes from its name alone unless the item itself is asked for, and the
// name need not exist.
TEST_F(IconsTest, AFilesPictureComesFromItsKind) {
  BRENVO_REQUIRE_DISPLAY();
  if (!Gtk::IconTheme::get_default()->has_icon("text-html")) {
    GTEST_SKIP() << "the desktop's icon theme is not installed";
  }
  const std::string missing = std::string(g_get_tmp_dir()) + "/brenvo-no-such-page.htm";
  ASSERT_FALSE(g_file_test(missing.c_str(), G_FILE_TEST_EXISTS));
  const auto page = GetShellFileIcon(missing, false);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_width(), 16);
  EXPECT_EQ(GetShellFileIcon(missing, true)->get_width(), 32);
  // The same kind by another name shows the same picture; another kind another one.
  EXPECT_TRUE(SamePixels(GetShellFileIcon("other.html", false), page));
  EXPECT_FALSE(SamePixels(GetShellFileIcon("report.pdf", false), page));
  // No name, or a name of no known kind: no picture, so that the caller shows its default.
  EXPECT_FALSE(GetShellFileIcon("", false));
  EXPECT_FALSE(GetShellFileIcon("", false, ShellIconLookup::kItemFirst));
  EXPECT_FALSE(GetShellFileIcon("no-extension-here", false));
  EXPECT_TRUE(GetShortcutIcon(false));

  // A folder named like a page: by its name it is a page; asked as an item it is a folder,
  // and the folder picture is what the desktop shows for any folder.
  const std::string folder = std::string(g_getenv("XDG_DATA_HOME")) + "/looks-like.htm";
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  EXPECT_TRUE(SamePixels(GetShellFileIcon(folder, false), page));
  const auto as_item = GetShellFileIcon(folder, false, ShellIconLookup::kItemFirst);
  ASSERT_TRUE(as_item);
  EXPECT_FALSE(SamePixels(as_item, page));
  EXPECT_TRUE(SamePixels(as_item, GetShellFileIcon(g_getenv("XDG_DATA_HOME"), false,
                                                   ShellIconLookup::kItemFirst)));
  // A path that does not exist is asked by its name even when the item is wanted.
  EXPECT_TRUE(SamePixels(GetShellFileIcon(missing, false, ShellIconLookup::kItemFirst), page));
}

}  // namespace
