#include "shell/splash_window.h"

#include <cairomm/surface.h>
#include <gdkmm/general.h>
#include <pangomm/attributes.h>
#include <pangomm/layout.h>

#include <memory>

#include "platform/image_lists.h"
#include "shell/progress_monitor.h"

CQV_SplashWnd* TheSplash = nullptr;

namespace {

// The one splash window while it exists; TheSplash names it for everyone else.
std::unique_ptr<CQV_SplashWnd> ownedSplash;

bool splashEnabled = true;

// The window frame: the window is as wide as the picture and 6 pixels taller.
constexpr int kFrame = 3;

// The program's own splash picture, used when no bitmap resource supplies one: a filing
// cabinet of three drawers beside the program's name, on a dark blue ground.
Glib::RefPtr<Gdk::Pixbuf> DrawSplashPicture() {
  const int w = kSplashPictureWidth, h = kSplashPictureHeight;
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
  auto cr = Cairo::Context::create(surface);
  auto ground = Cairo::LinearGradient::create(0, 0, 0, h);
  ground->add_color_stop_rgb(0, 0.16, 0.27, 0.52);
  ground->add_color_stop_rgb(1, 0.83, 0.87, 0.94);
  cr->set_source(ground);
  cr->paint();

  // The cabinet.
  const double cx = 48, cy = 46, cw = 120, ch = 150;
  cr->set_source_rgb(0.55, 0.42, 0.27);
  cr->rectangle(cx, cy, cw, ch);
  cr->fill();
  for (int i = 0; i < 3; ++i) {
    const double dy = cy + 8 + i * 47;
    cr->set_source_rgb(0.76, 0.6, 0.4);
    cr->rectangle(cx + 8, dy, cw - 16, 40);
    cr->fill();
    cr->set_source_rgb(0.93, 0.9, 0.82);
    cr->rectangle(cx + cw / 2 - 14, dy + 8, 28, 9);  // label card
    cr->fill();
    cr->set_source_rgb(0.35, 0.3, 0.25);
    cr->rectangle(cx + cw / 2 - 10, dy + 24, 20, 5);  // handle
    cr->fill();
  }

  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription title("Sans Bold 40");
  layout->set_font_description(title);
  layout->set_text("Brenvo");
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(196, 70);
  layout->show_in_cairo_context(cr);
  Pango::FontDescription subtitle("Sans 13");
  layout->set_font_description(subtitle);
  layout->set_text("Your web pages, filed in cabinets");
  cr->set_source_rgb(0.9, 0.93, 1.0);
  cr->move_to(200, 134);
  layout->show_in_cairo_context(cr);
  surface->flush();
  return Gdk::Pixbuf::create(surface, 0, 0, w, h);
}

// The splash picture: the program's bitmap resource when it has one, else the picture the
// program draws itself.
Glib::RefPtr<Gdk::Pixbuf> LoadSplashPicture() {
  if (auto resource = LoadBitmapResource(kSplashBitmapId)) return resource;
  return DrawSplashPicture();
}

bool MakeSplash(Gtk::Window* parent) {
  auto picture = LoadSplashPicture();
  if (!picture) return false;  // No picture, no splash window; nothing else changes.
  ownedSplash = std::make_unique<CQV_SplashWnd>(parent, std::move(picture));
  TheSplash = ownedSplash.get();
  return true;
}

}  // namespace

// ---- labels ----

CQV_SplashLabel::CQV_SplashLabel() {
  set_single_line_mode(true);
  set_ellipsize(Pango::ELLIPSIZE_END);
  Restyle();
}

void CQV_SplashLabel::Restyle() {
  if (TheSplash != nullptr) {
    // Over the picture: centred, semi-bold, in the label's own colour. A label draws no
    // background of its own, so the picture shows around the letters.
    set_xalign(0.5f);
    Pango::AttrList list;
    auto weight = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(600));
    list.insert(weight);
    auto colour =
        Pango::Attribute::create_attr_foreground(static_cast<guint16>(GetRValue(colour_) * 257),
                                                 static_cast<guint16>(GetGValue(colour_) * 257),
                                                 static_cast<guint16>(GetBValue(colour_) * 257));
    list.insert(colour);
    set_attributes(list);
  } else {
    set_xalign(0.0f);
    Pango::AttrList none;
    set_attributes(none);
  }
}

void CQV_SplashLabel::SetText(const std::string& text) {
  text_ = text;
  set_text(text);
  queue_draw();
}

void CQV_SplashLabel::SetTextColor(COLORREF colour) {
  colour_ = colour;
  Restyle();
}

// ---- the window ----

CQV_SplashWnd::CQV_SplashWnd(Gtk::Window* parent, Glib::RefPtr<Gdk::Pixbuf> picture)
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL), picture_(std::move(picture)) {
  set_name("brenvo-splash");
  set_decorated(false);
  set_resizable(false);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_SPLASHSCREEN);
  set_skip_taskbar_hint(true);
  set_border_width(kFrame);
  if (parent) set_transient_for(*parent);
  set_position(parent ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
  canvas_.set_size_request(picture_->get_width(), picture_->get_height());
  canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
    return true;
  });
  overlay_.add(canvas_);
  add(overlay_);
  canvas_.show();
  overlay_.show();
}

CQV_SplashWnd::~CQV_SplashWnd() {
  if (TheSplash == this) TheSplash = nullptr;
}

void CQV_SplashWnd::HostChild(Gtk::Widget& child) {
  // The child's former width, as laid out where it was (or as it asks to be).
  int width = child.get_allocated_width();
  int height = child.get_allocated_height();
  if (width <= 1 || height <= 1) {
    int minimum = 0;
    child.get_preferred_width(minimum, width);
    child.get_preferred_height(minimum, height);
  }
  if (Gtk::Container* holder = child.get_parent()) holder->remove(child);
  child_ = &child;
  child.set_halign(Gtk::ALIGN_START);
  child.set_valign(Gtk::ALIGN_END);
  child.set_margin_start(30);
  child.set_margin_bottom(20);
  child.set_size_request(std::max(width - 30, 0), height);
  overlay_.add_overlay(child);
  child.show();
}

void CQV_SplashWnd::ReleaseChild() {
  if (child_ == nullptr) return;
  Gtk::Widget* child = child_;
  child_ = nullptr;
  if (child->get_parent() == &overlay_) static_cast<Gtk::Container&>(overlay_).remove(*child);
}

void CQV_SplashWnd::PaintBehind(Gtk::Widget& child, const Cairo::RefPtr<Cairo::Context>& cr) const {
  int x = 0, y = 0;
  if (!child.translate_coordinates(const_cast<Gtk::DrawingArea&>(canvas_), 0, 0, x, y)) return;
  Gdk::Cairo::set_source_pixbuf(cr, picture_, -x, -y);
  cr->paint();
}

// ---- the global window ----

void EnableSplash(bool enable) { splashEnabled = enable; }

void ShowSplash(Gtk::Window* parent) {
  if (!splashEnabled) return;
  if (TheSplash == nullptr && !MakeSplash(parent)) return;
  TheSplash->show();
}

void CreateSplash(Gtk::Window* parent, bool show) {
  if (!splashEnabled) return;
  if (TheSplash == nullptr && !MakeSplash(parent)) return;
  if (show) TheSplash->show();
}

void DestroySplash() {
  std::unique_ptr<CQV_SplashWnd> splash = std::move(ownedSplash);
  if (splash == nullptr) return;
  TheSplash = nullptr;
  Gtk::Window* owner = splash->get_transient_for();
  // The hosted child's window goes with the splash, as a child window does; the monitor itself
  // stays with its owner.
  if (Gtk::Widget* child = splash->GetHostedChild()) {
    if (auto* monitor = dynamic_cast<CQV_ProgressMonitorDlg*>(child)) {
      monitor->DestroyWindow();
    } else if (child->get_parent()) {
      child->get_parent()->remove(*child);
    }
  }
  splash->hide();
  splash.reset();
  if (owner) owner->queue_draw();
}
