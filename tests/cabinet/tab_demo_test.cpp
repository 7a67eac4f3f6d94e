// A demonstration of the two-row tab control in real windows: 3 Drawers with 4 Sections each,
// in every style and in several position pairs of the two rows, drawn under the virtual display
// and saved as PNG files to be looked at (see ScreenshotPath).

#include <gdk/gdk.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <string>

#include "cabinet/ctrl_tab_2d.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

struct DemoCase {
  int style;
  int drawer_position;
  int section_position;
  bool coloured;
  bool office2003;
};

std::string ShotName(const DemoCase& c) {
  return "tabs-style" + std::to_string(c.style) + "-drawer" + std::to_string(c.drawer_position) +
         "-section" + std::to_string(c.section_position) + (c.coloured ? "-coloured" : "") +
         (c.office2003 ? "-2003" : "") + ".png";
}

class TabDemo : public ::testing::TestWithParam<DemoCase> {};

TEST_P(TabDemo, RendersTheTwoRowControl) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Main::init_gtkmm_internals();
  const DemoCase& c = GetParam();
  VisualManager::Current().SetStyle(c.office2003 ? VisualManager::Style::kOffice2003
                                                 : VisualManager::Style::kXP);

  Gtk::Window window;
  window.set_default_size(520, 340);
  CCtrlTab2DEx ctrl;
  ASSERT_TRUE(ctrl.Create({0, 0, 520, 340}, 1));
  ASSERT_NE(ctrl.widget(), nullptr);
  window.add(*ctrl.widget());

  CCtrlTab2DSettings s;
  ctrl.GetSettings(s);
  s.nDrawerStyle = s.nSectionStyle = c.style;
  s.nDrawerPosition = c.drawer_position;
  s.nSectionPosition = c.section_position;
  s.bDrawerGradientBk = 1;
  s.bSectionGradientBk = 1;
  if (c.coloured) {
    s.clrDrawerSelTabBk = RGB(255, 214, 150);
    s.clrDrawerTabBk = RGB(230, 200, 160);
    s.clrSectionSelTabBk = RGB(190, 220, 255);
    s.clrSectionTabBk = RGB(160, 190, 230);
    s.clrDrawerText = RGB(90, 40, 0);
    s.clrSectionSelText = RGB(0, 0, 160);
  }
  ctrl.SetSettings(s);

  const char* drawers[] = {"Work", "Research", "Leisure"};
  const char* sections[] = {"News", "Mail", "Reference", "Archive"};
  std::vector<std::unique_ptr<Gtk::Label>> pages;
  for (int d = 0; d < 3; ++d) {
    CtrlTabExItem item;
    item.uMask = CTIF_TEXT | CTIF_TOOLTIP;
    item.text = drawers[d];
    item.tooltip = std::string("Drawer ") + drawers[d];
    ctrl.InsertItem(-1, item);
    for (int i = 0; i < 4; ++i) {
      CtrlTabExItem sec;
      sec.uMask = CTIF_TEXT | CTIF_PARAM;
      sec.text = sections[i];
      sec.lParam = d * 10 + i;
      if (d == 1 && i == 3) {
        sec.uMask |= CTIF_STATE;
        sec.uState = kTabStateDisabled | kTabStateImageEnabled;
        sec.uStateMask = 0xFFFF;
      }
      pages.push_back(std::make_unique<Gtk::Label>(std::string(drawers[d]) + " / " + sections[i]));
      ctrl.InsertSubItem(d, -1, sec, pages.back().get());
    }
  }
  ctrl.SelectDrawer(1);
  ctrl.SelectSection(1, 2);
  window.show_all();
  ctrl.SelectSection(1, 2);  // show_all shows every page; the selection hides the others again
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < 4; ++i) ctrl.GetPageWindow(d, i)->set_visible(d == 1 && i == 2);

  bool drawn = false;
  auto connection = window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      true);
  ASSERT_TRUE(brenvo_test::WaitUntil([&] {
    return drawn && ctrl.widget()->get_allocated_width() > 100 && ctrl.DrawerRect().Width() > 0;
  }));
  // Once everything is drawn, what is on the screen is the shot.
  drawn = false;
  window.queue_draw();
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return drawn; }));
  brenvo_test::DrainEvents();
  connection.disconnect();

  // The control draws itself into an image of its own rather than being read back from the
  // screen, where windows of other tests running on the same display may lie over it.
  Gtk::Allocation area = ctrl.widget()->get_allocation();
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, area.get_width(), area.get_height());
  {
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(ctrl.widget()->gobj(), cr->cobj());
  }
  const std::string shot = brenvo_test::ScreenshotPath(ShotName(c));
  surface->write_to_png(shot);
  EXPECT_TRUE(g_file_test(shot.c_str(), G_FILE_TEST_EXISTS));

  // The shown page is the current Section's, inside the page rectangle.
  EXPECT_EQ(ctrl.GetCurrentDrawer(), 1);
  EXPECT_EQ(ctrl.GetCurrentSection(), 2);
  Gtk::Widget* page = ctrl.GetPageWindow(1, 2);
  ASSERT_TRUE(page->get_visible());
  Gtk::Allocation a = page->get_allocation();
  Rect pw = ctrl.PageWindowRect();
  EXPECT_EQ(a.get_width(), pw.Width());
  EXPECT_EQ(a.get_height(), pw.Height());
  // Inside the control's one-pixel border, framed one pixel outside.
  Gtk::Allocation outer = ctrl.widget()->get_allocation();
  EXPECT_EQ(a.get_x() - outer.get_x(), pw.left + 1);
  EXPECT_EQ(a.get_y() - outer.get_y(), pw.top + 1);
  // The selected Drawer tab is drawn in its selected colour (white by default), the next one in
  // another: the same point of each tab, beside its label at its end, is sampled. (The end of
  // the tab before the selected one may lie under it, as One Note tabs overlap.)
  Rect dr = ctrl.DrawerRect();
  auto beside_label = [&](int tab) {
    Rect t = ctrl.DrawerRow().GetTabRect(tab);
    int x = 1 + dr.left + (t.left + t.right) / 2, y = 1 + dr.top + (t.top + t.bottom) / 2;
    if (c.drawer_position <= 1) {
      x = 1 + dr.left + t.right - 4;
    } else {
      y = 1 + dr.top + t.bottom - 4;
    }
    return PixelAt(surface, x, y);
  };
  auto distance = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
  };
  const COLORREF want = c.coloured ? RGB(255, 214, 150) : RGB(255, 255, 255);
  const COLORREF selected = beside_label(1);
  // Across a vertical One Note head the gradient runs along the sampled line, so there the
  // selected tab is told from the others by its colour rather than matched to it.
  if (c.style != 4 || c.drawer_position <= 1) {
    EXPECT_LE(distance(selected, want), 60) << shot;
  }
  EXPECT_GT(distance(selected, beside_label(2)), 20) << shot << ": the selected tab looks like the next";
  VisualManager::Current().SetStyle(VisualManager::Style::kXP);
}

std::vector<DemoCase> Cases() {
  std::vector<DemoCase> out;
  const int pairs[][2] = {{1, 1}, {0, 1}, {1, 2}, {2, 2}, {3, 5}, {4, 0}};
  for (int style = 4; style <= 7; ++style)
    for (const auto& p : pairs) out.push_back({style, p[0], p[1], false, false});
  for (int style = 4; style <= 7; ++style) out.push_back({style, 1, 1, true, false});
  out.push_back({4, 1, 1, false, true});
  out.push_back({7, 0, 0, true, true});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Styles, TabDemo, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                           const DemoCase& c = info.param;
                           return "Style" + std::to_string(c.style) + "Drawer" +
                                  std::to_string(c.drawer_position) + "Section" +
                                  std::to_string(c.section_position) +
                                  (c.coloured ? "Coloured" : "") +
                                  (c.office2003 ? "Office2003" : "");
                         });

}  // namespace
