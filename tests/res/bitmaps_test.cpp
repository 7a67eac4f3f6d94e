// The bitmap strips are cut into cells by their size, so a strip of the wrong size would be
// refused whole by the image lists.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

#include "res/resources.h"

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

}  // namespace
