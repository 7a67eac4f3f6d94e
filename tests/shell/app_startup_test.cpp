// Start-up of the application object: which Library it opens, what it tells the user, and what
// it leaves in the profile when the start fails.
#include <gtkmm/settings.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app_test_fixture.h"
#include "browser/page_tab_view.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "engine/web_browser.h"
#include "platform/file_io.h"
#include "platform/history_store.h"
#include "support/test_profile.h"

namespace brenvo_test {
namespace {

class AppStartupTest : public AppTest {
 protected:
  // The start went on without a Library: the main window is up with the built-in empty Library,
  // and the start-up windows are gone.
  void ExpectTheBuiltInLibraryShown() {
    EXPECT_TRUE(app_->GetMainFrame()->get_visible());
    EXPECT_TRUE(app_->GetLibraryPath().empty());
    EXPECT_FALSE(app_->GetDesktop()->IsLibraryLoaded());
    EXPECT_EQ(FirstCabinetName(), "Empty");
    EXPECT_TRUE(TitleBecomes("Brenvo - about:blank")) << Title();
    EXPECT_EQ(TheSplash, nullptr);
    EXPECT_EQ(app_->GetProgressMonitor(), nullptr);
  }
};

TEST_F(AppStartupTest, CommandLineLibraryOpensAndHeadsTheRecentList) {
  const std::string path = WriteLibrary("Travel.bvl");
  ASSERT_TRUE(Start({path}));
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(app_->GetLibraryPath(), path);
  EXPECT_TRUE(app_->GetDesktop()->IsLibraryLoaded());
  EXPECT_EQ(FirstCabinetName(), "Cab");
  EXPECT_TRUE(TitleBecomes("Brenvo - Travel - Shelf - about:blank")) << Title();
  EXPECT_EQ(RecentEntry(0), path);
  EXPECT_TRUE(app_->GetMainFrame()->get_visible());
  EXPECT_EQ(TheSplash, nullptr);
  EXPECT_EQ(app_->GetProgressMonitor(), nullptr);
}

// The window comes up before the first Section's web view is made; the view follows once the
// window has been drawn. An address on the command line needs the view at once.
TEST_F(AppStartupTest, FirstSectionViewFollowsTheWindowsFirstDrawing) {
  struct Case {
    const char* what;
    bool with_address;
  };
  for (const Case& c : {Case{"Library only", false}, Case{"Library and an address", true}}) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteLibrary("Travel.bvl");
    std::vector<std::string> arguments{path};
    if (c.with_address) arguments.push_back("about:blank");
    int shown = 0;
    app_ = std::make_unique<CQV_App>();
    app_->SetShownCallback([&] { ++shown; });
    arguments.insert(arguments.begin(), "brenvo");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    ASSERT_TRUE(app_->InitInstance(static_cast<int>(argv.size()), argv.data()));

    CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
    CQV_SectionPages* section = controller.SectionAt(0, 0);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(controller.CurrentSectionPages(), section);
    EXPECT_EQ(section->HasWindows(), c.with_address);
    EXPECT_EQ(controller.SectionWindowsHeld(), !c.with_address);
    EXPECT_EQ(shown, 0);

    EXPECT_TRUE(WaitUntil([&] { return shown == 1 && section->HasWindows(); }));
    EXPECT_FALSE(controller.SectionWindowsHeld());
    ASSERT_NE(section->CurrentView(), nullptr);
    // The page, not the address bar, has the keyboard once the view is there.
    EXPECT_TRUE(gtk_widget_is_focus(section->CurrentView()->browser()->widget()));
    EXPECT_TRUE(TitleBecomes("Brenvo - Travel - Shelf - about:blank")) << Title();
    EXPECT_EQ(shown, 1);
    TearDown();
  }
}

TEST_F(AppStartupTest, FirstRunWithoutLibraryShowsTheBuiltInLibrary) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(app_->IsFirstRun());
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(app_->GetLibraryPath().empty());
  EXPECT_FALSE(app_->GetDesktop()->IsLibraryLoaded());
  EXPECT_EQ(FirstCabinetName(), "Empty");
  EXPECT_TRUE(TitleBecomes("Brenvo - about:blank")) << Title();
  EXPECT_EQ(app_->GetLibraryDisplayName(), "No Library");
}

// Which Library a start opens when the command line names none that exists.
TEST_F(AppStartupTest, StartupLibraryChoice) {
  struct Case {
    const char* what;
    bool first_run;
    bool library_was_open;
    int open_last_library;       // -1: not stored (reads as 1)
    const char* recent;          // "good", "missing", "away" (the command line's file) or ""
    const char* command_line;    // "", "Away.bvl" (missing) or an address
    const char* opened;          // "good", "" (none)
    const char* not_found;       // the command line's file named by 44163, or ""
    const char* missing_notice;  // the file named by 44113, or ""
  };
  const Case cases[] = {
      {"last Library reopened", false, true, -1, "good", "", "good", "", ""},
      {"no Library was open", false, false, -1, "good", "", "", "", ""},
      {"reopening switched off", false, true, 0, "good", "", "", "", ""},
      {"first run takes the recent one", true, false, -1, "good", "", "good", "", ""},
      {"last Library missing", false, true, 1, "missing", "", "", "", "Gone.bvl"},
      // A Library named on the command line that is not there is a Library that cannot be
      // loaded, whatever the last one was: the user is told so, and the start then goes on as
      // without it. It is never called the last loaded Library, which it never was.
      {"missing on the command line, first run", true, false, -1, "", "Away.bvl", "", "Away.bvl",
       ""},
      {"missing on the command line, which was the last Library", false, true, -1, "away",
       "Away.bvl", "", "Away.bvl", ""},
      {"missing on the command line, first run, recent exists", true, false, -1, "good", "Away.bvl",
       "good", "Away.bvl", ""},
      {"missing on the command line, last Library reopened", false, true, -1, "good", "Away.bvl",
       "good", "Away.bvl", ""},
      {"missing on the command line, last Library missing too", false, true, -1, "missing",
       "Away.bvl", "", "Away.bvl", "Gone.bvl"},
      {"missing on the command line, no Library was open", false, false, -1, "good", "Away.bvl",
       "", "Away.bvl", ""},
      {"an address on the command line", false, true, -1, "good", "http://example.test/", "good",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    dialogs_.shown.clear();
    const std::string good = WriteLibrary("Good.bvl");
    if (!c.first_run) MarkNotFirstRun();
    StoreLibraryOpenFlag(c.library_was_open);
    if (c.open_last_library >= 0) {
      ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, kOptionsKeyPath, "Open Last Library",
                                c.open_last_library));
    }
    const std::string kind = c.recent;
    const std::string recent = kind == "good"      ? good
                               : kind == "missing" ? MissingPath("Gone.bvl")
                               : kind == "away"    ? MissingPath("Away.bvl")
                                                   : "";
    if (!recent.empty()) StoreRecent({recent});
    std::vector<std::string> arguments;
    std::string command_line = c.command_line;
    if (command_line == "Away.bvl") command_line = MissingPath("Away.bvl");
    if (!command_line.empty()) arguments.push_back(command_line);

    ASSERT_TRUE(Start(arguments));
    EXPECT_EQ(app_->GetLibraryPath(), std::string(c.opened) == "good" ? good : "");
    EXPECT_EQ(app_->GetDesktop()->IsLibraryLoaded(), std::string(c.opened) == "good");
    std::vector<std::string> notices;
    if (*c.not_found) notices.push_back(FormatText(44163, c.not_found, LoadString(44118)));
    if (*c.missing_notice) notices.push_back(FormatText(44113, c.missing_notice));
    EXPECT_EQ(ShownTexts(), notices);
    for (const ShownMessage& shown : dialogs_.shown) EXPECT_EQ(shown.kind, ShownMessage::kWarning);
    // Only a Library path is taken off the command line; anything else stays to be opened.
    const bool address = command_line.rfind("http", 0) == 0;
    EXPECT_EQ(app_->GetCommandLineInfo().text, address ? command_line : "");
    TearDown();
  }
}

// Besides a Library, the command line opens pages only: a switch that says how the program was
// started names nothing to open, and an address that would run a script in the page shown is
// never run, whether it stands there itself or in a shortcut file named there (which is how the
// desktop hands over the addresses of other programs).
TEST_F(AppStartupTest, TheCommandLineOpensNoSwitchAndNoScript) {
  const std::string shortcut = Glib::build_filename(folder_, "Run.url");
  const std::string script = "javascript:document.title='ran'";
  const std::string text = "[InternetShortcut]\r\nURL=" + script + "\r\n";
  ASSERT_TRUE(WriteBytesToFile(shortcut, Bytes(text.begin(), text.end())));
  const std::vector<std::string> cases[] = {
      {"-Embedding"}, {"/automation"}, {script}, {" JavaScript:document.title='ran'"},
      {shortcut}, {"-Embedding", shortcut}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    TestProfile profile;
    ASSERT_TRUE(Start(arguments));
    CQV_CabinetController& controller = *app_->GetDesktop()->GetCabinetController();
    WebBrowser* browser = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      CQV_SectionPages* section = controller.CurrentSectionPages();
      CQV_WEBView* view = section ? section->CurrentView() : nullptr;
      browser = view ? view->browser() : nullptr;
      return browser && !browser->IsLoading();
    }));
    EXPECT_EQ(browser->LocationURL(), "about:blank");
    // Whatever the engine was handed before is done before a script of the test runs.
    bool done = false;
    std::string title;
    browser->RunScript("document.title", [&](bool, const std::string& result) {
      title = result;
      done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_NE(title, "ran");
    EXPECT_TRUE(dialogs_.shown.empty());
    TearDown();
  }
}

TEST_F(AppStartupTest, LibraryExtensionInCapitalsIsStillALibrary) {
  const std::string path = WriteLibrary("LOUD.BVL");
  ASSERT_TRUE(Start({path}));
  EXPECT_TRUE(app_->GetCommandLineInfo().text.empty());
  EXPECT_EQ(app_->GetLibraryPath(), path);
  // The display name is only cut at the exact extension.
  EXPECT_EQ(app_->GetLibraryDisplayName(), "LOUD.BVL");
}

// A last Library that cannot be loaded (damaged, cut short, too large to be read) is named to
// the user, and the program then starts with the built-in empty Library instead of ending:
// nobody is kept out of it by one bad file. The file and the recent list stay as they were, and
// each start tries the Library again, so that a file put right opens once more.
TEST_F(AppStartupTest, ALastLibraryThatCannotBeLoadedLeavesTheProgramRunning) {
  const Bytes whole = WriteLibraryBytes(kSampleXml);
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> write;
  };
  const Case cases[] = {
      {"not a Library at all",
       [](const std::string& path) {
         return WriteBytesToFile(path, Bytes{'n', 'o', 't'});
       }},
      {"a Library cut short",
       [&](const std::string& path) {
         return WriteBytesToFile(path, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
       }},
      // A file the loader refuses to read, as it would one it has no permission for (which the
      // superuser, who may run the tests, always has).
      {"a file too large to be read",
       [](const std::string& path) {
         std::error_code error;
         std::filesystem::resize_file(path, 300ull << 20, error);
         return !error;
       }},
  };
  // The notice names the file; the reason after it is the loader's.
  std::string notice = FormatText(44163, "Broken.bvl", "");
  notice.resize(notice.find('\n') + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    const std::string path = MissingPath("Broken.bvl");
    ASSERT_TRUE(WriteBytesToFile(path, {}));
    ASSERT_TRUE(c.write(path));
    const auto size = std::filesystem::file_size(path);
    const auto written = std::filesystem::last_write_time(path);
    MarkNotFirstRun();
    StoreLibraryOpenFlag(true);
    StoreRecent({path});
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start + 1));
      dialogs_.Reset();
      ASSERT_TRUE(Start());
      ASSERT_EQ(dialogs_.shown.size(), 1u) << ::testing::PrintToString(ShownTexts());
      EXPECT_EQ(dialogs_.shown[0].kind, ShownMessage::kWarning);
      EXPECT_EQ(dialogs_.shown[0].text.rfind(notice, 0), 0u) << dialogs_.shown[0].text;
      ExpectTheBuiltInLibraryShown();
      CloseAsTheUserDoes();
      EXPECT_EQ(StoredLibraryOpenFlag(), 1);
      EXPECT_EQ(RecentEntry(0), path);
      EXPECT_EQ(std::filesystem::file_size(path), size);
      EXPECT_EQ(std::filesystem::last_write_time(path), written);
    }
    // Put right, the file opens at the next start.
    ASSERT_TRUE(WriteBytesToFile(path, whole));
    dialogs_.Reset();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(dialogs_.shown.empty()) << ::testing::PrintToString(ShownTexts());
    EXPECT_EQ(app_->GetLibraryPath(), path);
    EXPECT_TRUE(TitleBecomes("Brenvo - Broken - Shelf - about:blank")) << Title();
    TearDown();
  }
}

// A user who cancels the password of the start-up Library (one who forgot it, say) still gets
// the program: the main window with the built-in empty Library, as when the last Library is
// missing, and no message.
TEST_F(AppStartupTest, CancelledPasswordStartsWithTheBuiltInLibrary) {
  LibraryWriteOptions options;
  options.isProtected = true;
  options.password = "secret";
  const std::string path = WriteLibrary("Locked.bvl", kSampleXml, options);
  struct Case {
    const char* what;
    bool on_command_line;
  };
  for (const Case& c : {Case{"named on the command line", true}, Case{"the last Library", false}}) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    dialogs_.Reset();
    if (!c.on_command_line) {
      MarkNotFirstRun();
      StoreLibraryOpenFlag(true);
      StoreRecent({path});
    }
    ASSERT_TRUE(Start(c.on_command_line ? std::vector<std::string>{path}
                                        : std::vector<std::string>{}));
    EXPECT_EQ(dialogs_.password_questions, 1);
    EXPECT_TRUE(dialogs_.shown.empty()) << ::testing::PrintToString(ShownTexts());
    ExpectTheBuiltInLibraryShown();
    TearDown();
  }
}

TEST_F(AppStartupTest, RightPasswordOpensAProtectedLibrary) {
  LibraryWriteOptions options;
  options.isProtected = true;
  options.password = "secret";
  const std::string path = WriteLibrary("Locked.bvl", kSampleXml, options);
  dialogs_.password = "secret";
  ASSERT_TRUE(Start({path}));
  EXPECT_TRUE(TitleBecomes("Brenvo - Locked - Shelf - about:blank")) << Title();
}

// After shut-down the "Desktop" value holds exactly what a fresh run leaves, laid out field by
// field: the options, the cabinet view, the desktop's values with the Library open, and the
// main tab control's appearance as the desktop set it up.
TEST_F(AppStartupTest, DesktopValueAfterShutdownIsLaidOutAsExpected) {
  const std::string path = WriteLibrary("State.bvl");
  ASSERT_TRUE(Start({path}));
  app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
  ASSERT_TRUE(app_->GetMainFrame()->IsWindowDestroyed());
  EXPECT_EQ(app_->StateSaveCount(), 1);

  std::vector<std::uint8_t> expected;
  auto byte = [&](std::uint8_t b) { expected.push_back(b); };
  auto ints = [&](std::initializer_list<std::int32_t> values) {
    for (std::int32_t v : values) {
      for (int shift = 0; shift < 32; shift += 8) {
        expected.push_back((static_cast<std::uint32_t>(v) >> shift) & 0xFF);
      }
    }
  };
  byte(3);
  byte(1);
  ints({1, 0, 0, 1, 10, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0});
  byte(1);
  ints({1, 1, 0, 0, 0, 1, 1, 6, 0, 1, 1, 1, 1});  // the first Cabinet, Drawer and Section
  ints({10, 100, 0, 1, 1});
  CCtrlTab2DSettings appearance;
  appearance.nFrameColorMode = 1;  // the frame joins the row, so it follows the Drawer tab
  appearance.clrFrame = RGB(224, 208, 224);
  appearance.nFrameOption = 1;
  appearance.clrDrawerTabBk = RGB(192, 220, 192);
  appearance.clrDrawerSelTabBk = RGB(255, 160, 160);
  appearance.bDrawerGradientBk = 1;
  appearance.nDrawerMargin = 5;
  appearance.clrSectionRowBk = RGB(193, 164, 198);
  appearance.clrSectionTabBk = RGB(192, 220, 192);
  appearance.clrSectionSelTabBk = RGB(255, 160, 160);
  appearance.bSectionGradientBk = 1;
  appearance.nSectionMargin = 5;
  // The two fonts are what the rows use: the toolkit's default font, which differs between
  // systems.
  CCtrlTab2DEx& tabs = *app_->GetDesktop()->GetTabControl();
  tabs.DrawerRow().GetTabFont(appearance.lfDrawerFont);
  tabs.SectionRow().GetTabFont(appearance.lfSectionFont);
  ArchiveWriter record;
  ArchiveTab2DSettings(record, appearance);
  expected.insert(expected.end(), record.bytes().begin(), record.bytes().end());
  ints({0, 0});
  byte(0);
  ints({-1});
  const std::vector<std::uint8_t> stored = StoredDesktopValue();
  ASSERT_EQ(stored.size(), expected.size());
  const auto difference = std::mismatch(stored.begin(), stored.end(), expected.begin());
  EXPECT_EQ(difference.first, stored.end())
      << "first difference at byte " << (difference.first - stored.begin()) << ": stored "
      << int(*difference.first) << ", laid out " << int(*difference.second);
}

// What the stores found as they opened reaches the user once the main window is up, in one
// message box, instead of settings or history gone without a word: a damaged settings file or
// history set aside and replaced, a settings folder that cannot be used. The program runs all
// the same, and leaves what it could not use as it was.
TEST_F(AppStartupTest, WhatTheStoresFoundIsToldOnceTheWindowIsUp) {
  struct Case {
    const char* what;
    bool damaged_settings;
    bool damaged_history;
    bool file_for_settings_folder;
  };
  const Case cases[] = {
      {"a damaged settings file", true, false, false},
      {"a damaged history", false, true, false},
      {"both damaged", true, true, false},
      {"a plain file in place of the settings folder", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    dialogs_.Reset();
    CloseSettingsStore();
    const std::string settings = SettingsStoreFilePath();
    const std::string settings_folder = Glib::path_get_dirname(settings);
    const std::string history = HistoryStoreFilePath();
    const Bytes garbage(4096, 'x');
    const Bytes notes{'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
    g_mkdir_with_parents(Glib::path_get_dirname(history).c_str(), 0700);
    g_mkdir_with_parents(Glib::path_get_dirname(settings_folder).c_str(), 0700);
    if (c.file_for_settings_folder) {
      ASSERT_TRUE(WriteBytesToFile(settings_folder, notes));
    }
    if (c.damaged_settings) {
      g_mkdir_with_parents(settings_folder.c_str(), 0700);
      ASSERT_TRUE(WriteBytesToFile(settings, garbage));
    }
    if (c.damaged_history) {
      ASSERT_TRUE(WriteBytesToFile(history, garbage));
    }

    ASSERT_TRUE(Start({WriteLibrary("Travel.bvl")}));
    ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty(); }));
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    const std::string& text = dialogs_.shown[0].text;
    EXPECT_EQ(dialogs_.shown[0].kind, ShownMessage::kMessageBox);
    EXPECT_EQ(text.find("\"" + settings + "\" was damaged") != std::string::npos,
              c.damaged_settings)
        << text;
    EXPECT_EQ(text.find("\"" + history + "\" was damaged") != std::string::npos,
              c.damaged_history)
        << text;
    EXPECT_EQ(text.find("\"" + settings_folder + "\" cannot be used") != std::string::npos,
              c.file_for_settings_folder)
        << text;
    EXPECT_TRUE(app_->GetMainFrame()->get_visible());
    TearDown();
    EXPECT_EQ(dialogs_.shown.size(), 1u);
    if (c.file_for_settings_folder) {
      std::vector<std::uint8_t> kept;
      EXPECT_TRUE(ReadWholeFile(settings_folder, 1024, kept));
      EXPECT_EQ(kept, notes);
    }
  }
}

// A start whose Library does not open, a damaged one named on the command line or one whose
// password the user cancels, starts the program without a Library and leaves the profile as it
// was: once the user has closed the program, the next plain start opens the last good Library
// (and asks for the password again).
TEST_F(AppStartupTest, AFailedStartKeepsTheLastGoodLibrary) {
  LibraryWriteOptions locked_options;
  locked_options.isProtected = true;
  locked_options.password = "secret";
  const std::string good = WriteLibrary("Good.bvl");
  const std::string broken = WriteGarbage("Broken.bvl");
  const std::string locked = WriteLibrary("Locked.bvl", kSampleXml, locked_options);
  struct Case {
    const char* what;
    std::string last;                    // the last Library, at the top of the recent list
    std::vector<std::string> arguments;  // the failing start's command line
  };
  const Case cases[] = {
      {"a broken Library on the command line", good, {broken}},
      {"a cancelled password on the command line", good, {locked}},
      {"a cancelled password of the last Library", locked, {}},
  };
  MarkNotFirstRun();
  for (const Case& c : cases) {
    StoreLibraryOpenFlag(true);
    StoreRecent({c.last});
    dialogs_.Reset();
    ASSERT_TRUE(Start(c.arguments)) << c.what;
    EXPECT_FALSE(app_->GetDesktop()->IsLibraryLoaded()) << c.what;
    CloseAsTheUserDoes();
    EXPECT_EQ(StoredLibraryOpenFlag(), 1) << c.what;
    EXPECT_EQ(RecentEntry(0), c.last) << c.what;

    // The next plain start opens the last Library again.
    dialogs_.Reset();
    dialogs_.password = "secret";
    ASSERT_TRUE(Start()) << c.what;
    EXPECT_EQ(app_->GetLibraryPath(), c.last) << c.what;
    EXPECT_TRUE(app_->GetDesktop()->IsLibraryLoaded()) << c.what;
    app_->GetMainFrame()->DestroyWindow();
    app_->ExitInstance();
    app_.reset();
  }
}

// The window's style is updated when it is shown and each time it gains or loses the focus; the
// colours the user set stay as they are then, and only a change of theme resets them: the
// Drawer row's colour, and its gradient, which comes on again.
TEST_F(AppStartupTest, ColoursFollowAThemeChangeButNotTheFocus) {
  ASSERT_TRUE(Start({WriteLibrary("Travel.bvl")}));
  CCtrlTab2DEx& tabs = *app_->GetDesktop()->GetTabControl();
  auto drawer_row_colour = [&] {
    CCtrlTab2DSettings settings;
    tabs.GetSettings(settings);
    return settings.clrDrawerRowBk;
  };
  auto drawer_gradient = [&] {
    CCtrlTab2DSettings settings;
    tabs.GetSettings(settings);
    return settings.bDrawerGradientBk;
  };
  {
    // The appearance the settings apply, with the Drawer row's gradient off.
    CCtrlTab2DSettings settings;
    tabs.GetSettings(settings);
    settings.bDrawerGradientBk = 0;
    tabs.SetSettings(settings);
  }
  ASSERT_EQ(drawer_gradient(), 0);
  tabs.SetDrawerRowBkColor(RGB(1, 2, 3));
  for (int i = 0; i < 3; ++i) {
    app_->GetMainFrame()->set_state_flags(Gtk::STATE_FLAG_BACKDROP, false);
    DrainEvents();
    app_->GetMainFrame()->unset_state_flags(Gtk::STATE_FLAG_BACKDROP);
    app_->GetMainFrame()->reset_style();
    DrainEvents();
  }
  EXPECT_EQ(drawer_row_colour(), RGB(1, 2, 3));
  EXPECT_EQ(drawer_gradient(), 0);

  Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
  const Glib::ustring theme = settings->property_gtk_theme_name().get_value();
  settings->property_gtk_theme_name() = theme == "HighContrast" ? "Adwaita" : "HighContrast";
  EXPECT_EQ(drawer_row_colour(), kDefaultColor);
  EXPECT_EQ(drawer_gradient(), 1);
  EXPECT_EQ(tabs.DrawerRow().colours().clrGradient, GetVisualStyleTabColor(true));
  settings->property_gtk_theme_name() = theme;
}

}  // namespace
}  // namespace brenvo_test
