#include "platform/toolbar_drag.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/main_loop.h"

namespace {

constexpr char kDragKey[] = "brenvo-toolbar-drag";

struct ToolbarDrag {
  GtkToolbar* toolbar = nullptr;
  GtkGesture* gesture = nullptr;
  ToolbarItemMoved moved;
  std::function<bool()> customizing;
  int from = -1;  // the item being dragged, or -1
  Lifeline lifeline;

  ~ToolbarDrag() {
    if (gesture) g_object_unref(gesture);
  }
};

// The index of the item under (x, y), in the toolbar's own coordinates, or -1.
int ItemAt(GtkToolbar* toolbar, double x, double y) {
  const int count = gtk_toolbar_get_n_items(toolbar);
  for (int i = 0; i < count; ++i) {
    GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(toolbar, i));
    if (!item || !gtk_widget_get_visible(item)) continue;
    int ix = 0, iy = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(toolbar), item, static_cast<int>(x),
                                          static_cast<int>(y), &ix, &iy)) {
      continue;
    }
    if (ix >= 0 && iy >= 0 && ix < gtk_widget_get_allocated_width(item) &&
        iy < gtk_widget_get_allocated_height(item)) {
      return i;
    }
  }
  return -1;
}

bool Inside(GtkToolbar* toolbar, double x, double y) {
  return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(GTK_WIDGET(toolbar)) &&
         y < gtk_widget_get_allocated_height(GTK_WIDGET(toolbar));
}

void OnDragBegin(GtkGestureDrag* gesture, double x, double y, gpointer data) {
  auto* drag = static_cast<ToolbarDrag*>(data);
  drag->from = -1;
  GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(gesture));
  const GdkEvent* event = gtk_gesture_get_last_event(GTK_GESTURE(gesture), sequence);
  GdkModifierType state = GdkModifierType(0);
  const bool alt = event && gdk_event_get_state(event, &state) && (state & GDK_MOD1_MASK);
  if (!alt && !(drag->customizing && drag->customizing())) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
    return;
  }
  const int item = ItemAt(drag->toolbar, x, y);
  if (item < 0) {
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
    return;
  }
  // Claimed: the item's own handlers never see this press, so its command does not run.
  drag->from = item;
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

void OnDragEnd(GtkGestureDrag* gesture, double dx, double dy, gpointer data) {
  auto* drag = static_cast<ToolbarDrag*>(data);
  const int from = drag->from;
  drag->from = -1;
  if (from < 0) return;
  double x = 0, y = 0;
  if (!gtk_gesture_drag_get_start_point(gesture, &x, &y)) return;
  x += dx;
  y += dy;
  int to = -1;
  if (Inside(drag->toolbar, x, y)) {
    // The drop index counts the dragged item where it stands; without it, the places after it
    // move up by one.
    to = gtk_toolbar_get_drop_index(drag->toolbar, x, y);
    if (to > from) --to;
  }
  // The receiver may make the toolbar's items anew, which must not happen while the toolkit
  // still delivers this release to one of them.
  PostCall(drag->lifeline, [drag, from, to] {
    if (drag->moved) drag->moved(from, to);
  });
}

void OnDragCancel(GtkGesture*, GdkEventSequence*, gpointer data) {
  static_cast<ToolbarDrag*>(data)->from = -1;
}

void FreeDrag(gpointer data) { delete static_cast<ToolbarDrag*>(data); }

}  // namespace

void EnableDragCustomizing(Gtk::Toolbar& toolbar, ToolbarItemMoved moved,
                           std::function<bool()> customizing) {
  GtkToolbar* raw = toolbar.gobj();
  auto* drag = static_cast<ToolbarDrag*>(g_object_get_data(G_OBJECT(raw), kDragKey));
  if (!drag) {
    drag = new ToolbarDrag();
    drag->toolbar = raw;
    drag->gesture = gtk_gesture_drag_new(GTK_WIDGET(raw));
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag->gesture), GDK_BUTTON_PRIMARY);
    // The toolbar sees a press before the item under the pointer does.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drag->gesture),
                                               GTK_PHASE_CAPTURE);
    g_signal_connect(drag->gesture, "drag-begin", G_CALLBACK(OnDragBegin), drag);
    g_signal_connect(drag->gesture, "drag-end", G_CALLBACK(OnDragEnd), drag);
    g_signal_connect(drag->gesture, "cancel", G_CALLBACK(OnDragCancel), drag);
    g_object_set_data_full(G_OBJECT(raw), kDragKey, drag, FreeDrag);
  }
  drag->moved = std::move(moved);
  drag->customizing = std::move(customizing);
}
