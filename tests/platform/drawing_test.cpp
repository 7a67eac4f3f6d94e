// The drawing services: colour byte order, gradient directions, line ends, clipping, text
// fitting and the real Pango metrics, all on image surfaces without a display.

#include "platform/drawing.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  // The surface member is declared before dc, so it is built first; dc's initializer reads it, and
  // swapping the two declarations would hand the canvas an empty pointer.
  CanvasTest()
      : surface(Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 100, 100)),
        dc(Cairo::Context::create(surface), PangoTextMetrics::Shared()) {
    // A white background lets every test tell inked pixels (0) from untouched ones (0xFFFFFF).
    dc.FillRect({0, 0, 100, 100}, RGB(255, 255, 255));
  }
  COLORREF At(int x, int y) { return PixelAt(surface, x, y); }
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  CairoCanvas dc;
};

TEST(Colours, StoredFormAndLighten) {
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(GetRValue(0x030201), 1);
  EXPECT_EQ(GetBValue(0x030201), 3);
  // Each channel is scaled by the percentage and capped at 255: 100*150/100 = 150, 200*150/100 =
  // 300 becomes 255, and 10*150/100 = 15.
  EXPECT_EQ(Lighten(RGB(100, 200, 10), 150), RGB(150, 255, 15));
  EXPECT_EQ(Lighten(kDefaultColor, 120), RGB(255, 255, 255)) << "the high byte is dropped";
  EXPECT_EQ(Lighten(RGB(99, 0, 0), 120), RGB(118, 0, 0)) << "truncated";
}

TEST_F(CanvasTest, ColoursKeepTheirByteOrder) {
  dc.FillRect({0, 0, 10, 10}, RGB(255, 0, 0));
  dc.FillRect({10, 0, 20, 10}, RGB(0, 0, 255));
  EXPECT_EQ(At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(At(15, 5), RGB(0, 0, 255));
  // And through cairo's own pixel layout: red is the high byte of an RGB24 pixel.
  surface->flush();
  // This reads the raw pixel at (5,5): 5 rows of stride bytes, then 5 pixels of 4 bytes each. The
  // flush makes cairo's pending drawing reach the data first. Red shows as 0xFF0000 here, but as
  // 0x0000FF in a COLORREF, so the canvas must swap the byte order.
  uint32_t px =
      *reinterpret_cast<const uint32_t*>(surface->get_data() + 5 * surface->get_stride() + 5 * 4);
  EXPECT_EQ(px & 0xFFFFFF, 0xFF0000u);
}

struct GradientCase {
  int angle;
  Point first_end;   // where the first colour lies
  Point second_end;  // where the second colour lies
};

class GradientDirection : public CanvasTest, public ::testing::WithParamInterface<GradientCase> {};

// Angles count counter-clockwise with y pointing up, so 90 runs from the bottom row (y = 99) to
// the top (y = 0). The 20 and 235 limits allow for interpolation at the edge pixels. Neither
// colour has blue, so blue stays 0 everywhere.
TEST_P(GradientDirection, RunsFromFirstToSecondCounterClockwiseWithYUp) {
  const GradientCase& c = GetParam();
  dc.FillGradient({0, 0, 100, 100}, RGB(0, 0, 0), RGB(255, 0, 0), c.angle);
  EXPECT_LT(GetRValue(At(c.first_end.x, c.first_end.y)), 20) << c.angle;
  EXPECT_GT(GetRValue(At(c.second_end.x, c.second_end.y)), 235) << c.angle;
  EXPECT_EQ(GetBValue(At(50, 50)), 0);
}

// At 45 the first colour sits at the bottom-left corner and the second at the top-right.
INSTANTIATE_TEST_SUITE_P(Angles, GradientDirection,
                         ::testing::Values(GradientCase{0, {0, 50}, {99, 50}},
                                           GradientCase{90, {50, 99}, {50, 0}},
                                           GradientCase{180, {99, 50}, {0, 50}},
                                           GradientCase{270, {50, 0}, {50, 99}},
                                           GradientCase{45, {0, 99}, {99, 0}}),
                         [](const ::testing::TestParamInfo<GradientCase>& info) {
                           // Each case's name comes from its angle, for example "Angle270".
                           return "Angle" + std::to_string(info.param.angle);
                         });

// With the switch on, the gradient changes only from top to bottom. That is why the left and right
// ends of the middle row must match.
TEST_F(CanvasTest, TwoColourFillWithHorizontalSwitchRunsTopToBottom) {
  dc.FillTwoColour({0, 0, 100, 100}, RGB(0, 0, 0), RGB(0, 255, 0), true);
  EXPECT_LT(GetGValue(At(50, 0)), 20);
  EXPECT_GT(GetGValue(At(50, 99)), 235);
  EXPECT_EQ(GetGValue(At(0, 50)), GetGValue(At(99, 50)));
  dc.FillTwoColour({0, 0, 100, 100}, RGB(0, 0, 0), RGB(0, 255, 0), false);
  EXPECT_LT(GetGValue(At(0, 50)), 20);
  EXPECT_GT(GetGValue(At(99, 50)), 235);
}

TEST_F(CanvasTest, LinesStopBeforeTheirEndPoint) {
  // The end point is left out: the line from (10,10) to (20,10) inks x = 10..19 only.
  dc.Line({10, 10}, {20, 10}, 0);
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(At(19, 10), 0u);
  EXPECT_EQ(At(20, 10), 0xFFFFFFu);
  // The end point is also left out when the line runs upwards: y = 20 down to 11 is inked, and y =
  // 10 is not.
  dc.Line({30, 20}, {30, 10}, 0);  // upwards
  EXPECT_EQ(At(30, 20), 0u);
  EXPECT_EQ(At(30, 11), 0u);
  EXPECT_EQ(At(30, 10), 0xFFFFFFu);
}

// An outline covers exactly the pixels of its edges, corners included, whichever way round its
// points go and whichever way each edge runs.
struct OutlineCase {
  const char* name;
  std::vector<Point> points;
  std::vector<Point> inked;  // pixels that must be covered (besides the corners of the points)
  std::vector<Point> blank;  // pixels that must stay as they were
  // A count of 0 skips the total check, as the tab case does.
  int count;                 // the number of pixels covered in all, where it is plain
  friend void PrintTo(const OutlineCase& c, std::ostream* out) { *out << c.name; }
};

class OutlinePixels : public CanvasTest, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(OutlinePixels, CoverTheEdgesAndNothingElse) {
  const OutlineCase& c = GetParam();
  dc.PolygonOutline(c.points, 0);
  // Every black pixel on the whole surface is counted, so any ink outside the listed pixels
  // changes the total.
  int inked = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) inked += At(x, y) == 0u ? 1 : 0;
  }
  std::string wrong;
  // The coordinates of each pixel that does not match are collected, so one failure reports all of
  // them at once.
  auto check = [&](const std::vector<Point>& pixels, COLORREF expected) {
    for (const Point& p : pixels) {
      if (At(p.x, p.y) != expected) wrong += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
  };
  check(c.points, 0);
  check(c.inked, 0);
  check(c.blank, 0xFFFFFF);
  EXPECT_EQ(wrong, "") << c.name;
  if (c.count > 0) {
    EXPECT_EQ(inked, c.count) << c.name;
  }
}

// For the rectangles, x 10..60 is 51 columns and y 20..80 is 61 rows. Adding both pairs of sides
// counts each of the four corners twice, so the total is 2*(51+61)-4 = 220. The one-column case
// covers y 5..95, which is 91 pixels, since its edges retrace the same column.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OutlinePixels,
    ::testing::Values(
        OutlineCase{"rectangle clockwise",
                    {{10, 20}, {60, 20}, {60, 80}, {10, 80}},
                    {{10, 50}, {60, 50}, {35, 20}, {35, 80}, {10, 79}, {60, 21}},
                    {{9, 50},
                     {11, 50},
                     {59, 50},
                     {61, 50},
                     {35, 19},
                     {35, 21},
                     {35, 79},
                     {35, 81},
                     {10, 81},
                     {60, 19}},
                    2 * (51 + 61) - 4},
        OutlineCase{"rectangle counter-clockwise",
                    {{60, 80}, {60, 20}, {10, 20}, {10, 80}},
                    {{10, 50}, {60, 50}, {35, 20}, {35, 80}, {60, 79}, {10, 21}},
                    {{9, 50}, {11, 50}, {59, 50}, {61, 50}, {35, 19}, {35, 81}, {60, 81}, {10, 19}},
                    2 * (51 + 61) - 4},
        OutlineCase{"one column",
                    {{40, 5}, {40, 95}, {40, 95}, {40, 5}},
                    {{40, 6}, {40, 50}, {40, 94}},
                    {{39, 50}, {41, 50}, {40, 4}, {40, 96}},
                    91},
        OutlineCase{"tab with slanted sides",
                    {{10, 90}, {30, 70}, {70, 70}, {90, 90}},
                    {{20, 80}, {29, 71}, {50, 70}, {80, 80}, {71, 71}, {50, 90}},
                    {{21, 80}, {19, 80}, {50, 69}, {50, 71}, {79, 80}, {81, 80}, {50, 89}},
                    0}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) {
      // Any character other than a letter or digit becomes '_', because test names allow only
      // those; "tab with slanted sides" becomes "tab_with_slanted_sides".
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(CanvasTest, ClipsAndExclusions) {
  // The clip and the exclusion hold only between Save and Restore. Inside that span, the fill
  // reaches only the clip minus the excluded square.
  dc.Save();
  dc.ClipRect({0, 0, 50, 50});
  dc.ExcludeRect({10, 10, 20, 20});
  dc.FillRect({0, 0, 100, 100}, 0);
  dc.Restore();
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(At(15, 15), 0xFFFFFFu) << "excluded";
  EXPECT_EQ(At(60, 60), 0xFFFFFFu) << "outside the clip";
  dc.FillRect({90, 90, 100, 100}, 0);
  EXPECT_EQ(At(95, 95), 0u) << "restore ends the clip";

  // The hypotenuse runs along x + y = 100. Pixel (5,65) gives 70 and lies inside; pixel (35,95)
  // gives 130 and lies outside.
  Point triangle[3] = {{0, 60}, {40, 60}, {0, 100}};
  dc.Save();
  dc.ClipPolygon(triangle);
  dc.FillRect({0, 60, 40, 100}, RGB(0, 255, 0));
  dc.Restore();
  EXPECT_EQ(At(5, 65), RGB(0, 255, 0));
  EXPECT_EQ(At(35, 95), 0xFFFFFFu);
}

TEST_F(CanvasTest, DisabledImagesAreFaded) {
  // The gtkmm wrappers must be set up before any Gdk::Pixbuf is created.
  Gtk::Main::init_gtkmm_internals();  // wrappers for the pictures
  auto red = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 4, 4);
  // The pixbuf fill value is RRGGBBAA, which gives opaque red.
  red->fill(0xFF0000FF);
  dc.DrawImage(red, 0, 0, false);
  dc.DrawImage(red, 10, 0, true);
  EXPECT_EQ(At(1, 1), RGB(255, 0, 0));
  // A disabled image is drawn grey and half transparent. On white, this leaves red equal to green
  // and both above 100.
  COLORREF faded = At(11, 1);
  EXPECT_EQ(GetRValue(faded), GetGValue(faded)) << "grey";
  EXPECT_GT(GetGValue(faded), 100) << "half transparent over white";
}

// Characters 6 pixels wide.
class SixPixels : public TextMetrics {
 public:
  // These fixed metrics (8 high, 6 wide per UTF-8 character) make the fitting arithmetic exact.
  int TextHeight(const LOGFONT&) override { return 8; }
  int TextWidth(const LOGFONT&, std::string_view t) override {
    return 6 * static_cast<int>(Utf8Length(t));
  }
};

// The ellipsis takes 18 pixels. At 29, "Label" (30) does not fit, and 11 pixels are left for one
// 6-pixel character, giving "L...". At 18 only the ellipsis fits; below that nothing is shown. The
// last text has five two-byte characters, 30 wide; at 24 one character fits before the ellipsis.
TEST(TextFitting, EllipsisOrNothing) {
  SixPixels m;
  LOGFONT f;
  struct Case {
    const char* text;
    int width;
    const char* shown;
  } cases[] = {
      {"Label", 30, "Label"},
      {"Label", 29, "L..."},
      {"Label", 18, "..."},
      {"Label", 17, ""},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6", 24, "\xC3\xA4..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitTextWithEllipsis(m, f, c.text, c.width), c.shown) << c.text;
}

// Characters are counted and cut whole; a sequence cut short at the end of the text is not
// a character and is never read past.
TEST(Utf8Text, CountsAndCutsWholeCharacters) {
  // The text "ab" followed by two bytes of a three-byte sequence counts as 2 characters. A prefix
  // of 1 gives "a", while a count past the end returns the whole text, stray bytes included. An
  // empty text gives an empty prefix whatever the count.
  struct Case {
    std::string_view text;
    std::size_t length;
    std::size_t count;
    std::string_view prefix;
  } cases[] = {
      {"", 0, 3, ""},
      {"abc", 3, 2, "ab"},
      {"abc", 3, 3, "abc"},
      {"\xC3\xA9t\xC3\xA9", 3, 2, "\xC3\xA9t"},
      {"\xF0\x9F\x98\x80x", 2, 1, "\xF0\x9F\x98\x80"},
      {"ab\xE2\x82", 2, 1, "a"},
      {"ab\xE2\x82", 2, 9, "ab\xE2\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
    EXPECT_EQ(Utf8Prefix(c.text, c.count), c.prefix) << c.text;
  }
}

TEST(PangoMetrics, FollowTheFontDescription) {
  PangoTextMetrics m;
  LOGFONT small, large;
  small.lfHeight = -10;
  large.lfHeight = -20;
  SetFaceName(small, "Sans");
  SetFaceName(large, "Sans");
  // The test holds only to an ordering: the taller font measures higher, and the 10-pixel font is
  // at least 10 high.
  EXPECT_GT(m.TextHeight(large), m.TextHeight(small));
  EXPECT_GE(m.TextHeight(small), 10);
  EXPECT_GT(m.TextWidth(small, "WWWW"), m.TextWidth(small, "W"));
  EXPECT_EQ(m.TextWidth(small, ""), 0);
  LOGFONT bold = small;
  bold.lfWeight = 700;
  EXPECT_GE(m.TextWidth(bold, "Section"), m.TextWidth(small, "Section"));
  // Invalid UTF-8 and a face name without terminator are measured, not trusted.
  LOGFONT broken = small;
  // The face name fills all LF_FACESIZE bytes and has no terminator. The text being measured also
  // holds invalid UTF-8, and a positive width is still expected.
  std::memset(broken.lfFaceName, 'x', LF_FACESIZE);
  EXPECT_GT(m.TextWidth(broken,
                        "a\xFF\xFE"
                        "b"),
            0);
}

TEST(VisualStyles, TwoPalettes) {
  // The shared manager's style is set back to kXP before the test ends, and BoldFont is checked
  // under that style.
  VisualManager& vm = VisualManager::Current();
  vm.SetStyle(VisualManager::Style::kXP);
  COLORREF xp = vm.Face();
  vm.SetStyle(VisualManager::Style::kOffice2003);
  EXPECT_TRUE(vm.IsOffice2003());
  EXPECT_NE(vm.Face(), xp);
  EXPECT_NE(vm.Office2003TabColour(false), vm.Office2003TabColour(true));
  vm.SetStyle(VisualManager::Style::kXP);
  EXPECT_EQ(vm.BoldFont().lfWeight, 700);
}

}  // namespace
