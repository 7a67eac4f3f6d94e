/*
 * Joins GTK widgets to the program's tab-row code. WeakWidget clears its pointer through a
 * destroy-signal handler that it connects and disconnects itself. TabImageList keeps pixbufs
 * scaled to one size. TabRowWidget turns draw, allocation, pointer, popup-menu and tooltip events
 * into calls on a TabRowHandler, and lets a prefilter signal take button events first.
 * PlacementContainer keeps a rectangle for each child in `slots_`, gives every child exactly that
 * rectangle whenever it is allocated, and drops the record when GTK removes the child.
 */
#include "platform/tab_window.h"

#include <gtkmm/tooltip.h>

#include <algorithm>

void WeakWidget::Set(Gtk::Widget* widget) {
  // The old widget's handler is disconnected first, so that its destroy signal can no longer write
  // into this object; when `handler_` is 0 because the widget is already gone, nothing is
  // disconnected.
  if (widget_ && handler_) g_signal_handler_disconnect(widget_->gobj(), handler_);
  widget_ = widget;
  handler_ = 0;
  if (widget)
    handler_ =
        g_signal_connect(widget->gobj(), "destroy", G_CALLBACK(&WeakWidget::OnDestroy), this);
}

// Runs from the widget's destroy signal; clearing `handler_` keeps Set and the destructor from
// disconnecting on a widget that is going away.
void WeakWidget::OnDestroy(GtkWidget*, gpointer self) {
  auto* weak = static_cast<WeakWidget*>(self);
  weak->widget_ = nullptr;
  weak->handler_ = 0;
}

int TabImageList::Add(const Glib::RefPtr<Gdk::Pixbuf>& image) {
  if (!image) return -1;
  Glib::RefPtr<Gdk::Pixbuf> stored = image;
  // An image already of the list's size is stored shared, any other as a bilinearly scaled copy;
  // indexes count up from 0 in the order of Add.
  if (image->get_width() != width_ || image->get_height() != height_)
    stored = image->scale_simple(width_, height_, Gdk::INTERP_BILINEAR);
  images_.push_back(stored);
  return Count() - 1;
}

Glib::RefPtr<Gdk::Pixbuf> TabImageList::Get(int index) const {
  if (index < 0 || index >= Count()) return {};
  return images_[static_cast<std::size_t>(index)];
}

// ---- row widget ----

TabRowWidget::TabRowWidget(TabRowHandler& handler) : handler_(handler) {
  // Without these masks a drawing area receives no pointer or button events, and without focus it
  // gets no keyboard popup-menu request.
  add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK);
  set_has_tooltip(true);
  set_can_focus(true);
  signal_popup_menu().connect(sigc::mem_fun(*this, &TabRowWidget::OnPopupMenu), false);
  signal_query_tooltip().connect(sigc::mem_fun(*this, &TabRowWidget::OnQueryTooltip), false);
}

bool TabRowWidget::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  CairoCanvas canvas(cr, PangoTextMetrics::Shared());
  handler_.OnPaint(canvas);
  return true;
}

void TabRowWidget::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  handler_.OnSize(allocation.get_width(), allocation.get_height());
}

bool TabRowWidget::on_motion_notify_event(GdkEventMotion* event) {
  handler_.OnMouseMove(static_cast<int>(event->x), static_cast<int>(event->y));
  return true;
}

bool TabRowWidget::on_leave_notify_event(GdkEventCrossing*) {
  handler_.OnMouseLeave();
  // Returning false lets the leave event go on to other handlers.
  return false;
}

bool TabRowWidget::on_button_press_event(GdkEventButton* event) {
  // The prefilter sees every press first; only single presses go further, so the extra presses of
  // double and triple clicks reach no handler method.
  if (prefilter_.emit(event)) return true;
  if (event->type != GDK_BUTTON_PRESS) return false;
  int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
  if (event->button == 1) {
    handler_.OnLeftButtonDown(x, y);
    return true;
  }
  if (event->button == 3) {
    handler_.OnContextMenu(x, y);
    return true;
  }
  return false;
}

bool TabRowWidget::on_button_release_event(GdkEventButton* event) {
  if (prefilter_.emit(event)) return true;
  if (event->button == 1) {
    handler_.OnLeftButtonUp(static_cast<int>(event->x), static_cast<int>(event->y));
    return true;
  }
  return false;
}

bool TabRowWidget::OnPopupMenu() {
  // The point -1, -1 tells the handler that the request came from the keyboard.
  handler_.OnContextMenu(-1, -1);
  return true;
}

bool TabRowWidget::OnQueryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
  std::string text;
  Rect area;
  // An empty text counts as no tooltip, so GTK shows none.
  if (!handler_.QueryTooltip(x, y, text, area) || text.empty()) return false;
  tip->set_text(text);  // plain text: tab labels and tips come from Libraries and pages
  // The area is made at least 1 by 1, so that an empty rectangle from the handler still marks a
  // point.
  Gdk::Rectangle r(area.left, area.top, std::max(1, area.Width()), std::max(1, area.Height()));
  tip->set_tip_area(r);
  return true;
}

// ---- placement container ----

PlacementContainer::PlacementContainer() { set_has_window(false); }

void PlacementContainer::Place(Gtk::Widget& child, const Rect& rect) {
  Rect r = rect;
  // A rectangle turned inside out is clamped to zero size: left 10 and right 4 give a width of 0.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  auto it =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.child == &child; });
  if (it == slots_.end()) {
    slots_.push_back({&child, r});
    // A new child goes into the Fixed at 0, 0 and is remembered with its rectangle; a known child
    // with an unchanged rectangle returns without a new allocation.
    put(child, 0, 0);  // children are allocated to their rectangles, not positioned
  } else if (it->rect == r) {
    return;
  } else {
    it->rect = r;
  }
  // The container's own size does not depend on where its children sit.
  queue_allocate();
}

void PlacementContainer::MoveTo(Gtk::Widget& child, PlacementContainer& other, const Rect& rect) {
  child.reference();
  // remove() runs on_remove, which drops the child's slot before other.Place adds a new one.
  remove(child);
  other.Place(child, rect);
  child.unreference();
}

bool PlacementContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (paint_background) {
    CairoCanvas canvas(cr, PangoTextMetrics::Shared());
    cr->save();
    paint_background(canvas);
    cr->restore();
  }
  // The background is painted first and the Fixed then draws the children over it; save and
  // restore keep the painter's changes to the context from reaching them.
  return Gtk::Fixed::on_draw(cr);
}

void PlacementContainer::on_size_allocate(Gtk::Allocation& allocation) {
  // This replaces the Fixed's own allocation: having no window, the container offsets each child's
  // recorded rectangle by its own origin.
  set_allocation(allocation);
  int w = allocation.get_width(), h = allocation.get_height();
  bool changed = w != width_ || h != height_;
  width_ = w;
  height_ = h;
  // on_resize runs only when the size has changed, and before the children are allocated.
  if (changed && on_resize) on_resize(w, h);
  for (const Slot& s : slots_) {
    // The preferred sizes are asked for but not used; GTK 3 warns when a child is allocated
    // without being measured first.
    int min_w = 0, nat_w = 0, min_h = 0, nat_h = 0;
    s.child->get_preferred_width(min_w, nat_w);
    s.child->get_preferred_height(min_h, nat_h);
    Gtk::Allocation a(allocation.get_x() + s.rect.left, allocation.get_y() + s.rect.top,
                      std::max(0, s.rect.Width()), std::max(0, s.rect.Height()));
    s.child->size_allocate(a);
  }
}

void PlacementContainer::on_remove(Gtk::Widget* child) {
  // Runs for every removal, MoveTo's included, so a removed child keeps no slot.
  slots_.erase(
      std::remove_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.child == child; }),
      slots_.end());
  Gtk::Fixed::on_remove(child);
}
