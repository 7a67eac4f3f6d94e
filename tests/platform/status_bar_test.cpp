#include "platform/status_bar.h"

#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

// The main window's panes, as the main window sets its bar up.
const std::vector<unsigned> kMainFramePanes(std::begin(kMainFrameIndicators),
                                            std::end(kMainFrameIndicators));

Glib::RefPtr<Gdk::Pixbuf> Solid(uint32_t rgba, int size = 16) {
  auto p = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, size, size);
  p->fill(rgba);
  return p;
}

// The first widget of type T inside `widget`, depth first, that is shown when `shown` is set.
template <typename T>
T* FindFirst(Gtk::Widget& widget, bool shown = false) {
  if (auto* found = dynamic_cast<T*>(&widget))
    return !shown || found->get_visible() ? found : nullptr;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (T* found = FindFirst<T>(*child, shown)) return found;
    }
  }
  return nullptr;
}

// The main window's panes, set up as the desktop sets them.
void SetUpMainFrameBar(CXBCGPStatusBar& bar) {
  bar.SetIndicators(kMainFramePanes);
  SetUpMainFramePanes(bar, Solid(0x808080FF));
}

// A top-level window holding the bar, shown and painted at least once.
struct BarWindow {
  Gtk::Window window;
  CXBCGPStatusBar bar;
  bool painted = false;

  BarWindow() {
    window.set_default_size(640, 26);
    window.add(bar);
    bar.show();
    window.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          painted = true;
          return false;
        },
        true);
    window.show();
    EXPECT_TRUE(WaitUntil([this] { return painted && window.get_mapped(); }));
  }

  // Waits for the next paint, so a change just made is on the screen.
  void WaitForPaint() {
    painted = false;
    window.queue_draw();
    EXPECT_TRUE(WaitUntil([this] { return painted; }));
    brenvo_test::DrainEvents();
  }

  // A part of the window as the window draws itself. The window is drawn into an image of its
  // own rather than read back from the screen, where windows of other tests running on the same
  // display may lie over it.
  Glib::RefPtr<Gdk::Pixbuf> Grab(int x, int y, int width, int height) {
    // A change just made may still wait for its layout; lay the window out first, so that it
    // can be drawn without a turn of the main loop.
    window.check_resize();
    const auto a = window.get_allocation();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, a.get_width(), a.get_height());
    {
      auto cr = Cairo::Context::create(surface);
      gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
    }
    surface->flush();
    return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), x, y, width, height));
  }

  // The colour (0xRRGGBB) at the centre of `widget` as the window draws it.
  uint32_t PixelAtCentre(Gtk::Widget& widget) {
    int x = 0, y = 0;
    const auto a = widget.get_allocation();
    widget.translate_coordinates(window, a.get_width() / 2, a.get_height() / 2, x, y);
    auto shot = Grab(x, y, 1, 1);
    const guint8* p = shot->get_pixels();
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }

  // What `widget` shows, as the window draws it.
  Glib::RefPtr<Gdk::Pixbuf> GrabWidget(Gtk::Widget& widget) {
    int x = 0, y = 0;
    const auto a = widget.get_allocation();
    widget.translate_coordinates(window, 0, 0, x, y);
    return Grab(x, y, a.get_width(), a.get_height());
  }

  void Save(const std::string& name) {
    const auto a = window.get_allocation();
    auto shot = Grab(0, 0, a.get_width(), a.get_height());
    shot->save(brenvo_test::ScreenshotPath(name), "png");
  }
};

class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override { Gtk::Main::init_gtkmm_internals(); }
};

TEST_F(StatusBar, WindowTextGoesToTheStretchingPaneOrAcrossTheBar) {
  CXBCGPStatusBar bar;
  ASSERT_TRUE(bar.SetIndicators(kMainFramePanes));
  EXPECT_EQ(bar.CommandToIndex(0), 1);
  EXPECT_EQ(bar.CommandToIndex(999), -1);

  EXPECT_EQ(bar.SetWindowText("Done"), 0);
  for (int i = 0; i < bar.GetCount(); ++i) EXPECT_EQ(bar.GetPaneText(i), i == 1 ? "Done" : "");

  bar.SetFullWidthMode(true);
  EXPECT_EQ(bar.GetFullWidthText(), "");
  EXPECT_EQ(bar.SetWindowText("Opens a Library"), 1);
  EXPECT_EQ(bar.GetFullWidthText(), "Opens a Library");
  EXPECT_EQ(bar.GetPaneText(1), "Done");  // The panes keep their texts under the prompt.
  EXPECT_EQ(bar.SetWindowText(nullptr), 1);
  EXPECT_EQ(bar.GetFullWidthText(), "");

  bar.SetWindowText("left over");
  bar.SetFullWidthMode(false);  // Switching clears the text.
  EXPECT_EQ(bar.GetFullWidthText(), "");
  EXPECT_EQ(bar.SetWindowText("Ready"), 0);
  EXPECT_EQ(bar.GetPaneText(1), "Ready");

  CXBCGPStatusBar noStretch;
  noStretch.SetIndicators({103, 104});
  EXPECT_EQ(noStretch.SetWindowText("x"), -1);
  EXPECT_FALSE(noStretch.SetPaneText(5, "x"));
}

TEST_F(StatusBar, FullWidthModeHidesThePanesAndAnEmptyTextLeavesTheBarBlank) {
  BRENVO_REQUIRE_DISPLAY();
  BarWindow w;
  w.bar.SetIndicators(kMainFramePanes);
  w.bar.SetPaneStyle(1, SBPS_STRETCH | SBPS_NOBORDERS);
  w.bar.SetPaneText(1, "Done");
  w.bar.SetPaneIcon(0, Solid(0xFF0000FF));
  w.WaitForPaint();
  const uint32_t background = w.PixelAtCentre(w.bar);

  w.bar.SetFullWidthMode(true);
  w.WaitForPaint();
  // Nothing of the panes is on the screen: not the icon, not the text.
  int x = 0, y = 0;
  w.bar.translate_coordinates(w.window, 0, 0, x, y);
  const auto a = w.bar.get_allocation();
  auto shot = w.Grab(x, y, a.get_width(), a.get_height());
  const int n = shot->get_n_channels(), stride = shot->get_rowstride();
  const guint8* px = shot->get_pixels();
  int differing = 0;
  for (int row = 0; row < shot->get_height(); ++row) {
    for (int col = 0; col < shot->get_width(); ++col) {
      const guint8* p = px + row * stride + col * n;
      const uint32_t c = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      if (c != background) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);

  w.bar.SetWindowText("Closes the Library");
  w.WaitForPaint();
  w.Save("status_bar_full_width.png");
}

TEST_F(StatusBar, AnimationStepsThroughItsFramesOnItsTimer) {
  BRENVO_REQUIRE_DISPLAY();
  BarWindow w;
  w.bar.SetIndicators(kMainFramePanes);
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames;
  for (uint32_t c : colours) frames.push_back(Solid((c << 8) | 0xFF));
  w.bar.SetPaneAnimation(0, frames, 40);
  EXPECT_EQ(w.bar.GetPaneAnimationFrame(0), 0);

  Gtk::Image* image = FindFirst<Gtk::Image>(w.bar);  // The picture of pane 0.
  ASSERT_NE(image, nullptr);
  // Each frame in turn is drawn, and the sequence wraps around. The frame number and the
  // drawing are read with no turn of the main loop between them, since the 40 ms timer may
  // move the animation on at any turn.
  for (int expected : {1, 2, 0, 1}) {
    ASSERT_TRUE(WaitUntil([&] { return w.bar.GetPaneAnimationFrame(0) == expected; }))
        << "frame " << expected;
    EXPECT_EQ(w.PixelAtCentre(*image), colours[static_cast<size_t>(expected)]) << expected;
  }
  w.bar.SetPaneIcon(0, Solid(0x808080FF));
  EXPECT_FALSE(w.bar.HasPaneAnimation(0));
  EXPECT_EQ(w.bar.GetPaneAnimationFrame(0), -1);

  w.bar.SetPaneAnimation(0, frames);  // The default rate is the busy animation's 500 ms.
  EXPECT_TRUE(w.bar.HasPaneAnimation(0));
  w.bar.SetPaneAnimation(0, {});
  EXPECT_FALSE(w.bar.HasPaneAnimation(0));
}

TEST_F(StatusBar, ProgressStaysWithinItsTotal) {
  CXBCGPStatusBar bar;
  bar.SetIndicators(kMainFramePanes);
  bar.SetPaneProgress(2, 10);  // No bar yet: nothing.
  EXPECT_EQ(bar.GetPaneProgress(2), 0);
  bar.EnablePaneProgressBar(2, 200, false, 0x800000, 0xFF0000);
  ASSERT_TRUE(bar.HasPaneProgressBar(2));
  const struct { long set, expected; } cases[] = {{40, 40}, {250, 200}, {-5, 0}, {199, 199}};
  for (const auto& c : cases) {
    bar.SetPaneProgress(2, c.set);
    EXPECT_EQ(bar.GetPaneProgress(2), c.expected) << c.set;
  }
  bar.EnablePaneProgressBar(2, 0);
  EXPECT_FALSE(bar.HasPaneProgressBar(2));
}

// The progress bar is drawn where it lies in its pane, filled from the left by the share of the
// total that is done, in the bar's colour.
TEST_F(StatusBar, ProgressFillsItsShareOfThePane) {
  BRENVO_REQUIRE_DISPLAY();
  BarWindow w;
  auto& bar = w.bar;
  SetUpMainFrameBar(bar);
  bar.EnablePaneProgressBar(2, 100, false, RGB(0, 0, 255), RGB(0, 0, 255));
  auto* progress = FindFirst<Gtk::DrawingArea>(bar, true);  // The shown progress bar.
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return progress->get_allocated_width() >= 40; }));
  const struct {
    long done;
    double at;
    bool filled;
  } cases[] = {{40, 0.2, true}, {40, 0.6, false}, {90, 0.8, true}, {0, 0.1, false}};
  for (const auto& c : cases) {
    bar.SetPaneProgress(2, c.done);
    const int width = bar.get_allocated_width(), height = bar.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    gtk_widget_draw(GTK_WIDGET(bar.gobj()), Cairo::Context::create(surface)->cobj());
    surface->flush();
    int x = 0, y = 0;
    ASSERT_TRUE(progress->translate_coordinates(
        bar, static_cast<int>(progress->get_allocated_width() * c.at),
        progress->get_allocated_height() / 2, x, y));
    const auto* pixel =
        reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride()) + x;
    const bool blue = (*pixel & 0xFFFFFF) == 0x0000FF;
    EXPECT_EQ(blue, c.filled) << c.done << " done, at " << c.at << ": " << std::hex << *pixel;
  }
}

// The percentage stays readable wherever the fill has come to: over the dark fill it is drawn
// light, over the empty trough dark (in the colours the desktop gives a download's bar).
TEST_F(StatusBar, ProgressFigureStandsOutFromTheFillUnderIt) {
  BRENVO_REQUIRE_DISPLAY();
  BarWindow w;
  auto& bar = w.bar;
  SetUpMainFrameBar(bar);
  bar.EnablePaneProgressBar(2, 100, true, 0x800000, 0xFF0000);
  auto* progress = FindFirst<Gtk::DrawingArea>(bar, true);
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return progress->get_allocated_width() >= 40; }));
  for (long done : {100L, 0L}) {
    SCOPED_TRACE(done);
    bar.SetPaneProgress(2, done);
    const int width = progress->get_allocated_width(), height = progress->get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    gtk_widget_draw(GTK_WIDGET(progress->gobj()), Cairo::Context::create(surface)->cobj());
    surface->flush();
    // The lightest and darkest pixels of the middle third, where the figure stands.
    int lightest = 0, darkest = 255 * 3;
    for (int y = 2; y < height - 2; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(surface->get_data() + y * surface->get_stride());
      for (int x = width / 3; x < width * 2 / 3; ++x) {
        const uint32_t p = row[x];
        if ((p >> 24) == 0) continue;  // nothing drawn there
        const int sum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
        lightest = std::max(lightest, sum);
        darkest = std::min(darkest, sum);
      }
    }
    if (done == 100) {
      EXPECT_GT(lightest, 600) << "no light figure over the blue fill";
    } else {
      EXPECT_LT(darkest, 150) << "no dark figure over the empty trough";
    }
  }
}

// The pixels of a picture in `rgb` (0xRRGGBB).
int CountColour(const Glib::RefPtr<Gdk::Pixbuf>& picture, uint32_t rgb) {
  int count = 0;
  for (int y = 0; y < picture->get_height(); ++y) {
    const guint8* row = picture->get_pixels() + y * picture->get_rowstride();
    for (int x = 0; x < picture->get_width(); ++x) {
      const guint8* p = row + x * picture->get_n_channels();
      if (((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]) == rgb) ++count;
    }
  }
  return count;
}

// The main frame's panes as the desktop sets them up, busy, on the screen: the animation's
// frames show in turn, the page's status text, the download progress and the zone's picture
// and name show in their panes. Pictures are written for a person to look at when
// BRENVO_SCREENSHOT_DIR is set.
TEST_F(StatusBar, BusyMainFrameBarOnScreen) {
  BRENVO_REQUIRE_DISPLAY();
  BarWindow w;
  auto& bar = w.bar;
  SetUpMainFrameBar(bar);
  EXPECT_TRUE(bar.GetPaneStyle(1) & SBPS_STRETCH);

  // A spinner strip: a dark quarter that moves round a light square.
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames;
  for (int f = 0; f < 4; ++f) {
    auto p = Solid(0xD0D8F0FF);
    auto quarter =
        Gdk::Pixbuf::create_subpixbuf(p, (f == 1 || f == 2) ? 8 : 0, f >= 2 ? 8 : 0, 8, 8);
    quarter->fill(0x203080FF);
    frames.push_back(p);
  }
  bar.SetPaneAnimation(0, frames, 60);
  bar.SetPaneText(1, "Opening page http://example.org/index.html...");
  bar.EnablePaneProgressBar(2, 100, false, 0x800000, 0xFF0000);
  bar.SetPaneProgress(2, 40);
  bar.SetPaneIcon(5, Solid(0x3070C0FF));
  bar.SetPaneText(5, "Internet");

  const int first = bar.GetPaneAnimationFrame(0);
  ASSERT_TRUE(WaitUntil([&] { return bar.GetPaneAnimationFrame(0) != first; }));
  w.WaitForPaint();
  EXPECT_EQ(bar.GetPaneText(1), "Opening page http://example.org/index.html...");
  // The panes' pictures, in pane order: the animation's, then the zone's.
  std::vector<Gtk::Image*> pictures;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (auto* image = dynamic_cast<Gtk::Image*>(&widget); image && image->get_visible())
      pictures.push_back(image);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
      for (Gtk::Widget* child : container->get_children()) collect(*child);
  };
  collect(bar);
  ASSERT_EQ(pictures.size(), 2u);
  // Each frame shows a quarter of the spinner dark and the rest light; the next frame moves it.
  // The frame is read and drawn with no turn of the main loop between them, in which the
  // animation could move on.
  const int shown = bar.GetPaneAnimationFrame(0);
  auto shown_frame = w.GrabWidget(*pictures[0]);
  EXPECT_EQ(CountColour(shown_frame, 0x203080), 64);
  EXPECT_EQ(CountColour(shown_frame, 0xD0D8F0), 192);
  EXPECT_EQ(CountColour(w.GrabWidget(*pictures[1]), 0x3070C0), 256) << "the zone's picture";
  // The status text and the zone's name are on the screen.
  std::vector<std::string> texts;
  std::function<void(Gtk::Widget&)> labels = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_is_drawable())
      texts.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
      for (Gtk::Widget* child : container->get_children()) labels(*child);
  };
  labels(bar);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Opening page http://example.org/index.html..."),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Internet"), texts.end());
  // The download's progress, 40 of 100, fills the start of its pane.
  auto* progress = FindFirst<Gtk::DrawingArea>(bar, true);
  ASSERT_NE(progress, nullptr);
  auto bar_picture = w.GrabWidget(*progress);
  const int width = bar_picture->get_width();
  auto colour_at = [&](double at) {
    const guint8* p = bar_picture->get_pixels() + bar_picture->get_height() / 2 *
                                                      bar_picture->get_rowstride() +
                      static_cast<int>(width * at) * bar_picture->get_n_channels();
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  };
  EXPECT_NE(colour_at(0.2), colour_at(0.7)) << "filled at 20%, empty at 70%";
  w.Save("status_bar_busy.png");

  // The next frame of the animation moves the dark quarter.
  ASSERT_TRUE(WaitUntil([&] { return bar.GetPaneAnimationFrame(0) != shown; }));
  auto next_frame = w.GrabWidget(*pictures[0]);
  EXPECT_EQ(CountColour(next_frame, 0x203080), 64);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(next_frame->get_pixels()),
                        next_frame->get_rowstride() * next_frame->get_height()),
            std::string(reinterpret_cast<const char*>(shown_frame->get_pixels()),
                        shown_frame->get_rowstride() * shown_frame->get_height()))
      << "the animation moved on";
  w.WaitForPaint();
  w.Save("status_bar_busy_next_frame.png");
}

}  // namespace
