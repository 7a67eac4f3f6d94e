// Where an address opens: Go in the address bar and addresses handed in from outside (the
// command line, links of other windows) open in a new Page-Tab or in the current one, as the
// Page-Tab options say.
#include <glibmm/convert.h>
#include <glibmm/miscutils.h>
#include <unistd.h>

#include "app_test_fixture.h"
#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "cabinet/web_options.h"
#include "res/command_ids.h"
#include "support/loopback_server.h"

namespace brenvo_test {
namespace {

class DesktopGoTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    server_.AddPage("/home.html", "<html><head><title>Home</title></head><body>home</body></html>");
    server_.AddPage("/other.html", "<html><head><title>Other</title></head><body>o</body></html>");
    server_.AddPage("/go.html", "<html><head><title>Gone</title></head><body>go</body></html>");
  }

  // A Library of one Section whose link is `link` (none: the Section shows "about:blank").
  std::string LibraryShowing(const std::string& link) {
    std::string page = "<PAGE name=\"s\"/>";
    if (!link.empty()) {
      page = "<PAGE name=\"s\"><LINK><PAGEURL>" + link + "</PAGEURL></LINK></PAGE>";
    }
    return WriteLibrary("Go.bvl",
                        "<LIBRARY><BOOK name=\"c\" caption=\"Home\"><CHAPTER name=\"d\">" + page +
                            "</CHAPTER></BOOK></LIBRARY>");
  }

  CQV_CabinetController& Controller() { return *app_->GetDesktop()->GetCabinetController(); }
  CQV_WebOptions& Options() { return *app_->GetDesktop()->GetOptions(); }
  CQV_SectionPages* Section() { return Controller().CurrentSectionPages(); }

  static std::string AddressOf(CQV_WEBView* view) {
    return view && view->browser() ? view->browser()->LocationURL() : std::string();
  }
  std::string AddressAt(int index) { return Section() ? AddressOf(Section()->ViewAt(index)) : ""; }
  // Waits until Page-Tab `index` shows `address`.
  bool PageTabShows(int index, const std::string& address) {
    return WaitUntil([&] { return AddressAt(index) == address; });
  }

  // Starts on a Library whose Section shows `link` and waits for its Page-Tab to show it.
  void StartShowing(const std::string& link) {
    ASSERT_TRUE(Start({LibraryShowing(link)}));
    ASSERT_TRUE(WaitUntil([&] { return Section() && Section()->CurrentView(); }));
    ASSERT_TRUE(PageTabShows(0, link.empty() ? "about:blank" : link)) << AddressAt(0);
  }

  // Types `address` into the address bar and presses Go.
  void Go(const std::string& address) {
    app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl().set_text(address);
    EXPECT_TRUE(Dispatch(ID_GO, kCommandFromMenu));
  }

  LoopbackServer server_;
};

// Go with every combination that decides between a new Page-Tab and the current one. A second
// Page-Tab is open behind the current one, so that "next to the current one" and "at the end"
// are different places.
TEST_F(DesktopGoTest, GoOpensTheAddressWhereTheOptionsSay) {
  enum Where { kCurrent, kNext, kEnd };
  struct Case {
    const char* what;
    bool blank_section;
    bool page_tabs_enabled;
    bool address_bar_switch;
    bool insert_next;
    Where where;
  };
  const Case cases[] = {
      {"new Page-Tab at the end", false, true, true, false, kEnd},
      {"new Page-Tab next to the current one", false, true, true, true, kNext},
      {"blank Page-Tab is reused", true, true, true, false, kCurrent},
      {"blank Page-Tab is reused even when inserting next", true, true, true, true, kCurrent},
      {"address-bar switch off", false, true, false, true, kCurrent},
      {"Page-Tabs disabled", false, false, true, false, kCurrent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    const std::string home = c.blank_section ? "" : server_.Url("/home.html");
    ASSERT_NO_FATAL_FAILURE(StartShowing(home));
    const std::string first = home.empty() ? "about:blank" : home;
    Options().switchToNewTab = 0;
    ASSERT_EQ(Section()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other.html")), 1);
    ASSERT_TRUE(PageTabShows(1, server_.Url("/other.html")));
    ASSERT_EQ(Section()->CurrentIndex(), 0);

    Controller().ViewState().pageTabsEnabled = c.page_tabs_enabled ? 1 : 0;
    Options().newTabSwitches[0] = c.address_bar_switch ? 1 : 0;
    Options().insertNextToCurrent = c.insert_next ? 1 : 0;
    const std::string target = server_.Url("/go.html");
    Go(target);

    switch (c.where) {
      case kCurrent:
        EXPECT_EQ(Section()->PageTabCount(), 2);
        EXPECT_TRUE(PageTabShows(0, target)) << AddressAt(0);
        EXPECT_EQ(AddressAt(1), server_.Url("/other.html"));
        break;
      case kNext:
        ASSERT_EQ(Section()->PageTabCount(), 3);
        EXPECT_TRUE(PageTabShows(1, target)) << AddressAt(1);
        EXPECT_EQ(AddressAt(0), first);
        EXPECT_EQ(AddressAt(2), server_.Url("/other.html"));
        break;
      case kEnd:
        ASSERT_EQ(Section()->PageTabCount(), 3);
        EXPECT_TRUE(PageTabShows(2, target)) << AddressAt(2);
        EXPECT_EQ(AddressAt(0), first);
        EXPECT_EQ(AddressAt(1), server_.Url("/other.html"));
        break;
    }
    // The option decides whether the new Page-Tab comes to the front; here it does not.
    EXPECT_EQ(Section()->CurrentIndex(), 0);
    EXPECT_TRUE(dialogs_.shown.empty());
    dialogs_.shown.clear();
    TearDown();
  }
}

TEST_F(DesktopGoTest, GoIsRefusedWhenTheLockedPageTabsAreAtTheMaximum) {
  const std::string home = server_.Url("/home.html");
  ASSERT_NO_FATAL_FAILURE(StartShowing(home));
  Options().switchToNewTab = 0;
  ASSERT_EQ(Section()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/other.html")), 1);
  Section()->SetLocked(1, 1);
  const int locked = Section()->CountLocked();
  ASSERT_GE(locked, 1);
  Options().maxPageTabs = locked;

  Go(server_.Url("/go.html"));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ShownMessage::kWarning);
  EXPECT_EQ(dialogs_.shown[0].text, LoadString(44040));
  EXPECT_EQ(Section()->PageTabCount(), 2);
  // Nothing else opened the address either.
  EXPECT_EQ(AddressAt(0), home);
  EXPECT_EQ(AddressAt(1), server_.Url("/other.html"));

  // One more allowed Page-Tab and Go opens it.
  dialogs_.shown.clear();
  Options().maxPageTabs = locked + 1;
  Go(server_.Url("/go.html"));
  EXPECT_TRUE(dialogs_.shown.empty());
  ASSERT_EQ(Section()->PageTabCount(), 3);
  EXPECT_TRUE(PageTabShows(2, server_.Url("/go.html")));
}

// Addresses from outside the address bar: each cause follows its own switch, and a caller can
// ask for the new Page-Tab to become the current one without changing the option.
TEST_F(DesktopGoTest, OpenAddressFollowsTheSwitchOfItsCause) {
  struct Case {
    const char* what;
    unsigned cause;
    int switch_index;  // the switch turned off for the case, -1 none
    bool blank_section;
    bool new_page_tab;
    bool new_page_tab_current;
  };
  const Case cases[] = {
      {"external shortcut", 0x4, -1, false, true, false},
      {"external shortcut made current", 0x40000004, -1, false, true, true},
      {"History link", 0x200, -1, false, true, false},
      {"external-shortcut switch off", 0x4, 2, false, false, false},
      {"History switch off", 0x200, 9, false, false, false},
      {"a cause without a switch of its own", 0x2, -1, false, false, false},
      {"blank current Page-Tab", 0x40000004, -1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    const std::string home = c.blank_section ? "" : server_.Url("/home.html");
    ASSERT_NO_FATAL_FAILURE(StartShowing(home));
    Options().switchToNewTab = 0;
    if (c.switch_index >= 0) Options().newTabSwitches[c.switch_index] = 0;
    const std::string target = server_.Url("/go.html");
    app_->GetDesktop()->OpenAddress(target, c.cause);

    if (c.new_page_tab) {
      ASSERT_EQ(Section()->PageTabCount(), 2);
      EXPECT_TRUE(PageTabShows(1, target)) << AddressAt(1);
      EXPECT_EQ(AddressAt(0), home);
      EXPECT_EQ(Section()->CurrentIndex(), c.new_page_tab_current ? 1 : 0);
    } else {
      EXPECT_EQ(Section()->PageTabCount(), 1);
      EXPECT_TRUE(PageTabShows(0, target)) << AddressAt(0);
    }
    // The front-switch was only lent for the one request.
    EXPECT_EQ(Options().switchToNewTab, 0);
    TearDown();
  }
}

// An address on the command line opens once the remembered Library is in, by the
// external-shortcuts switch stored with the options.
TEST_F(DesktopGoTest, CommandLineAddressFollowsTheExternalShortcutSwitch) {
  for (const bool switch_on : {true, false}) {
    SCOPED_TRACE(switch_on ? "switch on" : "switch off");
    TestProfile profile;
    const std::string home = server_.Url("/home.html");
    const std::string library = LibraryShowing(home);
    MarkNotFirstRun();
    StoreRecent({library});
    CQV_WebOptions options;
    options.newTabSwitches[2] = switch_on ? 1 : 0;
    CQV_DesktopState state(&options);
    state.libraryOpen = 1;
    ArchiveWriter writer;
    state.Write(writer);
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, kOptionsKeyPath, kDesktopValueName, REG_BINARY,
                              writer.bytes().data(),
                              static_cast<std::uint32_t>(writer.bytes().size())));

    const std::string target = server_.Url("/go.html");
    ASSERT_TRUE(Start({target}));
    ASSERT_EQ(app_->GetLibraryPath(), library);
    ASSERT_NE(Section(), nullptr);
    if (switch_on) {
      ASSERT_EQ(Section()->PageTabCount(), 2);
      EXPECT_TRUE(PageTabShows(1, target)) << AddressAt(1);
      EXPECT_TRUE(PageTabShows(0, home)) << AddressAt(0);
    } else {
      EXPECT_EQ(Section()->PageTabCount(), 1);
      EXPECT_TRUE(PageTabShows(0, target)) << AddressAt(0);
    }
    TearDown();
  }
}

// Moves the program into a working folder for the length of a test, and back.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(Glib::get_current_dir()) {
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  ~WorkingFolder() { EXPECT_EQ(chdir(previous_.c_str()), 0); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string previous_;
};

// A name on the command line, relative to the folder the program was started in, opens the file
// of that name when there is one, as the user who typed "brenvo notes.html" in its folder
// means; a Library named so is remembered by its whole path; a name that is no file there is
// a web address still.
TEST_F(DesktopGoTest, ARelativePathOnTheCommandLineOpensThatFile) {
  struct Case {
    const char* what;
    const char* argument;
    bool file;
  };
  const Case cases[] = {{"a page in the working folder", "notes.html", true},
                        {"a page in a folder below", "./sub/../sub/inner.html", true},
                        {"a name that is no file", "notes.example", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    const std::string library = LibraryShowing("");
    StoreRecent({library});  // the first run opens it
    const std::string folder = Glib::path_get_dirname(library);
    ASSERT_TRUE(g_file_set_contents((folder + "/notes.html").c_str(), "<title>Notes</title>", -1, nullptr));
    ASSERT_EQ(g_mkdir_with_parents((folder + "/sub").c_str(), 0700), 0);
    ASSERT_TRUE(g_file_set_contents((folder + "/sub/inner.html").c_str(), "<title>Inner</title>", -1, nullptr));
    WorkingFolder working(folder);
    ASSERT_TRUE(Start({c.argument}));
    ASSERT_EQ(app_->GetLibraryPath(), library);
    ASSERT_TRUE(WaitUntil([&] { return Section() && Section()->CurrentView(); }));
    const std::string file = std::string(c.argument) == "notes.html" ? folder + "/notes.html"
                                                                     : folder + "/sub/inner.html";
    if (c.file) {
      EXPECT_TRUE(PageTabShows(0, Glib::filename_to_uri(file))) << AddressAt(0);
    } else {
      // The address goes to the web, where the name leads nowhere: the Page-Tab asks for it.
      EXPECT_TRUE(WaitUntil([&] { return AddressAt(0).rfind("http://notes.example", 0) == 0; }))
          << AddressAt(0);
    }
    TearDown();
  }

  // A Library by its relative name opens and heads the recent list by its whole path.
  TestProfile profile;
  const std::string library = LibraryShowing("");
  WorkingFolder working(Glib::path_get_dirname(library));
  ASSERT_TRUE(Start({"Go.bvl"}));
  EXPECT_EQ(app_->GetLibraryPath(), library);
  EXPECT_TRUE(app_->GetDesktop()->IsLibraryLoaded());
  EXPECT_EQ(RecentEntry(0), library);
}

}  // namespace
}  // namespace brenvo_test
