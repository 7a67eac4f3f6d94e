// The frame window: every close request passes the frame's close check, bars by id, and the
// bar layout kept between runs.
#include "platform/frame_window.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "platform/main_loop.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

class TestFrame : public CFrameWnd {
 public:
  TestFrame() {
    SetMenuBar(menu_, 1);
    AddToolBar(tools_, 2);
    SetSidePane(side_, 3, 150);
    SetClient(client_);
    SetStatusBar(status_, 4);
    for (Gtk::Widget* bar :
         {static_cast<Gtk::Widget*>(&menu_), static_cast<Gtk::Widget*>(&tools_),
          static_cast<Gtk::Widget*>(&side_), static_cast<Gtk::Widget*>(&status_)}) {
      bar->show();
    }
  }
  bool allow_close = false;
  int close_checks = 0;
  int destroyed = 0;
  // Counts the close checks where the test can read it after the frame is gone.
  int* checks_seen = nullptr;

 protected:
  bool CanCloseFrame() override {
    ++close_checks;
    if (checks_seen) ++*checks_seen;
    return allow_close;
  }
  void OnDestroy() override { ++destroyed; }

 private:
  Gtk::Label menu_{"menu"}, tools_{"tools"}, side_{"side"}, client_{"client"}, status_{"status"};
};

TEST(FrameWindow, EveryCloseRequestAsksTheFrame) {
  BRENVO_REQUIRE_DISPLAY();
  TestFrame frame;
  frame.show();
  frame.close();  // the window manager's close button
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return frame.close_checks == 1; }));
  EXPECT_FALSE(frame.IsWindowDestroyed());
  EXPECT_TRUE(frame.get_visible());

  frame.PostSysCommand(SC_CLOSE);
  EXPECT_EQ(frame.close_checks, 1);  // posted: it comes later
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return frame.close_checks == 2; }));

  frame.allow_close = true;
  frame.SendSysCommand(SC_CLOSE);
  EXPECT_TRUE(frame.IsWindowDestroyed());
  EXPECT_FALSE(frame.get_visible());
  // Once destroyed, nothing closes it a second time.
  frame.SendSysCommand(SC_CLOSE);
  frame.DestroyWindow();
  EXPECT_EQ(frame.destroyed, 1);
  EXPECT_EQ(frame.close_checks, 3);
}

// A close posted to a frame that is then deleted never reaches it: its close check does not run.
TEST(FrameWindow, PostedCloseOfAFrameThatIsGoneIsDropped) {
  BRENVO_REQUIRE_DISPLAY();
  int checks = 0;
  {
    TestFrame frame;
    frame.checks_seen = &checks;
    frame.allow_close = true;
    frame.PostSysCommand(SC_CLOSE);
  }
  // Posted calls run in the order they were posted: once this one has run, the frame's close
  // has been run or dropped.
  bool later_call_ran = false;
  PostCall([&later_call_ran] { later_call_ran = true; });
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return later_call_ran; }));
  EXPECT_EQ(checks, 0);
}

TEST(FrameWindow, BarsByIdAndTheirLayoutBetweenRuns) {
  BRENVO_REQUIRE_DISPLAY();
  const std::string key = "Software\\Corvanta\\Brenvo\\Settings\\Bars";
  {
    TestFrame frame;
    EXPECT_EQ(frame.ControlBarIds(), (std::vector<unsigned>{1, 2, 3, 4}));
    EXPECT_EQ(frame.GetControlBar(9), nullptr);
    frame.ShowControlBar(9, false);  // an unknown id changes nothing
    frame.ShowControlBar(2, false);
    frame.ShowControlBar(3, false);
    EXPECT_FALSE(frame.IsControlBarVisible(2));
    EXPECT_TRUE(frame.IsControlBarVisible(4));
    ASSERT_TRUE(frame.SaveBarState(key));
  }
  TestFrame next;
  next.LoadBarState(key);
  EXPECT_TRUE(next.IsControlBarVisible(1));
  EXPECT_FALSE(next.IsControlBarVisible(2));
  EXPECT_FALSE(next.IsControlBarVisible(3));
  EXPECT_TRUE(next.IsControlBarVisible(4));
  // A key that is not there leaves the bars as they are.
  TestFrame fresh;
  fresh.LoadBarState("Software\\Corvanta\\Brenvo\\Settings\\None");
  EXPECT_TRUE(fresh.IsControlBarVisible(2));
}

TEST(FrameWindow, CaptionComesAndGoes) {
  BRENVO_REQUIRE_DISPLAY();
  TestFrame frame;
  frame.SetCaption(false);
  EXPECT_FALSE(frame.HasCaption());
  frame.SetCaption(true);
  EXPECT_TRUE(frame.HasCaption());
  EXPECT_FALSE(frame.IsMaximized());
}

}  // namespace
