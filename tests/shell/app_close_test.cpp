// The close query: its questions about busy popup windows, open dialogs and popups, the
// answer the user gives, and the retry while popup windows are still closing.
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "app_test_fixture.h"
#include "res/command_ids.h"

namespace brenvo_test {
namespace {

// The popup manager as the close query sees it.
class FakePopups : public IQV_PopupWindows {
 public:
  int GetPopupCount() override { return popups; }
  int CountBusyPopups() override { return busy; }
  bool CloseAllPopups() override {
    ++close_requests;
    if (close_succeeds) popups = 0;
    return popups == 0;
  }
  int popups = 0;
  int busy = 0;
  bool close_succeeds = true;
  int close_requests = 0;
};

class AppCloseTest : public AppTest {
 protected:
  void StartWithPopups() {
    ASSERT_TRUE(Start());
    app_->SetPopupWindows(&popups_);
  }
  // Opens `count` visible windows of the program besides the main window.
  void OpenWindows(int count) {
    for (int i = 0; i < count; ++i) {
      auto window = std::make_unique<Gtk::Window>();
      window->show();
      windows_.push_back(std::move(window));
    }
  }
  void TearDown() override {
    windows_.clear();
    AppTest::TearDown();
  }

  FakePopups popups_;
  std::vector<std::unique_ptr<Gtk::Window>> windows_;
};

// The close questions as the user reads them, with their counts filled in.
constexpr const char* kBusyPopupQuestion =
    "There are(is) 1 popup window(s) with open dialog box(es). Before closing Brenvo please close "
    "dialogs in all popup windows!";
constexpr const char* kTwoDialogsQuestion =
    "There are 2 open dialog boxes. All kind of downloads started through Brenvo will be canceled "
    "by closing the program.\nShould Brenvo be closed ?";
constexpr const char* kOneDialogQuestion =
    "There are 1 open dialog boxes. All kind of downloads started through Brenvo will be canceled "
    "by closing the program.\nShould Brenvo be closed ?";
constexpr const char* kTwoPopupsQuestion =
    "There are 2 open popup WEB Windows. If you close Brenvo, this Windows will be closed too!\n"
    "Should Brenvo be closed ?";
constexpr const char* kDialogAndPopupQuestion =
    "There are 1 open dialog boxes. All kind of downloads started through Brenvo will be canceled "
    "by closing the program.\nThere are also 1 open popup WEB Windows, which will be closed too!\n"
    "Should Brenvo be closed ?";

TEST_F(AppCloseTest, QuestionsAndAnswers) {
  struct Case {
    const char* what;
    int popups, busy, other_windows;
    int answer;
    bool closes;
    std::string question;  // empty: none
    bool retry;
  };
  const Case cases[] = {
      {"nothing open", 0, 0, 0, IDOK, true, "", false},
      {"a busy popup", 1, 1, 1, IDOK, false, kBusyPopupQuestion, false},
      {"dialogs only, yes", 0, 0, 2, IDOK, true, kTwoDialogsQuestion, false},
      {"dialogs only, no", 0, 0, 1, CQV_WarningDlg::kNo, false, kOneDialogQuestion, false},
      {"two popups and nothing else", 2, 0, 2, IDOK, true, kTwoPopupsQuestion, false},
      {"a popup and a dialog", 1, 0, 2, IDOK, true, kDialogAndPopupQuestion, false},
      {"a popup and a dialog, closed with Esc", 1, 0, 2, IDCANCEL, false, kDialogAndPopupQuestion,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithPopups();
    popups_ = FakePopups();
    popups_.popups = c.popups;
    popups_.busy = c.busy;
    // The popups stand for windows of their own among the other windows.
    OpenWindows(c.other_windows);
    dialogs_.shown.clear();
    dialogs_.question_answer = c.answer;

    app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
    EXPECT_EQ(app_->GetMainFrame()->IsWindowDestroyed(), c.closes);
    if (c.question.empty()) {
      EXPECT_TRUE(dialogs_.shown.empty());
    } else {
      ASSERT_EQ(dialogs_.shown.size(), 1u);
      EXPECT_EQ(dialogs_.shown[0].text, c.question);
    }
    EXPECT_EQ(app_->StateSaveCount(), c.closes ? 1 : 0);
    EXPECT_EQ(app_->GetMainFrame()->IsCloseRetryTimerSet(), c.retry);
    TearDown();
  }
}

// Popups that do not close at once: the close is refused without a word and retried by the
// frame until the last one is gone; the user is not asked again.
TEST_F(AppCloseTest, CloseIsRetriedUntilThePopupsAreGone) {
  StartWithPopups();
  popups_.popups = 2;
  popups_.close_succeeds = false;
  OpenWindows(2);
  app_->GetMainFrame()->SendSysCommand(SC_CLOSE);
  EXPECT_FALSE(app_->GetMainFrame()->IsWindowDestroyed());
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(app_->IsCloseConfirmed());
  EXPECT_TRUE(app_->GetMainFrame()->IsCloseRetryTimerSet());

  // A retry that still finds popups asks nothing and tries again later.
  ASSERT_TRUE(WaitUntil([&] { return !app_->GetMainFrame()->IsCloseRetryTimerSet(); }));
  ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsCloseRetryTimerSet(); }));
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_FALSE(app_->GetMainFrame()->IsWindowDestroyed());

  popups_.popups = 0;
  ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsWindowDestroyed(); }));
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(app_->StateSaveCount(), 1);
}

// The window manager's close button takes the same road as every other close request.
TEST_F(AppCloseTest, WindowManagerCloseIsAskedToo) {
  StartWithPopups();
  popups_.popups = 1;
  popups_.busy = 1;
  app_->GetMainFrame()->close();  // a delete event, as the close button sends
  ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty(); }));
  EXPECT_EQ(dialogs_.shown[0].text, kBusyPopupQuestion);
  EXPECT_FALSE(app_->GetMainFrame()->IsWindowDestroyed());
  EXPECT_TRUE(app_->GetMainFrame()->get_visible());

  popups_.busy = 0;
  popups_.popups = 0;
  app_->GetMainFrame()->close();
  ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsWindowDestroyed(); }));
  EXPECT_TRUE(IsQuitRequested());
}

TEST_F(AppCloseTest, ExitCommandClosesThroughTheSameQuestions) {
  StartWithPopups();
  OpenWindows(1);
  dialogs_.question_answer = CQV_WarningDlg::kNo;
  EXPECT_TRUE(Dispatch(ID_APP_EXIT, kCommandFromMenu));
  ASSERT_TRUE(WaitUntil([&] { return !dialogs_.shown.empty(); }));
  EXPECT_EQ(dialogs_.shown[0].text, kOneDialogQuestion);
  EXPECT_FALSE(app_->GetMainFrame()->IsWindowDestroyed());

  dialogs_.question_answer = IDOK;
  Dispatch(ID_APP_EXIT, kCommandFromAccelerator);
  ASSERT_TRUE(WaitUntil([&] { return app_->GetMainFrame()->IsWindowDestroyed(); }));
}

}  // namespace
}  // namespace brenvo_test
