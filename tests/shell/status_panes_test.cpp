// The main window's status bar panes as the current Section's pages report to them: the
// security zone's picture and name, the secure page's lock and the busy animation.
#include <gtkmm/image.h>

#include <map>
#include <string>
#include <vector>

#include "app_test_fixture.h"
#include "browser/page_tab_view.h"
#include "cabinet/cabinet_controller.h"
#include "engine/web_browser.h"
#include "platform/status_bar.h"

namespace brenvo_test {
namespace {

constexpr int kBusyPane = 0;
constexpr int kSecurePane = 3;
constexpr int kZonePane = 5;

// The images of the bar's panes, in pane order: each pane has one.
void CollectImages(Gtk::Widget& widget, std::vector<Gtk::Image*>& images) {
  if (auto* image = dynamic_cast<Gtk::Image*>(&widget)) images.push_back(image);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) CollectImages(*child, images);
  }
}

// The pixels an image shows, empty for none, so that two pictures can be told apart. The bar
// hands its pictures to the images as drawing surfaces.
std::string PixelsOf(Gtk::Image& image) {
  if (!image.get_visible() || image.get_storage_type() != Gtk::IMAGE_SURFACE) return {};
  cairo_surface_t* shown = nullptr;
  g_object_get(image.gobj(), "surface", &shown, nullptr);
  if (!shown) return {};
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_t* probe = cairo_create(shown);
  cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
  cairo_destroy(probe);
  const int width = static_cast<int>(x2 - x1), height = static_cast<int>(y2 - y1);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, shown, -x1, -y1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(copy);
  const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(copy));
  std::string pixels(data, data + cairo_image_surface_get_stride(copy) * height);
  cairo_surface_destroy(copy);
  cairo_surface_destroy(shown);
  return pixels;
}

class StatusPanesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start({WriteLibrary("Panes.bvl")}));
    ASSERT_NE(Desktop().GetStatusBar(), nullptr);
    ASSERT_NE(Controller().CurrentSectionPages(), nullptr);
    // The Section's own page loads as the program starts, and reports its busy state to the
    // panes as it goes. The tests relay states of their own, so they begin once that load has
    // ended: on a busy machine it can end well after the start. The view names its blank page
    // as soon as it has asked for it, and is busy only once the engine has begun the load, which
    // may be a second later (the engine starts its web process first): only the end of the
    // load that was asked for tells that no busy state of the page is still to come.
    ASSERT_TRUE(WaitUntil([&] {
      CQV_WEBView* view = Controller().CurrentSectionPages()->CurrentView();
      return view && view->browser() && view->browser()->LocationURL() == "about:blank" &&
             !view->browser()->IsLoading() && view->GetBusy() == 0 &&
             Title().ends_with("about:blank");
    })) << Title();
  }
  CQVO_Desktop& Desktop() { return *app_->GetDesktop(); }
  CQV_CabinetController& Controller() { return *Desktop().GetCabinetController(); }
  CXBCGPStatusBar& Bar() { return *Desktop().GetStatusBar(); }
  std::string PanePicture(int pane) {
    std::vector<Gtk::Image*> images;
    CollectImages(Bar(), images);
    EXPECT_EQ(images.size(), static_cast<size_t>(Bar().GetCount()));
    if (pane >= static_cast<int>(images.size())) return {};
    return PixelsOf(*images[static_cast<size_t>(pane)]);
  }
};

// Each zone the page reports shows its own picture and its name; any other number shows the
// unknown zone.
TEST_F(StatusPanesTest, TheZonePaneNamesEachZoneWithItsOwnPicture) {
  struct Case {
    int zone;
    const char* name;
  };
  const Case cases[] = {
      {0, "This Computer"},      {1, "Local Intranet"}, {2, "Trusted sites"},
      {3, "Internet"},          {4, "Restricted sites"}, {-1, "Unknown Zone"},
      {5, "Unknown Zone"},      {3, "Internet"},       {1000, "Unknown Zone"},
  };
  std::map<int, std::string> pictures;  // by zone, -1 for the unknown zone
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    Controller().RelayZone(Controller().CurrentSectionPages(), c.zone);
    EXPECT_EQ(Bar().GetPaneText(kZonePane), c.name);
    const std::string picture = PanePicture(kZonePane);
    EXPECT_FALSE(picture.empty());
    const int key = c.zone >= 0 && c.zone <= 4 ? c.zone : -1;
    if (pictures.count(key)) {
      EXPECT_EQ(picture, pictures[key]) << "the same zone shows the same picture";
    } else {
      for (const auto& [zone, other] : pictures) EXPECT_NE(picture, other) << "zone " << zone;
      pictures[key] = picture;
    }
  }
}

// A secure page shows the lock in a pane that fits it; without it the pane is an empty gap.
TEST_F(StatusPanesTest, TheSecurePaneShowsTheLockOnlyForASecurePage) {
  for (bool secure : {true, false, true, false}) {
    SCOPED_TRACE(secure);
    Controller().RelaySecure(Controller().CurrentSectionPages(), secure);
    EXPECT_EQ(PanePicture(kSecurePane).empty(), !secure);
    EXPECT_EQ(Bar().GetPaneText(kSecurePane), "");
    EXPECT_EQ(Bar().GetPaneWidth(kSecurePane), secure ? 0 : 20);
  }
}

// While the page is busy the busy pane plays its animation; once it is not, the pane shows its
// still picture, which stays.
TEST_F(StatusPanesTest, TheBusyPaneAnimatesOnlyWhileThePageIsBusy) {
  Controller().RelayBusy(Controller().CurrentSectionPages(), true);
  ASSERT_TRUE(Bar().HasPaneAnimation(kBusyPane));
  const int first = Bar().GetPaneAnimationFrame(kBusyPane);
  const std::string first_picture = PanePicture(kBusyPane);
  EXPECT_FALSE(first_picture.empty());
  ASSERT_TRUE(WaitUntil([&] { return Bar().GetPaneAnimationFrame(kBusyPane) != first; }))
      << "the animation does not move";
  // Moved to its next frame, not stopped.
  ASSERT_TRUE(Bar().HasPaneAnimation(kBusyPane));
  EXPECT_NE(PanePicture(kBusyPane), first_picture);

  Controller().RelayBusy(Controller().CurrentSectionPages(), false);
  EXPECT_FALSE(Bar().HasPaneAnimation(kBusyPane));
  const std::string still = PanePicture(kBusyPane);
  EXPECT_FALSE(still.empty());
  // Longer than two frames of the animation: the picture does not change any more.
  ASSERT_TRUE(WaitForTimerTicks(std::chrono::milliseconds(500), 3));
  EXPECT_EQ(PanePicture(kBusyPane), still);
}

}  // namespace
}  // namespace brenvo_test
