// The main window's size, position and maximised state from one run to the next, on screens
// that exist.
#include <gdk/gdk.h>

#include <vector>

#include "app_test_fixture.h"
#include "platform/frame_window.h"

namespace brenvo_test {
namespace {

bool operator==(const FramePlacement& a, const FramePlacement& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.maximized == b.maximized;
}

std::string Describe(const FramePlacement& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(p.width) + "x" +
         std::to_string(p.height) + (p.maximized ? " maximised" : "");
}

// A place kept while another screen was there, or a larger one, comes back wholly on a screen
// there is now: on the one it overlaps most, else on the primary screen (the first).
TEST(FramePlacementTest, APlaceIsKeptOnAScreenThatExists) {
  const std::vector<GdkRectangle> one = {{0, 0, 1280, 1024}};
  // The primary screen first, a larger one on its right.
  const std::vector<GdkRectangle> two = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  struct Case {
    const char* what;
    const std::vector<GdkRectangle>* screens;
    FramePlacement kept;
    FramePlacement given;
  };
  const Case cases[] = {
      {"on the screen", &one, {100, 80, 900, 650, false}, {100, 80, 900, 650, false}},
      {"on a screen that went", &one, {3000, 200, 900, 650, true}, {380, 200, 900, 650, true}},
      {"above and left of it", &one, {-2000, -500, 900, 650, false}, {0, 0, 900, 650, false}},
      {"half off its edge", &one, {1000, 900, 900, 650, false}, {380, 374, 900, 650, false}},
      {"larger than it", &one, {50, 50, 1600, 1200, false}, {0, 0, 1280, 1024, false}},
      {"on the second screen", &two, {1500, 100, 900, 650, false}, {1500, 100, 900, 650, false}},
      {"mostly on the second", &two, {1000, 100, 900, 650, false}, {1280, 100, 900, 650, false}},
      {"below both", &two, {1500, 3000, 900, 650, false}, {380, 374, 900, 650, false}},
  };
  for (const Case& c : cases) {
    const FramePlacement given = KeepOnScreen(c.kept, *c.screens);
    EXPECT_TRUE(given == c.given) << c.what << ": " << Describe(given);
  }
  EXPECT_TRUE(KeepOnScreen(cases[1].kept, {}) == cases[1].kept) << "without screens";
}

class WindowPlacementTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    MarkNotFirstRun();
    library_ = WriteLibrary("Placed.bvl");
  }
  void StartShown() {
    ASSERT_TRUE(Start({library_}));
    ASSERT_TRUE(WaitUntil([&] { return Frame().get_mapped(); }));
  }
  CQV_MainFrame& Frame() { return *app_->GetMainFrame(); }
  FramePlacement Shown() {
    FramePlacement shown;
    Frame().get_position(shown.x, shown.y);
    Frame().get_size(shown.width, shown.height);
    shown.maximized = Frame().IsMaximized();
    return shown;
  }
  // Maximises the window as a window manager does: it says so in the window's state property
  // and gives the window the size of the screen.
  void MaximizeAsTheWindowManagerDoes() {
    GdkWindow* window = Frame().get_window()->gobj();
    const GdkAtom states[] = {gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"),
                              gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_HORZ")};
    gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(states), 2);
    ASSERT_TRUE(WaitUntil([&] { return Frame().IsMaximized(); }));
    gdk_window_move_resize(window, 0, 0, 1280, 1024);
    ASSERT_TRUE(WaitUntil([&] { return Shown().width == 1280; })) << Describe(Shown());
  }

  std::string library_;
};

// Resized and moved, the window comes back so; maximised, it comes back maximised, with the
// place it had before it was maximised to go back to. A place kept on a screen that is no
// longer there comes back on the screen there is.
TEST_F(WindowPlacementTest, SizePositionAndMaximisedStateComeBackOnTheNextStart) {
  StartShown();
  Frame().resize(900, 650);
  Frame().move(40, 30);
  const FramePlacement placed{40, 30, 900, 650, false};
  ASSERT_TRUE(WaitUntil([&] { return Shown() == placed && Frame().NormalPlacement() == placed; }))
      << Describe(Shown());
  ASSERT_NO_FATAL_FAILURE(CloseAsTheUserDoes());

  StartShown();
  EXPECT_TRUE(WaitUntil([&] { return Shown() == placed; })) << Describe(Shown());
  MaximizeAsTheWindowManagerDoes();
  EXPECT_TRUE(Frame().NormalPlacement() == placed) << Describe(Frame().NormalPlacement());
  ASSERT_NO_FATAL_FAILURE(CloseAsTheUserDoes());

  StartShown();
  EXPECT_TRUE(WaitUntil([&] { return Frame().IsMaximized(); }));
  EXPECT_TRUE(Frame().NormalPlacement() == placed) << Describe(Frame().NormalPlacement());
  ASSERT_NO_FATAL_FAILURE(CloseAsTheUserDoes());

  // The screen the window was on has gone: its place is on no screen of the test display.
  RegKey key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Settings\\Brenvo-Window"),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Left", 20000), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Top", 15000), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword("Maximized", 0), ERROR_SUCCESS);
  StartShown();
  GdkRectangle screen;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default())
                               ? gdk_display_get_primary_monitor(gdk_display_get_default())
                               : gdk_display_get_monitor(gdk_display_get_default(), 0),
                           &screen);
  EXPECT_TRUE(WaitUntil([&] {
    const FramePlacement shown = Shown();
    return shown.width == 900 && shown.height == 650 && shown.x >= screen.x &&
           shown.y >= screen.y && shown.x + shown.width <= screen.x + screen.width &&
           shown.y + shown.height <= screen.y + screen.height;
  })) << Describe(Shown());
  EXPECT_FALSE(Frame().IsMaximized());
}

}  // namespace
}  // namespace brenvo_test
