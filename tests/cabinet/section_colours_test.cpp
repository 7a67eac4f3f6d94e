// The colours of Section tabs and of the Page-Tab bar under the two visual styles: as a Cabinet
// without colours of its own is shown, and as the colours are reset after a theme change.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <memory>

#include "cabinet/cabinet_controller.h"
#include "cabinet/cabinet_fixture.h"
#include "library/library.h"
#include "platform/drawing.h"
#include "support/test_profile.h"

namespace {

class LibraryHost : public CabinetHost {
 public:
  CQVO_Library* GetLibrary() const override { return library; }
  CQVO_Library* library = nullptr;
};

// Each of red, green and blue at 85 %.
COLORREF At85Percent(COLORREF c) {
  return RGB(GetRValue(c) * 85 / 100, GetGValue(c) * 85 / 100, GetBValue(c) * 85 / 100);
}

// Two Drawers of two Sections, none of them with colours or links. The Sections get no windows:
// only their tabs matter here.
class SectionColoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BRENVO_REQUIRE_DISPLAY();
    style_before_ = VisualManager::Current().style();
    library_ = std::make_unique<CQVO_Library>(&root_);
    host_.library = library_.get();
  }
  void TearDown() override {
    if (controller_) controller_->DetachAll();
    controller_.reset();
    window_.reset();
    library_.reset();
    VisualManager::Current().SetStyle(style_before_);
  }
  // Shows the Cabinet with the controller made while `style` is the current style, as the
  // program makes it after its main window has chosen the style.
  void Show(VisualManager::Style style) {
    VisualManager::Current().SetStyle(style);
    ASSERT_TRUE(
        library_->LoadXml("<LIBRARY><BOOK><CHAPTER><PAGE/><PAGE/></CHAPTER>"
                          "<CHAPTER><PAGE/><PAGE/></CHAPTER></BOOK></LIBRARY>",
                          nullptr));
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 600);
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window_->add(*frame);
    control_ = std::make_unique<CCtrlTab2DEx>();
    ASSERT_TRUE(control_->Create(Rect{0, 0, 800, 560}, 0xE900));
    frame->pack_start(*control_->widget(), true, true);
    controller_ = std::make_unique<CQV_CabinetController>();
    ASSERT_TRUE(controller_->Attach(&host_, control_.get(), frame));
    window_->show_all();
    controller_->HoldSectionWindows(true);
    controller_->ShowSavedCabinet();
    ASSERT_EQ(control_->GetDrawerCount(), 2);
  }
  // The colour of Section tab (d, s) as the control keeps it (both Drawers have two Sections).
  COLORREF SectionColour(int d, int s) const {
    return control_->Store().GetTabColor(d * 2 + s, CTIF_CLRTAB, false);
  }
  COLORREF SectionSelectedColour(int d, int s) const {
    return control_->Store().GetTabSelectedBkColor(d * 2 + s);
  }

  cabinet_test::Environment env_;
  CQVO_BaseObject root_;
  std::unique_ptr<CQVO_Library> library_;
  LibraryHost host_;
  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<CCtrlTab2DEx> control_;
  std::unique_ptr<CQV_CabinetController> controller_;
  VisualManager::Style style_before_ = VisualManager::Style::kXP;
};

// Under the 2003 style every Section tab without colours has the same grey face, and the
// selected one the style's face at 85 %; under the other style they take the colour cycle. A
// reset takes one colour, the next selected one, for the bar and every Section tab.
TEST_F(SectionColoursTest, SectionTabsAndTheBarFollowTheVisualStyle) {
  // The 2003 style's selected colour: its face at 85 %.
  VisualManager::Current().SetStyle(VisualManager::Style::kOffice2003);
  const COLORREF m = At85Percent(VisualManager::Current().Face());
  VisualManager::Current().SetStyle(style_before_);
  ASSERT_NE(m, 0xD3D1D3u);
  struct Case {
    const char* what;
    VisualManager::Style style;
    COLORREF normal[2][2];    // [Drawer][Section]
    COLORREF selected[2][2];  // [Drawer][Section]
    COLORREF bar;             // the bar's selected Page-Tab as the bar is made
    COLORREF reset;           // every selected colour after a reset
  };
  const Case cases[] = {
      {"the classic style: the colour cycle",
       VisualManager::Style::kXP,
       {{0xE6AF94, 0x9FCDBD}, {0x75DBFF, 0x9F9EF0}},
       {{0x75DBFF, 0x9F9EF0}, {0x9FCDBD, 0xE1A6BA}},
       0xE0B0B0,
       0xB4BF9A},
      {"the 2003 style: one grey, and the style's selected colour",
       VisualManager::Style::kOffice2003,
       {{0xD3D1D3, 0xD3D1D3}, {0xD3D1D3, 0xD3D1D3}},
       {{m, m}, {m, m}},
       m,
       m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.style);
    // Drawer colours are the cycle's in both styles.
    EXPECT_EQ(control_->GetDrawerTabColor(0, CTIF_CLRTAB, false), 0xE6AF94u);
    EXPECT_EQ(control_->GetDrawerTabColor(1, CTIF_CLRTAB, false), 0x75DBFFu);
    for (int d = 0; d < 2; ++d) {
      for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(SectionColour(d, s), c.normal[d][s]) << "Drawer " << d << " Section " << s;
        EXPECT_EQ(SectionSelectedColour(d, s), c.selected[d][s])
            << "Drawer " << d << " Section " << s;
      }
    }
    // The row on the screen shows the current Drawer's Sections with those colours.
    EXPECT_EQ(control_->SectionRow().GetTabColor(1, CTIF_CLRTAB, false), c.normal[0][1]);
    EXPECT_EQ(control_->SectionRow().GetTabSelectedBkColor(1), c.selected[0][1]);
    EXPECT_EQ(controller_->Bar()->Settings().clrSelectedTab, c.bar);

    controller_->ResetTabColors();
    for (int d = 0; d < 2; ++d) {
      for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(SectionSelectedColour(d, s), c.reset) << "Drawer " << d << " Section " << s;
        EXPECT_EQ(SectionColour(d, s), c.normal[d][s]) << "Drawer " << d << " Section " << s;
      }
    }
    EXPECT_EQ(controller_->Bar()->TabWindow().colours().clrSelectedTab, c.reset);
    TearDown();
    SetUp();
  }
}

}  // namespace
