// The whole program shows each page's own icon on its Page-Tab and in the address bar, and
// takes it from the icon cache when it starts again.
#include <gtkmm/entry.h>

#include "browser/address_bar.h"
#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "engine/page_icons.h"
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
      server_.AddPage("/green.png", PngOfColour(0x20C040FF), "image/png");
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
    return MiddleColour(app_->GetMainFrame()->GetAddressCombo()->GetEditCtrl().get_icon_pixbuf(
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
  EndProgram();
  Serve(false);

  ASSERT_TRUE(Start({library}));
  ASSERT_TRUE(WaitUntil([&] { return Section() && Section()->CurrentView(); }));
  EXPECT_TRUE(WaitUntil([&] { return PageTabIconColour(0) == 0xE02020u; }))
      << std::hex << PageTabIconColour(0);
  EXPECT_EQ(server_.HitCount("/red.png"), 1);
  Snapshot("page-tab-icon-from-cache");
}

// Today's sites name their icon with rel="icon", in any case and among other words; the first
// such link in the document gives the icon, and the older "shortcut icon" still counts.
TEST_F(PageIconsAppTest, TheFirstLinkWhoseRelHoldsIconGivesThePagesIcon) {
  struct Case {
    const char* path;
    const char* links;
    guint32 colour;
  };
  const Case cases[] = {
      {"/icon.html", "<link rel='icon' href='/green.png'>", 0x20C040u},
      {"/words.html",
       "<link rel='apple-touch-icon' href='/blue.png'><link rel='stylesheet' href='/none.css'>"
       "<link rel=' Alternate\tICON ' href='/red.png'><link rel='icon' href='/blue.png'>",
       0xE02020u},
      {"/legacy.html", "<link rel='Shortcut Icon' href='/blue.png'>", 0x2040E0u},
  };
  for (const Case& c : cases) {
    server_.AddPage(c.path, std::string("<html><head><title>") + c.path + "</title>" + c.links +
                                "</head><body>" + c.path + "</body></html>");
  }
  ASSERT_TRUE(Start({LibraryPath()}));
  ASSERT_TRUE(WaitUntil([&] { return Section() && Section()->CurrentView(); }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(Section()->NewPageTab(-1, NewPageTabKind::kAddress, server_.Url(cases[i].path)),
              static_cast<int>(i) + 1);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int index = static_cast<int>(i) + 1;
    EXPECT_TRUE(WaitUntil([&] { return PageTabIconColour(index) == cases[i].colour; }))
        << cases[i].path << ": " << std::hex << PageTabIconColour(index);
  }
  EXPECT_EQ(server_.HitCount("/favicon.ico"), 0) << "every page named its icon";
  Snapshot("page-tabs-with-rel-icon");
}

// A site without an icon is asked for it once in a run: its page loaded again does not ask
// again.
TEST_F(PageIconsAppTest, AnIconThatCouldNotBeHadIsNotAskedForAgainInTheRun) {
  server_.AddPage("/plain.html", "<html><head><title>plain</title></head><body>no icon</body>"
                                 "</html>");
  const std::string library =
      WriteLibrary("Plain.bvl", "<LIBRARY><BOOK name=\"c\" caption=\"Plain\"><CHAPTER name=\"d\">"
                                "<PAGE name=\"s\"><LINK><PAGEURL>" +
                                    server_.Url("/plain.html") +
                                    "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>");
  ASSERT_TRUE(Start({library}));
  ASSERT_TRUE(WaitUntil([&] { return server_.HitCount("/favicon.ico") == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return PendingPageIconRequests() == 0; }));

  for (int reload = 0; reload < 2; ++reload) {
    // The page's icon is looked up again as the page completes, before the page answers the
    // script by which the reload sees it complete; the answer of the lookup follows.
    ASSERT_TRUE(ReloadWithF5());
    ASSERT_TRUE(WaitUntil([&] { return PendingPageIconRequests() == 0; }));
  }
  EXPECT_EQ(server_.HitCount("/favicon.ico"), 1);
  EXPECT_EQ(PageTabIconColour(0), 0xFFFFFFFFu) << "the Page-Tab shows no icon of its own";
}

}  // namespace
}  // namespace brenvo_test
