/*
 * Tests CImageList: creating a list, cutting strips into equal cells, turning the mask colour
 * transparent, and drawing image 0 in each style or disabled. Strip builds a one-colour pixbuf
 * without alpha. DrawnPixel draws onto a fresh 16x16 ARGB32 cairo surface and reads back one
 * pixel. Each test calls Create before adding images, because AddMasked on a list not yet created
 * returns -1.
 */
#include "platform/image_lists.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <array>

namespace {

class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override { Gtk::Main::init_gtkmm_internals(); }

  // A strip without alpha of `cells` cells of `cx` x `cy`, in one colour (0xRRGGBBAA).
  static Glib::RefPtr<Gdk::Pixbuf> Strip(int width, int height, guint32 rgba) {
    auto strip = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
    strip->fill(rgba);
    return strip;
  }

  // The B, G, R, A bytes of one pixel after drawing image 0 of `list` at (0, 0).
  static std::array<int, 4> DrawnPixel(const CImageList& list, unsigned style, bool disabled) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    const bool drawn =
        disabled ? list.DrawDisabled(cr, 0, 0, 0, 16) : list.Draw(cr, 0, 0, 0, style);
    EXPECT_TRUE(drawn);
    // Flushes so that cairo's pending drawing reaches the surface's memory before the raw bytes
    // are read.
    cairo_surface_flush(surface);
    // Skips five 4-byte pixels, so this reads pixel (5, 0), well inside the 16x16 image.
    const unsigned char* p = cairo_image_surface_get_data(surface) + 5 * 4;
    std::array<int, 4> pixel{p[0], p[1], p[2], p[3]};
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixel;
  }
};

TEST_F(ImageListTest, StripsAreCutIntoCellsOrRefusedWhole) {
  CImageList list;
  EXPECT_EQ(list.AddMasked(Strip(32, 16, 0xFF0000FF), kMaskMagenta), -1);  // not created
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
  // A list that is already created refuses a second Create.
  EXPECT_FALSE(list.Create(16, 16, 0, 0, 4));
  struct Case {
    int width, height;
    int first;
  } const cases[] = {{48, 16, 0}, {16, 16, 3}, {47, 16, -1}, {16, 15, -1}, {0 + 32, 17, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.AddMasked(Strip(c.width, c.height, 0x00FF00FF), kMaskMagenta), c.first)
        << c.width << "x" << c.height;
  }
  EXPECT_EQ(list.GetImageCount(), 4);
  EXPECT_TRUE(list.Remove(3));
  EXPECT_FALSE(list.Remove(3));
  // An index of -1 removes every image, leaving the count at 0.
  EXPECT_TRUE(list.Remove(-1));
  EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_F(ImageListTest, MaskColourBecomesTransparentInStripsWithAndWithoutAlpha) {
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
  ASSERT_EQ(list.AddMasked(Strip(16, 16, 0xFF00FFFF), kMaskMagenta), 0);
  auto with_alpha = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 16, 16);
  with_alpha->fill(0xFF00FFFF);
  ASSERT_EQ(list.AddMasked(with_alpha, kMaskMagenta), 1);
  // Byte 3 of each stored pixel is alpha, even for the strip that had no alpha.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list.GetImage(i)->get_pixels()[3], 0) << i;
  // Any other colour stays opaque; the mask colour is a COLORREF (red in the low byte).
  ASSERT_EQ(list.AddMasked(Strip(16, 16, 0x0000FFFF), 0xFF0000), 2);
  EXPECT_EQ(list.GetImage(2)->get_pixels()[3], 0);
  ASSERT_EQ(list.AddMasked(Strip(16, 16, 0x0000FFFF), kMaskMagenta), 3);
  EXPECT_EQ(list.GetImage(3)->get_pixels()[3], 255);
}

TEST_F(ImageListTest, DrawStyles) {
  CImageList list;
  ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4));
  ASSERT_EQ(list.AddMasked(Strip(16, 16, 0xC80000FF), kMaskMagenta), 0);  // red 200

  const auto normal = DrawnPixel(list, ILD_NORMAL, false);
  // 0xC80000FF is red 200 and fully opaque, which reads back as B, G, R, A = 0, 0, 200, 255.
  EXPECT_EQ(normal, (std::array<int, 4>{0, 0, 200, 255}));
  // Selected: tinted with the selection colour, so blue appears and red drops.
  const auto selected = DrawnPixel(list, ILD_SELECTED, false);
  EXPECT_GT(selected[0], 100);
  EXPECT_LT(selected[2], 200);
  const auto focus = DrawnPixel(list, ILD_FOCUS, false);
  EXPECT_GT(focus[0], 0);
  EXPECT_LT(focus[0], selected[0]);
  // Disabled: no colour left and half opacity.
  const auto disabled = DrawnPixel(list, ILD_NORMAL, true);
  EXPECT_EQ(disabled[0], disabled[1]);
  EXPECT_EQ(disabled[1], disabled[2]);
  EXPECT_NEAR(disabled[3], 127, 1);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  // Only image 0 exists, so index 1 and index -1 both fail to draw.
  EXPECT_FALSE(list.Draw(cr, 1, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(list.DrawDisabled(cr, -1, 0, 0, 16));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_FALSE(LoadBitmapResource(999999));
}

}  // namespace
