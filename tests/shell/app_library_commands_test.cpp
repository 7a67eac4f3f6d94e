// Open Library, the recent Libraries and Close Library, and the guard that keeps every one of
// them (and the close) out of a running load.
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "app_test_fixture.h"
#include "platform/command_bars.h"
#include "platform/commands.h"
#include "res/command_ids.h"

namespace brenvo_test {
namespace {

class AppLibraryCommandsTest : public AppTest {};

TEST_F(AppLibraryCommandsTest, OpenLibraryLoadsTheChosenFile) {
  ASSERT_TRUE(Start());
  dialogs_.chosen_file = WriteLibrary("Chosen.bvl");
  EXPECT_TRUE(Dispatch(ID_LIBRARY_OPEN, kCommandFromMenu));
  EXPECT_EQ(dialogs_.choose_calls, 1);
  EXPECT_EQ(app_->GetLibraryPath(), dialogs_.chosen_file);
  EXPECT_EQ(FirstCabinetName(), "Cab");
  EXPECT_TRUE(TitleBecomes("Brenvo - Chosen - Shelf - about:blank")) << Title();
  EXPECT_EQ(RecentEntry(0), dialogs_.chosen_file);
  EXPECT_EQ(app_->GetProgressMonitor(), nullptr);
}

// A file that cannot be read, and a name typed into the dialog that names no file, are each
// named in a message with what went wrong; the open Library stays, with its name and its place
// in the recent list.
TEST_F(AppLibraryCommandsTest, FailedOpenKeepsTheOpenLibraryAndItsName) {
  const std::string first = WriteLibrary("First.bvl");
  ASSERT_TRUE(Start({first}));
  struct Case {
    std::string chosen;
    std::string message_start;
    std::string reason;  // empty: any
  };
  const Case cases[] = {
      {WriteGarbage("Bad.bvl"), "Library file\"Bad.bvl\"", ""},
      {MissingPath("Typed.bvl"), "Library file\"Typed.bvl\"", LoadString(44118)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    dialogs_.shown.clear();
    dialogs_.chosen_file = c.chosen;
    Dispatch(ID_LIBRARY_OPEN, kCommandFromMenu);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text.rfind(c.message_start, 0), 0u) << dialogs_.shown[0].text;
    EXPECT_NE(dialogs_.shown[0].text.find(c.reason), std::string::npos) << dialogs_.shown[0].text;
    EXPECT_EQ(app_->GetLibraryPath(), first);
    EXPECT_EQ(FirstCabinetName(), "Cab");
    EXPECT_TRUE(TitleBecomes("Brenvo - First - Shelf - about:blank")) << Title();
    EXPECT_EQ(RecentEntry(0), first);
  }
}

TEST_F(AppLibraryCommandsTest, RecentLibraryIsLoadedAndMovesToTheTop) {
  const std::string a = WriteLibrary("A.bvl");
  const std::string b =
      WriteLibrary("B.bvl", "<LIBRARY><BOOK name=\"Bee\"><CHAPTER name=\"x\"/></BOOK></LIBRARY>");
  StoreRecent({a, b});
  ASSERT_TRUE(Start({a}));
  EXPECT_TRUE(Dispatch(ID_RECENT_LIBRARY_FIRST + 1, kCommandFromMenu));
  EXPECT_EQ(app_->GetLibraryPath(), b);
  EXPECT_EQ(FirstCabinetName(), "Bee");
  EXPECT_EQ(RecentEntry(0), b);
  EXPECT_EQ(RecentEntry(1), a);
  // The open Library chosen again is read again.
  EXPECT_TRUE(Dispatch(ID_RECENT_LIBRARY_FIRST, kCommandFromAccelerator));
  EXPECT_EQ(app_->GetLibraryPath(), b);
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(AppLibraryCommandsTest, MissingRecentLibraryIsOfferedForRemoval) {
  const std::string a = WriteLibrary("A.bvl");
  const std::string gone = MissingPath("Gone.bvl");
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    StoreRecent({a, gone});
    ASSERT_TRUE(Start({a}));
    dialogs_.shown.clear();
    dialogs_.message_answer = answer;
    Dispatch(ID_RECENT_LIBRARY_FIRST + 1, kCommandFromMenu);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text, FormatText(44123, gone, LoadString(44118)));
    EXPECT_EQ(app_->GetLibraryPath(), a);
    EXPECT_EQ(RecentEntry(1), answer == IDYES ? "" : gone);
    TearDown();
  }
}

TEST_F(AppLibraryCommandsTest, RecentIdsBeyondTheListDoNothing) {
  const std::string a = WriteLibrary("A.bvl");
  ASSERT_TRUE(Start({a}));
  for (unsigned id :
       {ID_RECENT_LIBRARY_FIRST + 1, ID_RECENT_LIBRARY_FIRST + 4, ID_RECENT_LIBRARY_LAST}) {
    EXPECT_TRUE(Dispatch(id, kCommandFromMenu));
  }
  EXPECT_EQ(app_->GetLibraryPath(), a);
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(AppLibraryCommandsTest, CloseLibraryReturnsToTheBuiltInLibrary) {
  ASSERT_TRUE(Start({WriteLibrary("Open.bvl")}));
  EXPECT_TRUE(Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu));
  EXPECT_TRUE(app_->GetLibraryPath().empty());
  EXPECT_FALSE(app_->GetDesktop()->IsLibraryLoaded());
  EXPECT_EQ(FirstCabinetName(), "Empty");
  EXPECT_TRUE(TitleBecomes("Brenvo - about:blank")) << Title();
  // Without a Library file there is nothing to close.
  EXPECT_FALSE(IsCommandEnabled(ID_LIBRARY_CLOSE));
}

TEST_F(AppLibraryCommandsTest, RecentMenuShowsNumberedPathsWithoutExtension) {
  const std::string a = WriteLibrary("Rock&Roll.bvl");
  const std::string b = MissingPath("Second.bvl");
  StoreRecent({a, b});
  ASSERT_TRUE(Start({a}));
  Gtk::Menu menu;
  ASSERT_TRUE(
      app_->BuildRecentLibrariesMenu(&menu, ID_RECENT_LIBRARY_FIRST, ID_RECENT_LIBRARY_LAST));
  std::vector<Gtk::Widget*> items = menu.get_children();
  ASSERT_EQ(items.size(), 2u);
  auto* first = dynamic_cast<Gtk::MenuItem*>(items[0]);
  auto* second = dynamic_cast<Gtk::MenuItem*>(items[1]);
  EXPECT_EQ(first->get_label(), "_1 " + folder_ + "/Rock&Roll");
  EXPECT_EQ(second->get_label(), "_2 " + folder_ + "/Second");
  EXPECT_EQ(MenuItemCommand(*second), ID_RECENT_LIBRARY_FIRST + 1);
  // The loaded Library's entry is checked.
  EXPECT_TRUE(MenuItemChecked(*first));

  Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu);
  app_->BuildRecentLibrariesMenu(&menu, ID_RECENT_LIBRARY_FIRST, ID_RECENT_LIBRARY_LAST);
  EXPECT_FALSE(MenuItemChecked(*dynamic_cast<Gtk::MenuItem*>(menu.get_children()[0])));

  ASSERT_TRUE(WriteProfileString("Recent File List", nullptr, nullptr));
  LoadStdProfileSettings(4);
  app_->BuildRecentLibrariesMenu(&menu, ID_RECENT_LIBRARY_FIRST, ID_RECENT_LIBRARY_LAST);
  items = menu.get_children();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[0])->get_label(), LoadString(44116));
  EXPECT_FALSE(items[0]->get_sensitive());
}

// Nothing can start inside a Library load: the Library commands and the close are refused
// while it runs, and the load that runs is the one the user asked for. A close asked for during
// the load is not forgotten: it is carried out once the load has ended.
TEST_F(AppLibraryCommandsTest, NothingStartsInsideALoad) {
  const std::string other = WriteLibrary("Other.bvl");
  StoreRecent({other});
  ASSERT_TRUE(Start());
  dialogs_.chosen_file = WriteLibrary("Chosen.bvl");
  bool ran = false;
  bool loading_seen = false;
  bool close_allowed = true;
  dialogs_.on_choose = [&] {
    if (dialogs_.choose_calls > 1) return;
    // These run while the Library is read, when the loader lets waiting calls through.
    PostCall([&] {
      ran = true;
      loading_seen = app_->IsLoading();
      Dispatch(ID_LIBRARY_OPEN, kCommandFromAccelerator);
      Dispatch(ID_RECENT_LIBRARY_FIRST, kCommandFromMenu);
      Dispatch(ID_LIBRARY_CLOSE, kCommandFromMenu);
      Dispatch(ID_APP_EXIT, kCommandFromMenu);
      close_allowed = app_->CanClose(false);
      app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
    });
  };
  Dispatch(ID_LIBRARY_OPEN, kCommandFromMenu);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(loading_seen);
  EXPECT_FALSE(close_allowed);
  EXPECT_EQ(dialogs_.choose_calls, 1);
  EXPECT_EQ(app_->GetLibraryPath(), dialogs_.chosen_file);
  EXPECT_TRUE(TitleBecomes("Brenvo - Chosen - Shelf - about:blank")) << Title();
  EXPECT_FALSE(app_->GetMainFrame()->IsWindowDestroyed());
  EXPECT_FALSE(app_->IsLoading());
  EXPECT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsWindowDestroyed(); }));
}

}  // namespace
}  // namespace brenvo_test
