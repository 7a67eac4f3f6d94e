// The question at start-up whether the program should be the default browser: when it is
// asked, what each answer writes, and how it looks.
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_test_fixture.h"
#include "platform/associations.h"
#include "support/tool_run.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

Gtk::Dialog* ShownDialog(const std::string& name) { return ShownNamed(name); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DefaultBrowserQuestionTest : public AppTest {
 protected:
  static void SwitchQuestionOn() {
    SetRegistryKey("Corvanta");
    ASSERT_TRUE(WriteProfileInt(kAskDefaultBrowserSection, kAskDefaultBrowserEntry, 1));
  }
  static unsigned StoredSwitch() {
    return GetProfileInt(kAskDefaultBrowserSection, kAskDefaultBrowserEntry, 77);
  }
};

// The program asks while its splash window shows, before the Library is read; each answer
// writes what it says, and the program goes on starting.
TEST_F(DefaultBrowserQuestionTest, EachAnswerWritesWhatItSays) {
  enum Answer { kYes, kNo, kClose };
  struct Case {
    const char* what;
    Answer answer;
    bool keep_asking;
    unsigned stored_switch;
    bool made_default;
  };
  const Case cases[] = {
      {"Yes, keep asking", kYes, true, 1, true}, {"Yes, stop asking", kYes, false, 0, true},
      {"No, stop asking", kNo, false, 0, false}, {"No, keep asking", kNo, true, 1, false},
      {"closed", kClose, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProfile profile;
    SwitchQuestionOn();
    bool library_was_read = true;
    bool box_was_ticked = false;
    bool below_splash = false;
    CallWhenReady([] { return ShownDialog("default-browser-dialog") != nullptr; },
                  [&] {
                    Gtk::Dialog& dialog = *ShownDialog("default-browser-dialog");
                    library_was_read = app_->GetDesktop() != nullptr;
                    auto* box = FindNamed<Gtk::CheckButton>(dialog, "always-check");
                    ASSERT_NE(box, nullptr);
                    box_was_ticked = box->get_active();
                    if (TheSplash) {
                      // Centred under the splash window, its top at the splash window's bottom.
                      int splash_x = 0, splash_y = 0, splash_width = 0, splash_height = 0;
                      int x = 0, y = 0, width = 0, height = 0;
                      TheSplash->get_position(splash_x, splash_y);
                      TheSplash->get_size(splash_width, splash_height);
                      dialog.get_position(x, y);
                      dialog.get_size(width, height);
                      below_splash = y == splash_y + splash_height &&
                                     std::abs((x + width / 2) - (splash_x + splash_width / 2)) <= 1;
                    }
                    if (c.answer == kYes && c.keep_asking) {
                      SaveWindowShot(dialog.get_window()->gobj(), "default_browser_question.png");
                    }
                    box->set_active(c.keep_asking);
                    if (c.answer == kYes) {
                      FindNamed<Gtk::Button>(dialog, "yes")->clicked();
                    } else if (c.answer == kNo) {
                      FindNamed<Gtk::Button>(dialog, "no")->clicked();
                    } else {
                      dialog.response(Gtk::RESPONSE_DELETE_EVENT);
                    }
                  },
                  "the start-up question never showed");
    ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
    EXPECT_FALSE(library_was_read);
    EXPECT_TRUE(box_was_ticked);
    EXPECT_TRUE(below_splash);
    EXPECT_EQ(app_->GetLibraryPath(), Glib::build_filename(folder_, "Lib.bvl"));
    EXPECT_EQ(StoredSwitch(), c.stored_switch);
    const std::string list = ReadText(MimeAppsListPath());
    for (const DefaultBrowserClass& kind : DefaultBrowserClassTable()) {
      const std::string line = std::string(kind.content_type) + "=brenvo.desktop;";
      EXPECT_EQ(list.find(line) != std::string::npos, c.made_default) << line << "\n" << list;
    }
    EXPECT_EQ(g_file_test(DesktopEntryPath().c_str(), G_FILE_TEST_EXISTS), c.made_default);
    EXPECT_TRUE(dialogs_.shown.empty());
    TearDown();
  }
}

// Without the switch, as on a first installation, no question holds up the start.
TEST_F(DefaultBrowserQuestionTest, NotAskedUnlessSwitchedOn) {
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  EXPECT_EQ(StoredSwitch(), 77u);
  EXPECT_FALSE(g_file_test(MimeAppsListPath().c_str(), G_FILE_TEST_EXISTS));
}

// When the list of default programs cannot be changed, Yes tells the user why, and the list is
// left as it was.
TEST_F(DefaultBrowserQuestionTest, YesReportsAListThatCannotBeChanged) {
  SwitchQuestionOn();
  const std::string damaged = "[Default Applications\nnot a list\n";
  {
    std::filesystem::create_directories(std::filesystem::path(MimeAppsListPath()).parent_path());
    std::ofstream(MimeAppsListPath(), std::ios::binary) << damaged;
  }
  CallWhenReady(
      [] { return ShownDialog("default-browser-dialog") != nullptr; },
      [] { FindNamed<Gtk::Button>(*ShownDialog("default-browser-dialog"), "yes")->clicked(); },
      "the start-up question never showed");
  ASSERT_TRUE(Start({WriteLibrary("Lib.bvl")}));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_NE(dialogs_.shown[0].text.find(MimeAppsListPath()), std::string::npos);
  EXPECT_NE(dialogs_.shown[0].text.find("damaged"), std::string::npos);
  EXPECT_EQ(ReadText(MimeAppsListPath()), damaged);
  // The switch was still saved: the answer about asking again was the user's to give.
  EXPECT_EQ(StoredSwitch(), 1u);
}

// The desktop's default programs as a new process reads them: with all five kinds already the
// program's no question is asked, and Yes writes only the kinds that were missing.
TEST_F(DefaultBrowserQuestionTest, WhatTheQuestionAsksDependsOnWhatTheDesktopSays) {
  SwitchQuestionOn();
  std::string error;
  ASSERT_TRUE(MakeDefaultBrowser(&error)) << error;
  ToolRun run = RunTool("brenvo-default-browser", {"ask", "yes", "tick"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("asked 0 box -1\nstate 1000003f"), std::string::npos) << run.output;

  // Another program took https; the question is asked again and Yes takes back only https.
  ASSERT_TRUE(RegisterDefaultBrowser(0, kDefaultBrowserHttps, &error)) << error;
  const std::string before = ReadText(MimeAppsListPath());
  run = RunTool("brenvo-default-browser", {"ask", "yes", "clear"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("asked 1 box 1\nstate 0000003f"), std::string::npos) << run.output;
  EXPECT_NE(before, ReadText(MimeAppsListPath()));

  // No with the box cleared writes the switch and nothing else.
  ASSERT_TRUE(
      RegisterDefaultBrowser(kDefaultBrowserAsk, kDefaultBrowserAsk | kDefaultBrowserHttp, &error))
      << error;
  const std::string without_http = ReadText(MimeAppsListPath());
  run = RunTool("brenvo-default-browser", {"ask", "no", "clear"});
  EXPECT_NE(run.output.find("asked 1 box 1\nstate 0000003b"), std::string::npos) << run.output;
  EXPECT_EQ(ReadText(MimeAppsListPath()), without_http);
  EXPECT_EQ(StoredSwitch(), 0u);
}

}  // namespace
}  // namespace brenvo_test
