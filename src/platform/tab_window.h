#pragma once

// The pieces under the program's tab windows: the image list of a tab row, the drawing-area
// widget that hands paint, size, pointer, tooltip and context-menu events to a plain C++
// handler, and the container that places child widgets at computed rectangles.

#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/drawing.h"

// A pointer to a widget that its owner may destroy at any time: it forgets the widget when the
// widget is destroyed, so it never hands out a stale pointer. Neither copied nor moved, as the
// widget's destroy signal holds its address.
class WeakWidget {
 public:
  WeakWidget() = default;
  explicit WeakWidget(Gtk::Widget* widget) { Set(widget); }
  ~WeakWidget() { Set(nullptr); }
  WeakWidget(const WeakWidget&) = delete;
  WeakWidget& operator=(const WeakWidget&) = delete;
  Gtk::Widget* get() const { return widget_; }
  void Set(Gtk::Widget* widget);

 private:
  static void OnDestroy(GtkWidget*, gpointer self);
  Gtk::Widget* widget_ = nullptr;
  unsigned long handler_ = 0;
};

// Images of one size addressed by index.
class TabImageList {
 public:
  TabImageList(int width, int height) : width_(width), height_(height) {}
  // Adds an image (scaled to the list's size when it differs); returns its index.
  int Add(const Glib::RefPtr<Gdk::Pixbuf>& image);
  int Count() const { return static_cast<int>(images_.size()); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The image at `index`, or none.
  Glib::RefPtr<Gdk::Pixbuf> Get(int index) const;

 private:
  int width_;
  int height_;
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> images_;
};

// What a tab row does with the events of its widget. Points are in the widget's coordinates.
class TabRowHandler {
 public:
  virtual ~TabRowHandler() = default;
  virtual void OnPaint(Canvas& canvas) = 0;
  virtual void OnSize(int width, int height) = 0;
  virtual void OnMouseMove(int x, int y) = 0;
  virtual void OnMouseLeave() = 0;
  virtual void OnLeftButtonDown(int x, int y) = 0;
  virtual void OnLeftButtonUp(int x, int y) = 0;
  // A right click, or the keyboard's menu request (x = y = -1).
  virtual void OnContextMenu(int x, int y) = 0;
  // The tooltip text and the area it belongs to at a point; false for none.
  virtual bool QueryTooltip(int x, int y, std::string& text, Rect& area) = 0;
};

// The widget of one tab row. Drawing uses the shared Pango metrics.
class TabRowWidget : public Gtk::DrawingArea {
 public:
  explicit TabRowWidget(TabRowHandler& handler);

  // Seen before the row handles a button press or release; returning true swallows the event.
  sigc::signal<bool(GdkEventButton*)>& signal_button_prefilter() { return prefilter_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool OnPopupMenu();
  bool OnQueryTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tip);

  TabRowHandler& handler_;
  sigc::signal<bool(GdkEventButton*)> prefilter_;
};

// A container that places each child at a rectangle chosen by its owner (clamped to a size of
// at least 0) and can paint its own background under the children.
class PlacementContainer : public Gtk::Fixed {
 public:
  PlacementContainer();

  // Adds a child at a rectangle, or moves one already inside.
  void Place(Gtk::Widget& child, const Rect& rect);
  // Takes a child out and hands it, still alive, to another placement container: the child is
  // referenced across the move so that GTK does not finalise it in between.
  void MoveTo(Gtk::Widget& child, PlacementContainer& other, const Rect& rect);

  std::function<void(Canvas&)> paint_background;
  std::function<void(int, int)> on_resize;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_remove(Gtk::Widget* child) override;

 private:
  struct Slot {
    Gtk::Widget* child;
    Rect rect;
  };
  std::vector<Slot> slots_;
  int width_ = -1;
  int height_ = -1;
};
