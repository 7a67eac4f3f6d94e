// The colours of the program as it starts, in its modern look: the Section tabs, the selected
// Page-Tab and the page's progress in the status bar.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "main_road_fixture.h"
#include "platform/drawing.h"

namespace brenvo_test {
namespace {

class DefaultLookTest : public MainRoadTest {
 protected:
  // The main window as it draws itself, within the rectangle of `widget`.
  Cairo::RefPtr<Cairo::ImageSurface> Draw(Gtk::Widget& widget) {
    Gtk::Window& window = *app_->GetMainFrame();
    window.check_resize();
    const Gtk::Allocation a = window.get_allocation();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, a.get_width(), a.get_height());
    {
      auto cr = Cairo::Context::create(surface);
      gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    }
    surface->flush();
    int x = 0, y = 0;
    widget.translate_coordinates(window, 0, 0, x, y);
    const int w = widget.get_allocated_width(), h = widget.get_allocated_height();
    auto part = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    auto cr = Cairo::Context::create(part);
    cr->set_source(surface, -x, -y);
    cr->paint();
    part->flush();
    return part;
  }
  // Whether some pixel of `image` lies within `tolerance` of `colour` in each of its channels.
  static bool HasColour(const Cairo::RefPtr<Cairo::ImageSurface>& image, COLORREF colour,
                        int tolerance) {
    for (int y = 0; y < image->get_height(); ++y) {
      for (int x = 0; x < image->get_width(); ++x) {
        const COLORREF c = PixelAt(image, x, y);
        if (std::abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
            std::abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
            std::abs(GetBValue(c) - GetBValue(colour)) <= tolerance)
          return true;
      }
    }
    return false;
  }
};

// The program starts in its modern look: every Section tab without colours of its own is the
// same grey, the selected ones and the current Page-Tab take the look's selected colour, and the
// Drawer tabs keep the colour cycle.
TEST_F(DefaultLookTest, SectionTabsAndThePageTabBarTakeTheModernLooksColours) {
  ASSERT_TRUE(Start({WriteLibrary("Road.bvl", RoadLibraryXml(server_, 1, 2, 3))}));
  ASSERT_TRUE(VisualManager::Current().IsOffice2003());
  // The look's face with red, green and blue each at 85 %.
  const COLORREF face = VisualManager::Current().Face();
  const COLORREF selected =
      RGB(GetRValue(face) * 85 / 100, GetGValue(face) * 85 / 100, GetBValue(face) * 85 / 100);
  CCtrlTab2DEx& tabs = Tabs();
  EXPECT_EQ(tabs.GetDrawerTabColor(0, CTIF_CLRTAB, false), 0xE6AF94u);
  EXPECT_EQ(tabs.GetDrawerTabColor(1, CTIF_CLRTAB, false), 0x75DBFFu);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(tabs.SectionRow().GetTabColor(s, CTIF_CLRTAB, false), 0xD3D1D3u) << s;
    EXPECT_EQ(tabs.SectionRow().GetTabSelectedBkColor(s), selected) << s;
  }
  EXPECT_EQ(Controller().Bar()->Settings().clrSelectedTab, selected);
  // A second Section shows how its tab looks when another is current.
  ClickTab(tabs.SectionRow(), 1);
  EXPECT_TRUE(WaitUntil([&] { return tabs.GetCurrentSection() == 1; }));
  Snapshot("default-look-section-tabs");
}

// The page's progress in the status bar shades from dark blue at the start of the pane to blue
// at its end.
TEST_F(DefaultLookTest, PageProgressShadesFromDarkBlueToBlue) {
  ASSERT_TRUE(Start({WriteLibrary("Road.bvl", RoadLibraryXml(server_, 1, 1, 1))}));
  ASSERT_TRUE(TitleBecomes("Brenvo - Road - Cabinet 0 - " + RoadTitle(0, 0, 0))) << Title();
  // Drawn at once, before the page could report progress of its own.
  Desktop().SetProgress(100, 100);
  ASSERT_TRUE(app_->GetMainFrame()->GetStatusBar().HasPaneProgressBar(2));
  const auto status = Draw(app_->GetMainFrame()->GetStatusBar());
  EXPECT_TRUE(HasColour(status, 0x800000, 8)) << "no dark blue at the start of the bar";
  EXPECT_TRUE(HasColour(status, 0xFF0000, 12)) << "no blue at the end of the bar";
  Snapshot("default-look-progress");
}

}  // namespace
}  // namespace brenvo_test
