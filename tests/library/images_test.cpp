/*
 * Tests for the image store CQV_Images. Each test gets a store that SetUp has already created with
 * 16×16 and 32×32 sizes, plus three distinct ids. The tests add images through AddStrip, using
 * pixbuf strips that Strip builds. They then check reference counts, the all-or-nothing rule for
 * adding a strip, the effect of a second Create, the default groups, mask transparency and
 * disabled drawing. The last test checks the global registration through SetImages and GetImages.
 */
#include "library/images.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include <array>

namespace {

// A strip of `count` cells, each filled with its own colour, with one magenta pixel at (0, 0)
// of each cell.
Glib::RefPtr<Gdk::Pixbuf> Strip(int count, int size, int extra_width = 0) {
  // The pixbuf has no alpha channel, and its width is count*size plus extra_width. Tests pass an
  // extra_width of -1 or +1 to make a strip one pixel too narrow or too wide for its cells.
  auto strip = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, count * size + extra_width, size);
  // Pixbuf::fill takes 0xRRGGBBAA, so every pixel starts as red 0x10, green 0x20, blue 0x30. The
  // drawing test reads these values back.
  strip->fill(0x102030FF);
  guint8* pixels = strip->get_pixels();
  for (int i = 0; i < count; ++i) {
    // With three bytes per pixel, cell i begins at byte i*size*3 of row 0. For example, with size
    // 32, cell 2 begins at byte 192. The row stride does not matter here because only row 0 is
    // written.
    guint8* p = pixels + i * size * 3;
    p[0] = 0xFF;
    p[1] = 0x00;
    p[2] = 0xFF;
  }
  return strip;
}

class ImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtkmm's wrapper types must be set up before any Gdk::Pixbuf is created or wrapped.
    Gtk::Main::init_gtkmm_internals();
    // Create returns 1 on success. The later tests show the small list is 16×16 and the large list
    // is 32×32.
    ASSERT_EQ(images_.Create(16, 16, 32, 32, ILC_COLOR32 | ILC_MASK, 0, 10), 1);
    // Gives the three ids distinct values, so each test can add up to three images with different
    // keys.
    for (int i = 0; i < 3; ++i) ids_[i] = ObjectUid::Make(-1 - i);
  }

  CQV_Images images_;
  ObjectUid ids_[3];
};

TEST_F(ImagesTest, AddRefAndReleaseCountWithoutBoundsAndNeverRemove) {
  // Arguments are the cell count, the ids, the 32-pixel strip, the 16-pixel strip and the mask
  // colour. Cell i of each strip belongs to ids_[i].
  ASSERT_EQ(images_.AddStrip(3, ids_, Strip(3, 32), Strip(3, 16), kMaskMagenta), 1);
  EXPECT_EQ(images_.AddRef(ids_[1]), 1);
  EXPECT_EQ(images_.AddRef(ids_[1]), 2);
  EXPECT_EQ(images_.Release(ids_[1]), 1);
  EXPECT_EQ(images_.Release(ids_[1]), 0);
  // Release keeps counting below zero, and the entry stays in the store afterwards.
  EXPECT_EQ(images_.Release(ids_[1]), -1);
  EXPECT_TRUE(images_.Contains(ids_[1]));
  // Both a default ObjectUid and an id that was never added give -1, for AddRef and Release alike.
  EXPECT_EQ(images_.AddRef(ObjectUid{}), -1);
  EXPECT_EQ(images_.AddRef(ObjectUid::Make(2)), -1);
  EXPECT_EQ(images_.Release(ObjectUid::Make(2)), -1);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t* cr = cairo_create(surface);
  // Draw returns nonzero when it finds the id and 0 when the id is unknown.
  EXPECT_NE(images_.Draw(cr, ids_[1], 0, 0, ILD_NORMAL, false, false), 0);
  EXPECT_EQ(images_.Draw(cr, ObjectUid::Make(2), 0, 0, ILD_NORMAL, false, false), 0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(ImagesTest, AStripIsAddedWholeOrNotAtAll) {
  struct Case {
    const char* label;
    Glib::RefPtr<Gdk::Pixbuf> large;
    Glib::RefPtr<Gdk::Pixbuf> small;
  } const cases[] = {
      {"large strip one pixel too narrow", Strip(3, 32, -1), Strip(3, 16)},
      {"small strip one pixel too wide", Strip(3, 32), Strip(3, 16, 1)},
      {"cells of the wrong height", Strip(3, 16), Strip(3, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A size mismatch in either strip rejects the whole strip, so no cell reaches either list.
    EXPECT_EQ(images_.AddStrip(3, ids_, c.large, c.small, kMaskMagenta), 0);
    EXPECT_EQ(images_.GetImageList(true)->GetImageCount(), 0);
    EXPECT_EQ(images_.GetImageList(false)->GetImageCount(), 0);
    EXPECT_FALSE(images_.Contains(ids_[0]));
  }
  // Rejected strips leave the store marked as unmodified.
  EXPECT_FALSE(images_.IsModified());

  ASSERT_EQ(images_.AddStrip(1, ids_, Strip(1, 32), Strip(1, 16), kMaskMagenta), 1);
  EXPECT_TRUE(images_.IsModified());
  // A strip that repeats an id already in the store adds nothing.
  EXPECT_EQ(images_.AddStrip(2, ids_, Strip(2, 32), Strip(2, 16), kMaskMagenta), 0);
  // Only the single image from the one-cell strip remains; the rejected strip added nothing to
  // either list.
  EXPECT_EQ(images_.GetImageList(true)->GetImageCount(), 1);
  EXPECT_EQ(images_.GetImageList(false)->GetImageCount(), 1);
  EXPECT_FALSE(images_.Contains(ids_[1]));
}

TEST_F(ImagesTest, SecondCreateKeepsTheListsAndGroupsRecordNewImages) {
  ASSERT_EQ(images_.AddStrip(2, ids_, Strip(2, 32), Strip(2, 16), kMaskMagenta), 1);
  // A second Create returns 0, and the sizes and images from the first Create are kept.
  EXPECT_EQ(images_.Create(8, 8, 8, 8, 0, 0, 1), 0);
  EXPECT_EQ(images_.GetImageSize(false), std::make_pair(16, 16));
  EXPECT_EQ(images_.GetImageSize(true), std::make_pair(32, 32));
  EXPECT_EQ(images_.GetImageList(true)->GetImageCount(), 2);

  // The store keeps three fixed groups. Added images are recorded in the first two, and the third
  // stays empty.
  const auto& groups = images_.GetGroups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, "All Images");
  EXPECT_TRUE(groups[0].id.IsZero());
  EXPECT_EQ(groups[1].name, "Not Assigned");
  EXPECT_TRUE(groups[1].id.IsKind(-1));
  EXPECT_EQ(groups[2].name, "Assigned");
  EXPECT_TRUE(groups[2].id.IsKind(-2));
  EXPECT_EQ(groups[0].images.size(), 2u);
  EXPECT_EQ(groups[1].images.size(), 2u);
  EXPECT_TRUE(groups[2].images.empty());
}

TEST_F(ImagesTest, MaskColourIsTransparentAndDisabledImagesAreGreyAndFaint) {
  ASSERT_EQ(images_.AddStrip(1, ids_, Strip(1, 32), Strip(1, 16), kMaskMagenta), 1);
  const auto small = images_.GetImageList(true)->GetImage(0);
  ASSERT_TRUE(small);
  ASSERT_TRUE(small->get_has_alpha());
  // Four bytes per pixel with alpha: byte 3 is the alpha of the magenta pixel at (0, 0), and byte
  // 7 is the alpha of the fill pixel next to it.
  EXPECT_EQ(small->get_pixels()[3], 0);  // the magenta pixel
  EXPECT_EQ(small->get_pixels()[4 + 3], 255);

  auto draw = [&](bool disabled) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(surface);
    EXPECT_NE(images_.Draw(cr, ids_[0], 4, 4, ILD_NORMAL, true, disabled), 0);
    cairo_surface_flush(surface);
    // The image is drawn at (4, 4), and pixel (10, 10) lies inside it for both sizes while staying
    // away from the magenta corner. Offset 40 is four bytes times x = 10.
    const unsigned char* p =
        cairo_image_surface_get_data(surface) + 10 * cairo_image_surface_get_stride(surface) + 40;
    // The bytes are copied before the surface is destroyed. Cairo ARGB32 stores pixels as
    // native-endian words, so on little-endian machines the bytes are B, G, R, A.
    const unsigned char bgra[4] = {p[0], p[1], p[2], p[3]};
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return std::array<unsigned char, 4>{bgra[0], bgra[1], bgra[2], bgra[3]};
  };
  const auto normal = draw(false);
  EXPECT_EQ(normal[3], 255);
  EXPECT_EQ(normal[2], 0x10);  // red
  EXPECT_EQ(normal[0], 0x30);  // blue
  const auto disabled = draw(true);
  // A disabled image is drawn at about half opacity.
  EXPECT_NEAR(disabled[3], 127, 1);
  // In a disabled image all three channels are equal.
  EXPECT_EQ(disabled[0], disabled[1]);  // grey: no colour left
  EXPECT_EQ(disabled[1], disabled[2]);
}

TEST(ImagesRegistry, TheStoreUnregistersItselfWhenItGoes) {
  {
    CQV_Images images;
    // The store's destructor clears the registration, which the check after the closing brace
    // relies on.
    SetImages(&images);
    EXPECT_EQ(GetImages(), &images);
  }
  EXPECT_EQ(GetImages(), nullptr);
}

}  // namespace
