// The bitmap strips are cut into cells by their size, so a strip of the wrong size would be
// refused whole by the image lists.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/image_lists.h"
#include "res/resources.h"
#include "support/test_profile.h"

namespace {

TEST(Bitmaps, BundledStripsHaveTheirCellSizes) {
  EnsureResourcesRegistered();
  struct Case {
    unsigned id;
    int width;
    int height;
  };
  const Case cases[] = {{153, 6 * 16, 16},
                        {155, 11 * 32, 32},
                        {156, 11 * 16, 16},
                        {161, 7 * 16, 18},
                        {163, 4 * 16, 16}};
  for (const Case& c : cases) {
    const std::string path = "/brenvo/bitmaps/" + std::to_string(c.id) + ".png";
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), &error);
    ASSERT_NE(pixbuf, nullptr) << path << ": " << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), c.width) << c.id;
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), c.height) << c.id;
    g_object_unref(pixbuf);
  }
}

// Every picture the status bars ask for: the idle picture, the zone pictures, the locks and the
// busy animation, whose frames are 16 pixels wide and must differ for the pane to move.
TEST(Bitmaps, StatusPicturesAreBundled) {
  // Pictures are handed out wrapped for the toolkit, which needs the display the suite opens.
  BRENVO_REQUIRE_DISPLAY();
  const unsigned pictures[] = {158, 173, 174, 175, 176, 177, 178, 179, 180};
  for (unsigned id : pictures) {
    const Glib::RefPtr<Gdk::Pixbuf> picture = LoadBitmapResource(id);
    ASSERT_TRUE(picture) << id;
    EXPECT_EQ(picture->get_width(), 16) << id;
    EXPECT_EQ(picture->get_height(), 16) << id;
    EXPECT_TRUE(picture->get_has_alpha()) << id;
  }
  const Glib::RefPtr<Gdk::Pixbuf> strip = LoadBitmapResource(157);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->get_height(), 16);
  ASSERT_EQ(strip->get_width() % 16, 0);
  const int frames = strip->get_width() / 16;
  ASSERT_GE(frames, 2);
  auto frame_bytes = [&](int frame) {
    std::string bytes;
    for (int y = 0; y < 16; ++y) {
      const guint8* row =
          strip->get_pixels() + y * strip->get_rowstride() + frame * 16 * strip->get_n_channels();
      bytes.append(reinterpret_cast<const char*>(row), 16 * strip->get_n_channels());
    }
    return bytes;
  };
  for (int frame = 1; frame < frames; ++frame) {
    EXPECT_NE(frame_bytes(frame), frame_bytes(frame - 1)) << "frame " << frame;
  }
}

}  // namespace
