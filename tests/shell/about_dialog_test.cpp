// The About box: what it shows, how it ends, and its link, which opens in a Page-Tab.
#include "shell/about_dialog.h"

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>

#include "app_test_fixture.h"
#include "browser/page_tab_view.h"
#include "cabinet/cabinet_controller.h"
#include "cabinet/section_pages.h"
#include "cabinet/web_options.h"
#include "engine/web_browser.h"
#include "platform/string_table.h"
#include "res/command_ids.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "res/string_ids.h"
#include "support/loopback_server.h"
#include "support/window_driver.h"

namespace brenvo_test {
namespace {

Gtk::Dialog* ShownAbout() { return ShownNamed("about-dialog"); }

// Runs `act` on the About box once it shows and its banner has been drawn.
void WhenAboutDrawn(std::function<void(Gtk::Dialog&)> act) {
  auto drawn = std::make_shared<bool>(false);
  auto watching = std::make_shared<bool>(false);
  CallWhenReady(
      [drawn, watching] {
        Gtk::Dialog* dialog = ShownAbout();
        if (dialog && !*watching) {
          *watching = true;
          Gtk::Widget* banner = FindNamed<Gtk::Widget>(*dialog, "about-banner");
          banner->signal_draw().connect(
              [drawn](const Cairo::RefPtr<Cairo::Context>&) {
                *drawn = true;
                return false;
              },
              false);
          banner->queue_draw();
        }
        return dialog && *drawn;
      },
      [act] { act(*ShownAbout()); }, "the About box never showed");
}

class AboutDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    server_.AddPage("/home.html", "<html><head><title>Home</title></head><body>home</body></html>");
  }
  CQV_SectionPages* Section() {
    return app_->GetDesktop()->GetCabinetController()->CurrentSectionPages();
  }
  std::string AddressAt(int index) {
    CQV_WEBView* view = Section() ? Section()->ViewAt(index) : nullptr;
    return view && view->browser() ? view->browser()->LocationURL() : std::string();
  }

  LoopbackServer server_;
};

// From the Help menu's command: the box shows the program's name and version and the web
// engine's, and its link opens the maker's page in a new Page-Tab at the front, even when new
// Page-Tabs otherwise open behind the current one.
TEST_F(AboutDialogTest, ShowsTheVersionAndItsLinkOpensAPageTab) {
  const std::string home = server_.Url("/home.html");
  ASSERT_TRUE(
      Start({WriteLibrary("About.bvl",
                          "<LIBRARY><BOOK name=\"c\" caption=\"Home\"><CHAPTER name=\"d\">"
                          "<PAGE name=\"s\"><LINK><PAGEURL>" +
                              home + "</PAGEURL></LINK></PAGE></CHAPTER></BOOK></LIBRARY>")}));
  ASSERT_TRUE(WaitUntil([&] { return Section() && AddressAt(0) == home; })) << AddressAt(0);
  app_->GetDesktop()->GetOptions()->switchToNewTab = 0;
  ASSERT_TRUE(IsCommandEnabled(ID_APP_ABOUT));

  std::string line1, line2, engine;
  bool owned_by_main_window = false;
  WhenAboutDrawn([&](Gtk::Dialog& dialog) {
    auto* banner = FindNamed<CQV_BannerStatic>(dialog, "about-banner");
    line1 = banner->GetLineText(0);
    line2 = banner->GetLineText(1);
    engine = FindNamed<Gtk::Label>(dialog, "engine-version")->get_text();
    owned_by_main_window = dialog.get_transient_for() == app_->GetMainFrame();
    SaveWindowShot(dialog.get_window()->gobj(), "about_box.png");
    FindNamed<Gtk::LinkButton>(dialog, "maker-link")->clicked();
  });
  EXPECT_TRUE(Dispatch(ID_APP_ABOUT, kCommandFromMenu));
  EXPECT_EQ(line1, "Brenvo");
  EXPECT_EQ(line2, "  Version:  0.10,    Build:  000");
  EXPECT_NE(engine.find("WebKitGTK " + GetWebEngineVersion()), std::string::npos) << engine;
  EXPECT_TRUE(owned_by_main_window);

  const std::string maker = LoadString(IDS_MAKER_WEB_ADDRESS);
  ASSERT_EQ(Section()->PageTabCount(), 2);
  EXPECT_EQ(Section()->CurrentIndex(), 1);
  EXPECT_TRUE(WaitUntil([&] { return AddressAt(1) == maker; })) << AddressAt(1);
  EXPECT_EQ(AddressAt(0), home);
  // The front switch was only lent to the link.
  EXPECT_EQ(app_->GetDesktop()->GetOptions()->switchToNewTab, 0);
}

// OK and the close box end the box with 1 and open nothing; the link ends it with 9.
TEST_F(AboutDialogTest, EachWayOutGivesItsAnswer) {
  struct Case {
    const char* what;
    std::function<void(Gtk::Dialog&)> act;
    int expected;
  };
  const Case cases[] = {
      {"OK", [](Gtk::Dialog& d) { FindNamed<Gtk::Button>(d, "ok")->clicked(); }, 1},
      {"close box", [](Gtk::Dialog& d) { d.response(Gtk::RESPONSE_DELETE_EVENT); }, 1},
      {"link", [](Gtk::Dialog& d) { FindNamed<Gtk::LinkButton>(d, "maker-link")->clicked(); }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WhenAboutDrawn(c.act);
    CQV_AboutDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), c.expected);
  }
}

// The banner shows the program's picture, 32 pixels square, vertically centred 20 pixels from
// its right edge, and the text keeps clear of it.
TEST_F(AboutDialogTest, TheBannerShowsTheProgramsPictureAtItsRightEdge) {
  bool has_picture = false;
  int globe_pixels = 0, stray_pixels = 0;
  WhenAboutDrawn([&](Gtk::Dialog& dialog) {
    auto* banner = FindNamed<CQV_BannerStatic>(dialog, "about-banner");
    has_picture = banner->HasPicture();
    const int width = banner->get_allocated_width(), height = banner->get_allocated_height();
    // The banner paints itself into a picture of its size, as it paints on the screen.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    gtk_widget_draw(GTK_WIDGET(banner->gobj()), Cairo::Context::create(surface)->cobj());
    surface->flush();
    const int stride = surface->get_stride();
    const unsigned char* pixels = surface->get_data();
    // The globe's blue, which nothing else in the banner is drawn in (pixels are stored as
    // blue, green, red and an unused byte).
    auto globe_blue = [&](int x, int y) {
      const unsigned char* p = pixels + y * stride + x * 4;
      const int red = p[2], green = p[1], blue = p[0];
      return blue > 180 && red < 120 && green > red + 20 && green < 190;
    };
    const int left = width - 20 - 32, top = (height - 32) / 2;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool in_picture = x >= left && x < left + 32 && y >= top && y < top + 32;
        if (globe_blue(x, y)) (in_picture ? globe_pixels : stray_pixels)++;
      }
    }
    SaveWindowShot(dialog.get_window()->gobj(), "about_box_picture.png");
    FindNamed<Gtk::Button>(dialog, "ok")->clicked();
  });
  CQV_AboutDlg dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(), CQV_AboutDlg::kClosed);
  EXPECT_TRUE(has_picture);
  EXPECT_GT(globe_pixels, 40);
  EXPECT_EQ(stray_pixels, 0);
  Glib::RefPtr<Gdk::Pixbuf> picture = LoadBitmapResource(IDB_ABOUT_BANNER);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_width(), 32);
  EXPECT_EQ(picture->get_height(), 32);
}

// A program file without a version record still shows the labels of the version line.
TEST_F(AboutDialogTest, BannerLinesWithoutAVersionRecord) {
  std::string line1 = "x", line2;
  CQV_AboutDlg::BuildBannerLines("/bin/sh", &line1, &line2);
  EXPECT_EQ(line1, "");
  EXPECT_EQ(line2, "  Version:  ,    Build:  ");
}

}  // namespace
}  // namespace brenvo_test
