// The whole program shows each page's own icon on its Page-Tab and in the address bar, and
// takes it from the icon cache when it starts again.
#include <gtkmm/entry.h>

#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "main_road_fixture.h"

namespace brenvo_test {
namespace {

std::string PngOfColour(guint32 rgba) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(pixbuf, rgba);
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  std::string bytes(buffer ? buffer : "", length);
  g_free(buffer);
  return bytes;
}

// The colour of the middle of a picture as 0xRRGGBB, or 0xFFFFFFFF without a picture.
guint32 MiddleColour(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  if (!picture) return 0xFFFFFFFFu;
  const int x = picture->get_width() / 2;
  const int y = picture->get_height() / 2;
  const guint8* p =
      picture->get_pixels() + y * picture->get_rowstride() + x * picture->get_n_channels();
  return (guint32(p[0]) << 16) | (guint32(p[1]) << 8) | p[2];
}

class PageIconsAppTest : public MainRoadTest {
 protected:
  void SetUp() override {
    MainRoadTest::SetUp();
    Serve(true);
  }

  // The icons, or error pages in their place.
  void Serve(bool icons) {
    if (icons) {
      server_.AddPage("/red.png", PngOfColour(0xE02020FF), "image/png");
      server_.AddPage("/blue.png", PngOfColour(0x2040E0FF), "image/png");
    } else {
      server_.AddPageWithStatus("/red.png", 404, "gone", "text/plain");
      server_.AddPageWithStatus("/blue.png", 404, "gone", "text/plain");
    }
    for (const char* name : {"red", "blue"}) {
      server_.AddPage(std::string("/") + name + ".html",
                      std::string("<html><head><title>") + name +
                          " page</title><link rel='shortcut icon' href='" +
                          server_.Url(std::string("/") + name + ".png") + "'></head><body>" + name +
                          "</body></html>");
    }
  }

  std::string LibraryPath() {
    return WriteLibrary("Icons.bvl",
                        "<LIBRARY><BOOK name=\"c\" caption=\"Icons\"><CHAPTER name=\"d\">"
                        "<PAGE name=\"s\"><LINK><PAGEURL>" +
                            server_.Url("/red.html") +
                            "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>");
  }

  CQV_SectionPages* Section() { return Controller().CurrentSectionPages(); }

  // The colour of Page-Tab `index`'s own icon, when the Page-Tab has one.
  guint32 PageTabIconColour(int index) {
    CQV_SectionPages* section = Section();
    if (!section || index >= section->PageTabCount()) return 0xFFFFFFFFu;
    const PageTabEntry& entry = *section->PageTabs()[index];
    if (!entry.owns_icons || entry.icon_kind != kPageIconPage) return 0xFFFFFFFFu;
    return MiddleColour(entry.small_icon);
  }

  guint32 AddressIconColour() {
    return MiddleColour(app_->m_pMainFrame->GetAddressCombo()->GetEditCtrl().get_icon_pixbuf(
        Gtk::ENTRY_ICON_PRIMARY));
  }
};

TEST_F(PageIconsAppTest, PageTabsShowTheirPagesIconsAndTheSecondStartTakesThemFromTheCache) {
  const std::string library = LibraryPath();
  ASSERT_TRUE(Start({library}));
  ASSERT_TRUE(WaitUntil([&] { return Section() && Section()->CurrentView(); }));
  ASSERT_EQ(Section()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url("/blue.html")), 1);

  EXPECT_TRUE(WaitUntil([&] { return PageTabIconColour(0) == 0xE02020u; }))
      << std::hex << PageTabIconColour(0);
  EXPECT_TRUE(WaitUntil([&] { return PageTabIconColour(1) == 0x2040E0u; }))
      << std::hex << PageTabIconColour(1);
  EXPECT_EQ(Section()->PageTabs()[0]->large_icon->get_width(), 32);
  // The address bar shows the current page's icon.
  const int current = Section()->CurrentIndex();
  const guint32 expected = current == 0 ? 0xE02020u : 0x2040E0u;
  EXPECT_TRUE(WaitUntil([&] { return AddressIconColour() == expected; }))
      << std::hex << AddressIconColour();
  Snapshot("page-tabs-with-icons");
  EXPECT_EQ(server_.HitCount("/red.png"), 1);

  // The program ends; the icons are gone from the server, so the next start can show them only
  // from its cache.
  app_->m_pMainFrame->DestroyWindow();
  app_->ExitInstance();
  app_.reset();
  ConsumeQuitRequest();
  DrainEvents();
  Serve(false);

  ASSERT_TRUE(Start({library}));
  ASSERT_TRUE(WaitUntil([&] { return Section() && Section()->CurrentView(); }));
  EXPECT_TRUE(WaitUntil([&] { return PageTabIconColour(0) == 0xE02020u; }))
      << std::hex << PageTabIconColour(0);
  EXPECT_EQ(server_.HitCount("/red.png"), 1);
  Snapshot("page-tab-icon-from-cache");
}

}  // namespace
}  // namespace brenvo_test
