// The new-window policy's choice between a Page-Tab and a popup window, and where a window a
// page opened may go on the screen.

#include "browser/new_window_policy.h"

#include <gtest/gtest.h>

#include <climits>

#include "browser/popup_view.h"

namespace {

constexpr unsigned kAllSwitches = kNewPageCauseSwitchBits;

// Each row's cause bits and switch mask go to ChooseNewWindowKind. Any cause whose switch is on
// gives a Page-Tab. A cause with its switch off, or no cause at all, gives a popup. The forcing
// bits override the switches, and the popup bit wins over the Page-Tab bit.
TEST(NewWindowPolicyTest, TheCauseAndItsSwitchChooseTheKindOfWindow) {
  struct Case {
    const char* name;
    unsigned cause;
    unsigned switches;
    int kind;
  };
  const Case cases[] = {
      {"site popup with its switch on", kNewPageCauseSitePopup, kAllSwitches, kNewWindowPageTab},
      {"site popup with its switch off", kNewPageCauseSitePopup,
       kAllSwitches & ~kNewPageCauseSitePopup, kNewWindowPopup},
      {"site popup and open-in-new-window, only the latter's switch on",
       kNewPageCauseSitePopup | kNewPageCauseOpenInNewWindow, kNewPageCauseOpenInNewWindow,
       kNewWindowPageTab},
      {"no cause at all", 0, kAllSwitches, kNewWindowPopup},
      {"both forcing bits: the popup wins", kNewPageCauseForcePopup | kNewPageCauseForcePageTab,
       kAllSwitches, kNewWindowPopup},
      {"forced popup over a cause whose switch is on",
       kNewPageCauseForcePopup | kNewPageCauseOpenInNewWindow, kAllSwitches, kNewWindowPopup},
      {"forced Page-Tab with every switch off", kNewPageCauseForcePageTab, 0, kNewWindowPageTab},
      {"the tenth switch", kNewPageCauseHistory, kNewPageCauseHistory, kNewWindowPageTab},
      {"a bit beyond the switches", 0x400, kAllSwitches, kNewWindowPopup},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseNewWindowKind(c.cause, c.switches), c.kind) << c.name;
  }
}

TEST(NewWindowPolicyTest, APopupWithoutItsManagerOpensNothing) {
  // Clearing the factory leaves a forced popup with nothing to make it.
  SetPopupWindowFactory({});
  // Both outputs start non-null, so the checks at the end show that OpenNewWindow writes null to
  // each when it opens nothing.
  WebBrowser* browser = reinterpret_cast<WebBrowser*>(1);
  NewWindowResult result;
  result.view = reinterpret_cast<CQVH_HTMLView*>(1);
  EXPECT_EQ(OpenNewWindow(nullptr, nullptr, nullptr, kNewPageCauseForcePopup, kAllSwitches,
                          &browser, &result),
            kNewWindowNothing);
  EXPECT_EQ(browser, nullptr);
  EXPECT_EQ(result.view, nullptr);
}

// The asked page height grows by kBars to the window's height, so 200 becomes 290. The result is
// held to at least 100 by 100 and is then moved or shrunk to fit the work area, so 1 by 1 gives
// 100 by 100.
TEST(PopupPlacementTest, TheWindowStaysOnTheWorkAreaWithASensibleSize) {
  const PopupRect work{0, 0, 1280, 1000};
  const PopupRect frame{50, 60, 800, 600};
  constexpr int kBars = 90;  // what the frame adds above and below the page
  struct Case {
    const char* name;
    WindowFeatures features;
    PopupRect expected;
  };
  auto asked = [](int left, int top, int width, int height) {
    WindowFeatures f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    return f;
  };
  // Past the edges, x becomes 1280 - 300 = 980 and y becomes 1000 - 290 = 710, the furthest the
  // window can go and stay whole. A size larger than the screen is cut to 1280 by 1000 at 0,0.
  const Case cases[] = {
      // The engine reports a window asked for at 0,0 as it reports one asked for nowhere.
      {"size only, or a place at 0,0: the frame keeps its place", asked(0, 0, 300, 200),
       {50, 60, 300, 290}},
      {"place and size inside the screen", asked(100, 120, 300, 200), {100, 120, 300, 290}},
      {"nothing asked", asked(0, 0, 0, 0), {50, 60, 800, 600}},
      {"a tiny window grows to the least size", asked(10, 10, 1, 1), {10, 10, 100, 100}},
      {"larger than the screen", asked(10, 10, 5000, 4000), {0, 0, 1280, 1000}},
      {"off to the left and above", asked(-500, -300, 300, 200), {0, 0, 300, 290}},
      {"beyond the right and lower edges", asked(2000, 1500, 300, 200), {980, 710, 300, 290}},
      {"a negative size counts by its size", asked(0, 0, -300, -200), {50, 60, 300, 290}},
      {"numbers at the ends of the range",
       asked(INT_MIN, INT_MAX, INT_MAX, INT_MIN + 1),
       {0, 0, 1280, 1000}},
  };
  for (const Case& c : cases) {
    // Width and height are checked one by one, so a failure names the field that differs.
    const PopupRect placed = PlacePopupWindow(c.features, frame, 0, kBars, work);
    EXPECT_EQ(placed.x, c.expected.x) << c.name;
    EXPECT_EQ(placed.y, c.expected.y) << c.name;
    EXPECT_EQ(placed.width, c.expected.width) << c.name;
    EXPECT_EQ(placed.height, c.expected.height) << c.name;
  }
  // A work area that does not start at the screen's corner (a panel on the left and on top).
  const PopupRect inset{64, 32, 1216, 968};
  // A top of 5 is not 0,0, so it counts as a place asked for and the frame's place is not kept.
  // The asked 0,5 is then pushed inside the area to 64,32.
  const PopupRect placed = PlacePopupWindow(asked(0, 5, 300, 200), frame, 0, kBars, inset);
  EXPECT_EQ(placed.x, 64);
  EXPECT_EQ(placed.y, 32);
}

}  // namespace
