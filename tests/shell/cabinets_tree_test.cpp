/*
 * Tests that FillCabinetsTree fills a tree view's store with one root row for the desktop root
 * object, a single Library row beneath it, and the Library's books, chapters and pages nested
 * below. It first checks the state with no Library loaded, then the state after loading from text.
 * The same view is filled twice, so the second fill must rebuild the tree rather than add to it.
 */
#include "shell/cabinets_tree.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/treeview.h>

#include <string>

#include "library/library_fixture.h"
#include "support/test_profile.h"

namespace {

// Two books: News has a caption and one chapter of two pages, and Sport is empty, so the Library
// row gets two children.
const char kTwoCabinets[] =
    "<LIBRARY>"
    " <BOOK name=\"News\" caption=\"The News\">"
    "  <CHAPTER name=\"World\">"
    "   <PAGE name=\"Front\"><LINK><PAGEURL>http://news.test/</PAGEURL></LINK></PAGE>"
    "   <PAGE name=\"Back\"/>"
    "  </CHAPTER>"
    " </BOOK>"
    " <BOOK name=\"Sport\"/>"
    "</LIBRARY>";

using CabinetsTreeTest = library_test::LibraryFixture;

TEST_F(CabinetsTreeTest, ShowsTheRootTheLibraryAndItsObjects) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Main::init_gtkmm_internals();
  root_.Rename("Desktop", false);
  Gtk::TreeView view;
  // With no view to fill, the call reports failure.
  EXPECT_FALSE(FillCabinetsTree(*library_, nullptr));

  // Without a Library the tree says so and lists nothing under it.
  ASSERT_TRUE(library_->LoadEmptyLibrary(nullptr));
  ASSERT_TRUE(FillCabinetsTree(*library_, &view));
  const CabinetsTreeColumns& columns = GetCabinetsTreeColumns();
  Glib::RefPtr<Gtk::TreeStore> store = GetCabinetsTreeStore(view);
  ASSERT_EQ(store->children().size(), 1u);
  Gtk::TreeModel::Row root_row = *store->children().begin();
  EXPECT_EQ(Glib::ustring(root_row[columns.text]), "Desktop");
  EXPECT_EQ(static_cast<CQVO_BaseObject*>(root_row[columns.object]), &root_);
  ASSERT_EQ(root_row.children().size(), 1u);
  Gtk::TreeModel::Row library_row = *root_row.children().begin();
  EXPECT_EQ(Glib::ustring(library_row[columns.text]), "No Library loaded");
  EXPECT_EQ(library_row.children().size(), 0u);

  // A loaded Library is named after its file, and a second fill replaces the first.
  const std::string text = kTwoCabinets;
  // The path supplies the Library's name: its file name without the extension, "My Lib".
  ASSERT_TRUE(library_->LoadFromText(text.data(), text.size(), nullptr, "/home/u/My Lib.bvl"));
  ASSERT_TRUE(FillCabinetsTree(*library_, &view));
  // The store fetched before this fill now holds the new tree, and still only one root row.
  ASSERT_EQ(store->children().size(), 1u);
  library_row = *store->children().begin()->children().begin();
  EXPECT_EQ(Glib::ustring(library_row[columns.text]), "My Lib");
  EXPECT_EQ(static_cast<CQVO_BaseObject*>(library_row[columns.object]), library_);
  ASSERT_EQ(library_row.children().size(), 2u);
  Gtk::TreeModel::Row news = *library_row.children().begin();
  // A book's row shows its caption rather than its name.
  EXPECT_EQ(Glib::ustring(news[columns.text]), "The News");
  ASSERT_EQ(news.children().size(), 1u);
  EXPECT_EQ(news.children().begin()->children().size(), 2u);
  // The Library row is left expanded so its books show at once.
  EXPECT_TRUE(view.row_expanded(store->get_path(library_row)));
}

}  // namespace
