#include "shell/splash_window.h"

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/dialog.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <sys/stat.h>

#include <string>

#include "platform/app_services.h"
#include "platform/dialogs.h"
#include "platform/string_table.h"
#include "shell/progress_monitor.h"
#include "support/key_events.h"
#include "support/test_profile.h"
#include "support/wait.h"

namespace {

using brenvo_test::WaitUntil;

class SplashWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    EnableSplash(true);
  }
  void TearDown() override {
    DestroySplash();
    EnableSplash(true);
    brenvo_test::DrainEvents();
  }
};

uint32_t PixelOf(const Glib::RefPtr<Gdk::Pixbuf>& p, int x, int y) {
  const guint8* px = p->get_pixels() + y * p->get_rowstride() + x * p->get_n_channels();
  return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
}

// What `window` shows now, drawn into an image of its own rather than read back from the
// screen, where windows of other tests running on the same display may lie over it.
Glib::RefPtr<Gdk::Pixbuf> Shot(Gtk::Window& window) {
  const int width = window.get_allocated_width(), height = window.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  {
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
  }
  surface->flush();
  return Glib::wrap(gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, width, height));
}

void Save(const Glib::RefPtr<Gdk::Pixbuf>& shot, const std::string& name) {
  mkdir("/tmp/brenvo-shots", 0755);
  shot->save("/tmp/brenvo-shots/" + name, "png");
}

// Waits until `window` has been painted since this call.
void WaitForPaint(Gtk::Window& window) {
  bool painted = false;
  auto connection = window.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        painted = true;
        return false;
      },
      true);
  window.queue_draw();
  EXPECT_TRUE(WaitUntil([&] { return painted; }));
  connection.disconnect();
  brenvo_test::DrainEvents();
}

TEST_F(SplashWindow, SwitchCreationShowingAndDestruction) {
  EnableSplash(false);
  ShowSplash(nullptr);
  CreateSplash(nullptr, true);
  EXPECT_EQ(TheSplash, nullptr);

  EnableSplash(true);
  CreateSplash(nullptr, false);
  ASSERT_NE(TheSplash, nullptr);
  CQV_SplashWnd* first = TheSplash;
  EXPECT_FALSE(first->get_visible());
  EXPECT_EQ(first->GetPicture()->get_width(), kSplashPictureWidth);
  EXPECT_EQ(first->GetPicture()->get_height(), kSplashPictureHeight);
  CreateSplash(nullptr, true);  // The one there is, now shown.
  EXPECT_EQ(TheSplash, first);
  EXPECT_TRUE(first->get_visible());

  EnableSplash(false);  // The switch only stops new windows.
  EXPECT_EQ(TheSplash, first);
  DestroySplash();
  EXPECT_EQ(TheSplash, nullptr);
  EnableSplash(true);
  ShowSplash(nullptr);
  ASSERT_NE(TheSplash, nullptr);
  EXPECT_TRUE(TheSplash->get_visible());
}

// A program started to serve another one (-Embedding) shows no splash window, so its progress
// monitor shows in a window of its own.
TEST_F(SplashWindow, WithoutASplashTheMonitorHasItsOwnWindow) {
  BRENVO_REQUIRE_DISPLAY();
  const char* argv[] = {"brenvo", "-Embedding"};
  EnableSplash(ParseCommandLine(2, argv).show_splash);
  CreateSplash(nullptr, true);
  ShowSplash(nullptr);
  EXPECT_EQ(TheSplash, nullptr);

  CQV_ProgressMonitorDlg monitor(nullptr);
  ASSERT_TRUE(monitor.Create(nullptr));
  monitor.SetTitleText("Loading Library");
  monitor.Show(true);
  Gtk::Window* own = monitor.GetHostWindow();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return own->get_mapped(); }));
  monitor.Show(false);
  EXPECT_FALSE(own->get_visible());
}

// The start-up path: the splash made hidden, the monitor hosted in it, the monitor's first Show
// makes the splash visible; its lines and bar are drawn over the picture.
TEST_F(SplashWindow, HostedMonitorOverThePicture) {
  BRENVO_REQUIRE_DISPLAY();
  CreateSplash(nullptr, false);
  ASSERT_NE(TheSplash, nullptr);
  auto held = std::make_unique<CQV_ProgressMonitorDlg>(nullptr);
  ASSERT_TRUE(held->Create(nullptr));
  held->SetTextColor(RGB(0, 0, 128));
  TheSplash->HostChild(*held);
  EXPECT_EQ(held->GetHostWindow(), TheSplash);
  EXPECT_FALSE(TheSplash->get_visible());

  held->Show(true);
  ASSERT_TRUE(WaitUntil([&] { return TheSplash->get_mapped() && held->get_mapped(); }));
  held->SetTitleText("Loading Library");
  held->SetStatusText("Reading \"My Research.bvl\"...");
  held->SetRange(0, 100);
  held->ResetBar(true);
  held->SetCountFormat("Elements read: %d", 10);
  held->SetPos(40);
  held->UpdateView();
  WaitForPaint(*TheSplash);

  // Placed 30 pixels from the left, its bottom 20 above the picture's, 30 narrower.
  int x = 0, y = 0;
  ASSERT_TRUE(held->translate_coordinates(*TheSplash, 0, 0, x, y));
  const int frame = static_cast<int>(TheSplash->get_border_width());
  EXPECT_EQ(x - frame, 30);
  EXPECT_EQ(y - frame + held->get_allocated_height(), kSplashPictureHeight - 20);
  EXPECT_EQ(held->get_allocated_width(), CQV_ProgressMonitorDlg::kWidth - 30);

  auto shot = Shot(*TheSplash);
  Save(shot, "splash_with_monitor.png");
  // The lines draw no background: beside the centred title the picture shows through.
  auto& title = held->Line(CQV_ProgressMonitorDlg::kTitleLineId);
  int tx = 0, ty = 0;
  title.translate_coordinates(*TheSplash, 2, title.get_allocated_height() / 2, tx, ty);
  EXPECT_EQ(PixelOf(shot, tx, ty), PixelOf(TheSplash->GetPicture(), tx - frame, ty - frame));
  // And the title's letters are in the monitor's colour somewhere along its line.
  bool navy = false;
  for (int i = 0; i < title.get_allocated_width() && !navy; ++i) {
    int px = 0, py = 0;
    title.translate_coordinates(*TheSplash, i, title.get_allocated_height() / 2, px, py);
    navy = PixelOf(shot, px, py) == 0x000080;
  }
  EXPECT_TRUE(navy);
  EXPECT_EQ(held->GetDetailText(), "Elements read: 40");

  // The picture behind a child, painted into its own surface, is the picture at its place.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 40, 10);
  TheSplash->PaintBehind(title, Cairo::Context::create(surface));
  surface->flush();
  auto behind = Gdk::Pixbuf::create(surface, 0, 0, 40, 10);
  int ox = 0, oy = 0;
  title.translate_coordinates(*TheSplash, 0, 0, ox, oy);
  EXPECT_EQ(PixelOf(behind, 5, 5),
            PixelOf(TheSplash->GetPicture(), ox - frame + 5, oy - frame + 5));

  held->Show(false);  // Hides the whole splash window.
  EXPECT_FALSE(TheSplash->get_visible());
  held->Show(true);
  EXPECT_TRUE(TheSplash->get_visible());

  DestroySplash();  // The monitor's window goes with it; the monitor stays with its owner.
  EXPECT_FALSE(held->IsWindowCreated());
  EXPECT_EQ(held->get_parent(), nullptr);
}

// Opening a Library: the splash made for the main window, the monitor in it; the user presses
// Cancel and the reader, polling the monitor, asks the load-cancel question.
TEST_F(SplashWindow, CancelDuringALoadAsksTheLoadPrompt) {
  BRENVO_REQUIRE_DISPLAY();
  Gtk::Window main;
  main.set_title("Brenvo");
  main.set_default_size(900, 640);
  main.move(0, 0);
  main.show();
  ASSERT_TRUE(WaitUntil([&] { return main.get_mapped(); }));

  CreateSplash(&main, false);
  ASSERT_NE(TheSplash, nullptr);
  CQV_ProgressMonitorDlg monitor(&main);
  ASSERT_TRUE(monitor.Create(&main));
  monitor.SetTextColor(RGB(0, 0, 128));
  TheSplash->HostChild(monitor);
  monitor.EnableCancel(true);
  monitor.SetTitleText("Loading Library");
  monitor.SetStatusText("Building Cabinets...");
  monitor.SetRange(0, 1000);
  monitor.ResetBar(true);
  monitor.Show(true);
  ASSERT_TRUE(WaitUntil([&] { return monitor.CancelButton().get_mapped(); }));

  for (GdkEventType type : {GDK_ENTER_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    brenvo_test::PutButtonEvent(monitor.CancelButton(), type);
  }

  // The reader's side: report, poll, and ask when cancelled.
  std::string asked;
  int answer = 0;
  bool captured = false;
  auto question = [&main]() -> Gtk::Dialog* {
    auto owned = OwnedDialogs(main);
    if (owned.empty() || !owned.front()->get_mapped()) return nullptr;
    return dynamic_cast<Gtk::Dialog*>(owned.front());
  };
  sigc::connection watcher = brenvo_test::CallWhenReady(
      [&] { return question() != nullptr; },
      [&] {
        Gtk::Dialog* box = question();
        WaitForPaint(*box);
        auto root = Gdk::Window::get_default_root_window();
        Save(Gdk::Pixbuf::create(root, 0, 0, 900, 640), "splash_cancel_prompt.png");
        captured = true;
        box->response(IDNO);
      },
      "the question never showed");
  for (int pos = 1; pos <= 1000 && asked.empty(); ++pos) {
    monitor.SetPos(pos);
    if (monitor.IsCancelled(true)) {
      asked = monitor.GetLoadCancelPrompt();
      answer = MessageBox(&main, asked, LoadString(43900), MB_YESNO | MB_ICONWARNING);
    }
    if (pos == 1000) pos = 0;  // Keep reporting until the click arrives.
  }
  watcher.disconnect();
  EXPECT_EQ(asked, "Cancel \"Load Library\"?");
  EXPECT_TRUE(captured);
  EXPECT_EQ(answer, IDNO);
  EXPECT_FALSE(monitor.IsCancelled(false));
}

}  // namespace
