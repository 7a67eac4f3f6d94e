// The GTK pieces under the tab rows: the row widget hands its events to its handler, answers
// tooltips as plain text, and the placement container allocates its children to their
// rectangles and keeps a child alive while moving it to another container.

#include "platform/tab_window.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <vector>

#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

// Records each callback's arguments so the tests can check what the row forwarded. Tooltips are
// answered only left of x = 50.
class RecordingHandler : public TabRowHandler {
 public:
  void OnPaint(Canvas& dc) override {
    ++paints;
    dc.FillRect({0, 0, 10, 10}, RGB(255, 0, 0));
  }
  void OnSize(int w, int h) override { sizes.push_back({w, h}); }
  void OnMouseMove(int x, int y) override { moves.push_back({x, y}); }
  void OnMouseLeave() override {}
  void OnLeftButtonDown(int x, int y) override { downs.push_back({x, y}); }
  void OnLeftButtonUp(int, int) override {}
  void OnContextMenu(int x, int y) override { menus.push_back({x, y}); }
  bool QueryTooltip(int x, int, std::string& text, Rect& area) override {
    if (x > 50) return false;
    text = "<b>not markup</b>";
    area = {0, 0, 50, 20};
    return true;
  }
  int paints = 0;
  std::vector<Point> sizes, moves, downs, menus;
};

TEST(TabRowWidgetTest, HandsEventsToItsHandler) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Main::init_gtkmm_internals();
  RecordingHandler handler;
  Gtk::Window window;
  TabRowWidget row(handler);
  window.add(row);
  window.set_default_size(200, 30);
  window.show_all();
  // Showing and painting happen asynchronously, so the test waits for the first paint before
  // checking that the handler saw the final width.
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return handler.paints > 0; }));
  ASSERT_FALSE(handler.sizes.empty());
  EXPECT_EQ(handler.sizes.back().x, row.get_allocated_width());

  bool swallow = false;
  int seen = 0;
  // The pre-filter sees every press before the handler, and returning true stops the press there.
  row.signal_button_prefilter().connect([&](GdkEventButton*) {
    ++seen;
    return swallow;
  });
  GtkWidget* widget = GTK_WIDGET(row.gobj());
  brenvo_test::SendPointerEvent(widget, GDK_BUTTON_PRESS, 12, 7);
  EXPECT_EQ(handler.downs, (std::vector<Point>{{12, 7}}));
  // Button 3 goes to OnContextMenu instead of OnLeftButtonDown.
  brenvo_test::SendPointerEvent(widget, GDK_BUTTON_PRESS, 30, 5, 3);
  EXPECT_EQ(handler.menus, (std::vector<Point>{{30, 5}}));
  swallow = true;
  brenvo_test::SendPointerEvent(widget, GDK_BUTTON_PRESS, 12, 7);
  EXPECT_EQ(handler.downs.size(), 1u) << "the pre-filter took the click";
  // All three presses reached the pre-filter, including the swallowed one and the button-3 press.
  EXPECT_EQ(seen, 3);
}

TEST(PlacementContainerTest, AllocatesChildrenToTheirRectangles) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Main::init_gtkmm_internals();
  Gtk::Window window;
  PlacementContainer box;
  Gtk::Label a("a"), b("b");
  int resized = 0;
  box.on_resize = [&](int, int) { ++resized; };
  // The rectangle is left, top, right, bottom. {10, 20, 110, 60} gives width 100 and height 40,
  // the values the wait and checks expect.
  box.Place(a, {10, 20, 110, 60});
  box.Place(b, {50, 50, 40, 30});  // inverted: clamped to nothing
  window.add(box);
  window.set_default_size(300, 200);
  window.show_all();
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return a.get_allocated_width() == 100; }));
  Gtk::Allocation al = a.get_allocation();
  Gtk::Allocation bx = box.get_allocation();
  EXPECT_EQ(al.get_x() - bx.get_x(), 10);
  EXPECT_EQ(al.get_y() - bx.get_y(), 20);
  EXPECT_EQ(al.get_height(), 40);
  // For the inverted rectangle, a width of at most 1 is allowed because GTK may enforce a
  // one-pixel minimum.
  EXPECT_LE(b.get_allocated_width(), 1);
  EXPECT_GE(resized, 1);

  // Placing a child that is already placed updates its rectangle instead of adding it twice.
  box.Place(a, {0, 0, 30, 30});
  ASSERT_TRUE(brenvo_test::WaitUntil([&] { return a.get_allocated_width() == 30; }));
}

TEST(PlacementContainerTest, MovedChildStaysAlive) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Main::init_gtkmm_internals();
  // Declared before the containers, which destroy the label (and so set the flag) as they go.
  bool destroyed = false;
  PlacementContainer first, second;
  // A managed label is owned by its container, so removing it from first would destroy it unless
  // MoveTo keeps it alive until second takes it.
  auto* label = Gtk::manage(new Gtk::Label("moving"));
  g_signal_connect(label->gobj(), "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  first.Place(*label, {0, 0, 10, 10});
  first.MoveTo(*label, second, {5, 5, 20, 20});
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(label->get_parent(), &second);
  EXPECT_EQ(first.get_children().size(), 0u);
}

TEST(TabImageListTest, ScalesToItsCellSize) {
  Gtk::Main::init_gtkmm_internals();
  TabImageList list(16, 16);
  // The 32x32 pixbuf is scaled to the 16-pixel cell, and its index is 0. Get with an index out of
  // range returns an empty pointer, and adding an empty pixbuf returns -1.
  EXPECT_EQ(list.Add(Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 32, 32)), 0);
  EXPECT_EQ(list.Get(0)->get_width(), 16);
  EXPECT_FALSE(list.Get(1));
  EXPECT_FALSE(list.Get(-1));
  EXPECT_EQ(list.Add({}), -1);
}

}  // namespace
