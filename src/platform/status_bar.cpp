#include "platform/status_bar.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/attributes.h>

#include <algorithm>
#include <tuple>

namespace {

constexpr int kIconSize = 16;
constexpr unsigned kAnimationTimerBase = 1000;  // timer id = base + pane index

// The look shared by every bar: the sunken border of a pane, and no padding of its own.
void InstallSharedStyle() {
  static bool installed = false;
  if (installed) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      ".brenvo-status-bar { padding: 2px 2px 1px 2px; }\n"
      ".brenvo-status-pane { padding: 0 3px; min-height: 18px; }\n"
      ".brenvo-status-pane.bordered { border: 1px solid; border-color: #a0a0a0 #ffffff #ffffff "
      "#a0a0a0; }\n"
      ".brenvo-status-pane.popout { border: 1px solid; border-color: #ffffff #a0a0a0 #a0a0a0 "
      "#ffffff; }\n");
  Gtk::StyleContext::add_provider_for_screen(screen, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = true;
}

Pango::AttrList ForegroundAttributes(COLORREF c) {
  Pango::AttrList list;
  auto attr = Pango::Attribute::create_attr_foreground(static_cast<guint16>(GetRValue(c) * 257),
                                                       static_cast<guint16>(GetGValue(c) * 257),
                                                       static_cast<guint16>(GetBValue(c) * 257));
  list.insert(attr);
  return list;
}

// The surface a pane draws for a picture. An image given a picture of its own makes a surface
// of the display's kind for it, and gives it back to the display whenever the picture changes,
// which costs far more than the drawing of a small picture (a shared memory segment is made and
// dropped each time). The surface made here is kept with the picture instead, so every pane and
// every window that shows the picture, and every turn of an animation, draws the same one.
cairo_surface_t* SurfaceOfPicture(const Glib::RefPtr<Gdk::Pixbuf>& picture) {
  static const GQuark key = g_quark_from_static_string("brenvo-status-picture-surface");
  auto* object = G_OBJECT(picture->gobj());
  auto* surface = static_cast<cairo_surface_t*>(g_object_get_qdata(object, key));
  if (!surface) {
    surface = gdk_cairo_surface_create_from_pixbuf(picture->gobj(), 1, nullptr);
    g_object_set_qdata_full(object, key, surface,
                            reinterpret_cast<GDestroyNotify>(cairo_surface_destroy));
  }
  return surface;
}

}  // namespace

struct CBCGPStatusBar::Pane {
  unsigned id = 0;
  unsigned style = SBPS_NORMAL;
  int width = 0;
  std::string text;
  COLORREF textColour = kDefaultColor;
  Glib::RefPtr<Gdk::Pixbuf> icon;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames;
  int frame = -1;
  // The picture the image shows now, so that it is only handed over again when it changes.
  Glib::RefPtr<Gdk::Pixbuf> shown;
  long progressTotal = 0;  // 0: no progress bar
  long progress = 0;
  bool progressText = false;
  COLORREF barColour = kDefaultColor;
  COLORREF barEndColour = kDefaultColor;
  COLORREF barTextColour = kDefaultColor;

  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Image image;
  Gtk::Label label;
  Gtk::DrawingArea bar;
};

void CBCGPStatusBar::DrawProgress(Pane& pane, const Cairo::RefPtr<Cairo::Context>& cr) {
  if (pane.progressTotal <= 0) return;
  const double w = pane.bar.get_allocated_width(), h = pane.bar.get_allocated_height();
  const double fraction =
      static_cast<double>(pane.progress) / static_cast<double>(pane.progressTotal);
  auto set = [&](COLORREF c) {
    cr->set_source_rgb(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  };
  // The sunken trough.
  set(RGB(160, 160, 160));
  cr->rectangle(0.5, 0.5, w - 1, h - 1);
  cr->set_line_width(1);
  cr->stroke();
  // The fill, shading from the first colour at the left to the second at the right end of the
  // whole bar, so the colour under a point does not change as the bar grows.
  const COLORREF start = pane.barColour == kDefaultColor ? RGB(0, 0, 128) : pane.barColour;
  const COLORREF end = pane.barEndColour == kDefaultColor ? start : pane.barEndColour;
  auto gradient = Cairo::LinearGradient::create(1, 0, w - 1, 0);
  gradient->add_color_stop_rgb(0, GetRValue(start) / 255.0, GetGValue(start) / 255.0,
                               GetBValue(start) / 255.0);
  gradient->add_color_stop_rgb(1, GetRValue(end) / 255.0, GetGValue(end) / 255.0,
                               GetBValue(end) / 255.0);
  cr->set_source(gradient);
  cr->rectangle(1, 1, (w - 2) * fraction, h - 2);
  cr->fill();
  if (pane.progressText) {
    auto layout =
        pane.bar.create_pango_layout(std::to_string(static_cast<int>(fraction * 100)) + "%");
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    const double filled = 1 + (w - 2) * fraction;
    // The part of the text over the trough takes the text colour; the part over the fill takes
    // black or white, whichever stands out from the fill where the text lies, so the figure
    // stays readable as the fill passes under it.
    const COLORREF text = pane.barTextColour == kDefaultColor ? RGB(0, 0, 0) : pane.barTextColour;
    // The text stands in the middle of the bar, where the shading is half way.
    auto channel = [](int a, int b) { return (a + b) / 2.0; };
    const double luminance = 0.299 * channel(GetRValue(start), GetRValue(end)) +
                             0.587 * channel(GetGValue(start), GetGValue(end)) +
                             0.114 * channel(GetBValue(start), GetBValue(end));
    const COLORREF over_fill = luminance < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    for (const auto& [from, to, colour] :
         {std::tuple{0.0, filled, over_fill}, std::tuple{filled, w, text}}) {
      if (to <= from) continue;
      cr->save();
      cr->rectangle(from, 0, to - from, h);
      cr->clip();
      set(colour);
      cr->move_to((w - tw) / 2, (h - th) / 2);
      layout->show_in_cairo_context(cr);
      cr->restore();
    }
  }
}

CBCGPStatusBar::CBCGPStatusBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  InstallSharedStyle();
  get_style_context()->add_class("brenvo-status-bar");
  paneRow_.set_spacing(2);
  stack_.add(paneRow_, "panes");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  pack_start(stack_, true, true);
  stack_.show();
  paneRow_.show();
}

CBCGPStatusBar::~CBCGPStatusBar() { timers_.KillAll(); }

CBCGPStatusBar::Pane* CBCGPStatusBar::PaneAt(int index) const {
  if (index < 0 || index >= static_cast<int>(panes_.size())) return nullptr;
  return panes_[static_cast<size_t>(index)].get();
}

CBCGPStatusBar::Pane* CBCGPStatusBar::StretchingPane() const { return PaneAt(CommandToIndex(0)); }

bool CBCGPStatusBar::SetIndicators(const std::vector<unsigned>& ids) {
  if (ids.empty()) return false;
  timers_.KillAll();
  for (auto& pane : panes_) paneRow_.remove(pane->box);
  panes_.clear();
  for (unsigned id : ids) {
    auto pane = std::make_unique<Pane>();
    pane->id = id;
    pane->box.get_style_context()->add_class("brenvo-status-pane");
    pane->label.set_xalign(0.0f);
    pane->label.set_single_line_mode(true);
    pane->label.set_ellipsize(Pango::ELLIPSIZE_END);
    pane->image.set_size_request(kIconSize, kIconSize);
    pane->bar.set_size_request(0, 12);
    pane->bar.set_valign(Gtk::ALIGN_CENTER);
    // The bar draws on the pane: a window of its own would cost the display a window, and the
    // toolkit a painted background, each time a page starts loading in a new window.
    gtk_widget_set_has_window(GTK_WIDGET(pane->bar.gobj()), FALSE);
    pane->bar.signal_draw().connect([p = pane.get()](const Cairo::RefPtr<Cairo::Context>& cr) {
      DrawProgress(*p, cr);
      return true;
    });
    pane->box.pack_start(pane->image, false, false);
    pane->box.pack_start(pane->label, true, true);
    pane->box.pack_start(pane->bar, true, true);
    pane->label.show();
    pane->box.show();
    paneRow_.pack_start(pane->box, false, false);
    ApplyStyle(*pane);
    ApplyWidth(*pane);
    panes_.push_back(std::move(pane));
  }
  return true;
}

int CBCGPStatusBar::CommandToIndex(unsigned id) const {
  for (size_t i = 0; i < panes_.size(); ++i) {
    if (panes_[i]->id == id) return static_cast<int>(i);
  }
  return -1;
}

unsigned CBCGPStatusBar::GetItemID(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->id : 0;
}

void CBCGPStatusBar::ApplyStyle(Pane& pane) {
  auto context = pane.box.get_style_context();
  context->remove_class("bordered");
  context->remove_class("popout");
  if (pane.style & SBPS_POPOUT) {
    context->add_class("popout");
  } else if (!(pane.style & SBPS_NOBORDERS)) {
    context->add_class("bordered");
  }
  const bool stretch = (pane.style & SBPS_STRETCH) != 0;
  paneRow_.child_property_expand(pane.box) = stretch;
  paneRow_.child_property_fill(pane.box) = stretch;
  // Set explicitly, so that a progress bar inside (which asks to expand) cannot widen a pane
  // that does not stretch.
  pane.box.set_hexpand(stretch);
  pane.box.set_sensitive(!(pane.style & SBPS_DISABLED));
  ApplyTextColour(pane);
}

void CBCGPStatusBar::ApplyTextColour(Pane& pane) {
  if (pane.textColour == kDefaultColor || (pane.style & SBPS_DISABLED)) {
    Pango::AttrList none;
    pane.label.set_attributes(none);
  } else {
    auto list = ForegroundAttributes(pane.textColour);
    pane.label.set_attributes(list);
  }
}

void CBCGPStatusBar::ApplyWidth(Pane& pane) {
  // The text area keeps the pane's width; an empty text area of width 0 takes no room at all.
  pane.label.set_size_request(pane.width, -1);
  pane.bar.set_size_request(pane.width, 12);
  pane.label.set_visible(pane.progressTotal <= 0 &&
                         (pane.width > 0 || !pane.text.empty() || (pane.style & SBPS_STRETCH)));
}

// A setter that is given what the pane has already changes nothing: the bar would otherwise
// work out its look and size again for nothing.
void CBCGPStatusBar::SetPaneStyle(int index, unsigned style) {
  if (Pane* pane = PaneAt(index); pane && pane->style != style) {
    pane->style = style;
    ApplyStyle(*pane);
    ApplyWidth(*pane);
  }
}

unsigned CBCGPStatusBar::GetPaneStyle(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->style : 0;
}

void CBCGPStatusBar::SetPaneWidth(int index, int cx) {
  if (Pane* pane = PaneAt(index); pane && pane->width != std::max(cx, 0)) {
    pane->width = std::max(cx, 0);
    ApplyWidth(*pane);
  }
}

int CBCGPStatusBar::GetPaneWidth(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->width : 0;
}

bool CBCGPStatusBar::SetPaneText(int index, const std::string& text) {
  Pane* pane = PaneAt(index);
  if (!pane) return false;
  if (pane->text != text) {
    pane->text = text;
    pane->label.set_text(text);
    ApplyWidth(*pane);
  }
  return true;
}

std::string CBCGPStatusBar::GetPaneText(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->text : std::string();
}

void CBCGPStatusBar::SetPaneTextColor(int index, COLORREF colour) {
  if (Pane* pane = PaneAt(index); pane && pane->textColour != colour) {
    pane->textColour = colour;
    ApplyTextColour(*pane);
  }
}

COLORREF CBCGPStatusBar::GetPaneTextColor(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->textColour : kDefaultColor;
}

void CBCGPStatusBar::ShowFrame(Pane& pane) {
  Glib::RefPtr<Gdk::Pixbuf> picture;
  if (pane.frame >= 0 && pane.frame < static_cast<int>(pane.frames.size())) {
    picture = pane.frames[static_cast<size_t>(pane.frame)];
  } else {
    picture = pane.icon;
  }
  if (picture == pane.shown) return;
  pane.shown = picture;
  if (picture) {
    gtk_image_set_from_surface(pane.image.gobj(), SurfaceOfPicture(picture));
    pane.image.show();
  } else {
    pane.image.clear();
    pane.image.hide();
  }
}

void CBCGPStatusBar::SetPaneIcon(int index, const Glib::RefPtr<Gdk::Pixbuf>& icon) {
  Pane* pane = PaneAt(index);
  if (!pane) return;
  timers_.Kill(kAnimationTimerBase + static_cast<unsigned>(index));
  pane->frames.clear();
  pane->frame = -1;
  pane->icon = icon;
  ShowFrame(*pane);
}

void CBCGPStatusBar::SetPaneAnimation(int index, std::vector<Glib::RefPtr<Gdk::Pixbuf>> frames,
                                      unsigned frameRate) {
  Pane* pane = PaneAt(index);
  if (!pane) return;
  const unsigned timer = kAnimationTimerBase + static_cast<unsigned>(index);
  timers_.Kill(timer);
  std::erase_if(frames, [](const auto& f) { return !f; });
  pane->frames = std::move(frames);
  pane->icon.reset();
  pane->frame = pane->frames.empty() ? -1 : 0;
  ShowFrame(*pane);
  if (pane->frames.size() > 1) {
    timers_.Set(timer, frameRate == 0 ? kDefaultPaneFrameRate : frameRate, [this, index](unsigned) {
      Pane* p = PaneAt(index);
      if (!p || p->frames.empty()) return;
      p->frame = (p->frame + 1) % static_cast<int>(p->frames.size());
      ShowFrame(*p);
    });
  }
}

bool CBCGPStatusBar::HasPaneAnimation(int index) const {
  const Pane* pane = PaneAt(index);
  return pane && !pane->frames.empty();
}

int CBCGPStatusBar::GetPaneAnimationFrame(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->frame : -1;
}

void CBCGPStatusBar::EnablePaneProgressBar(int index, long total, bool displayText,
                                           COLORREF barColour, COLORREF barEndColour,
                                           COLORREF textColour) {
  Pane* pane = PaneAt(index);
  if (!pane) return;
  pane->progressTotal = std::max(total, 0L);
  pane->progress = 0;
  pane->progressText = displayText;
  pane->barColour = barColour;
  pane->barEndColour = barEndColour;
  pane->barTextColour = textColour;
  pane->bar.set_visible(pane->progressTotal > 0);
  pane->bar.queue_draw();
  ApplyWidth(*pane);
}

void CBCGPStatusBar::SetPaneProgress(int index, long current) {
  Pane* pane = PaneAt(index);
  if (!pane || pane->progressTotal <= 0) return;
  current = std::clamp(current, 0L, pane->progressTotal);
  if (current == pane->progress) return;
  pane->progress = current;
  pane->bar.queue_draw();
}

long CBCGPStatusBar::GetPaneProgress(int index) const {
  const Pane* pane = PaneAt(index);
  return pane ? pane->progress : 0;
}

bool CBCGPStatusBar::HasPaneProgressBar(int index) const {
  const Pane* pane = PaneAt(index);
  return pane && pane->progressTotal > 0;
}

// ---- full-width text ----

CXBCGPStatusBar::CXBCGPStatusBar() {
  fullWidthLabel_.set_xalign(0.0f);
  fullWidthLabel_.set_yalign(0.5f);
  fullWidthLabel_.set_margin_start(5);
  fullWidthLabel_.set_single_line_mode(true);
  fullWidthLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  stack_.add(fullWidthLabel_, "full-width");
  fullWidthLabel_.show();
  stack_.set_visible_child("panes");
}

void CXBCGPStatusBar::ShowFullWidth() {
  fullWidthLabel_.set_text(fullWidthText_);
  // The text takes the stretching pane's colour, or the disabled look when that pane is off.
  const Pane* pane = StretchingPane();
  const bool disabled = pane && (pane->style & SBPS_DISABLED);
  fullWidthLabel_.set_sensitive(!disabled);
  if (pane && !disabled && pane->textColour != kDefaultColor) {
    auto list = ForegroundAttributes(pane->textColour);
    fullWidthLabel_.set_attributes(list);
  } else {
    Pango::AttrList none;
    fullWidthLabel_.set_attributes(none);
  }
  queue_draw();
}

void CXBCGPStatusBar::SetFullWidthMode(bool on) {
  fullWidthMode_ = on;
  fullWidthText_.clear();
  ShowFullWidth();
  stack_.set_visible_child(on ? "full-width" : "panes");
}

int CXBCGPStatusBar::SetWindowText(const char* text) {
  if (fullWidthMode_) {
    fullWidthText_ = text ? text : "";
    ShowFullWidth();
    return 1;
  }
  const int index = CommandToIndex(0);
  if (index < 0) return -1;
  return SetPaneText(index, text ? text : "") ? 0 : -1;
}

void SetUpMainFramePanes(CXBCGPStatusBar& bar, const Glib::RefPtr<Gdk::Pixbuf>& idle_picture) {
  bar.SetPaneStyle(0, SBPS_NOBORDERS);
  bar.SetPaneIcon(0, idle_picture);
  bar.SetPaneText(0, "");
  bar.SetPaneWidth(0, 0);
  bar.SetPaneStyle(1, SBPS_STRETCH | SBPS_NOBORDERS);
  bar.SetPaneTextColor(1, RGB(0, 0, 112));
  bar.SetPaneStyle(2, SBPS_NOBORDERS);
  bar.SetPaneWidth(2, 80);
  bar.SetPaneWidth(3, 20);
  bar.SetPaneWidth(4, 20);
  bar.SetPaneWidth(5, 100);
  bar.SetPaneTextColor(5, RGB(0, 0, 160));
}
