/*
 * Builds GDK key, focus and pointer events that look like the display's own, filling in window,
 * send_event, time, device and, for keys, a hardware keycode. It then either queues them with
 * gdk_event_put, so they go through the main loop's whole dispatch, or hands them straight to a
 * widget or to gtk_main_do_event. The menu helpers first find the item's own input window by
 * walking the toplevel's GDK window tree for the window whose user data is the item, then aim at
 * its middle. Each event takes a reference on its window, which gdk_event_free drops.
 */
#include "support/key_events.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace brenvo_test {

GdkEvent* NewKeyEvent(GdkWindow* window, GdkEventType type, guint keyval, GdkModifierType state) {
  GdkDisplay* display = gdk_window_get_display(window);
  GdkEvent* event = gdk_event_new(type);
  // The extra reference is the one gdk_event_free releases; without it, freeing the event would
  // drop a reference the event never held.
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  // The hardware keycode is the first keymap entry that produces the keyval; a keyval with no
  // entry leaves the keycode as gdk_event_new set it.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &n_keys) &&
      n_keys > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  // `keys` stays null when the lookup finds nothing, and g_free accepts null.
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  return event;
}

GdkEvent* NewFocusEvent(GdkWindow* window, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in;
  GdkDisplay* display = gdk_window_get_display(window);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  return event;
}

void PutKeyPress(GdkWindow* window, guint keyval, GdkModifierType state) {
  GdkEvent* event = NewKeyEvent(window, GDK_KEY_PRESS, keyval, state);
  // gdk_event_put queues a copy, so the event built here is freed at once.
  gdk_event_put(event);
  gdk_event_free(event);
}

void PutKeyPress(Gtk::Window& window, guint keyval) {
  // The window must be realized, since get_window() has no GdkWindow before that.
  PutKeyPress(window.get_window()->gobj(), keyval);
}

GdkEvent* NewPointerEvent(GdkWindow* window, GdkEventType type, double x, double y, guint button) {
  GdkEvent* event = gdk_event_new(type);
  // Crossing and button events keep these fields in different places.
  auto place = [&](auto& fields) {
    fields.window = GDK_WINDOW(g_object_ref(window));
    fields.send_event = TRUE;
    fields.time = GDK_CURRENT_TIME;
    fields.x = x;
    fields.y = y;
  };
  if (type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY) {
    place(event->crossing);
    event->crossing.mode = GDK_CROSSING_NORMAL;
    event->crossing.detail = GDK_NOTIFY_NONLINEAR;
  } else if (type == GDK_MOTION_NOTIFY) {
    place(event->motion);
  } else {
    place(event->button);
    event->button.button = button;
    // A release carries its own button as held: button 3 gives GDK_BUTTON1_MASK << 2, which is
    // GDK_BUTTON3_MASK; buttons outside 1 to 5 have no mask bit and leave the state empty.
    if (type == GDK_BUTTON_RELEASE && button >= 1 && button <= 5)
      event->button.state = static_cast<GdkModifierType>(GDK_BUTTON1_MASK << (button - 1));
  }
  // The pointer device is set only when the display has a default seat.
  if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window)))
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  return event;
}

void SendPointerEvent(GtkWidget* widget, GdkEventType type, double x, double y, guint button) {
  GdkEvent* event = NewPointerEvent(gtk_widget_get_window(widget), type, x, y, button);
  // gtk_widget_event delivers the event synchronously, skipping the queue.
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

void PutButtonEvent(Gtk::Button& button, GdkEventType type) {
  // Coordinates are relative to the button's input window, so half the allocation is its middle.
  GdkWindow* window = gtk_button_get_event_window(button.gobj());
  // On failure ASSERT_NE fails the test and returns from this function before any event is made.
  ASSERT_NE(window, nullptr) << "the button has no input window yet";
  GdkEvent* event = NewPointerEvent(window, type, button.get_allocated_width() / 2.0,
                                    button.get_allocated_height() / 2.0);
  gdk_event_put(event);
  gdk_event_free(event);
}

namespace {

// The window among `parent` and the windows under it that GTK made for `owner`, or null.
GdkWindow* WindowOwnedBy(GdkWindow* parent, gpointer owner) {
  // Depth first: each child is checked, then searched through, before the next sibling.
  for (GList* child = gdk_window_peek_children(parent); child; child = child->next) {
    auto* window = GDK_WINDOW(child->data);
    gpointer data = nullptr;
    gdk_window_get_user_data(window, &data);
    if (data == owner) return window;
    if (GdkWindow* found = WindowOwnedBy(window, owner)) return found;
  }
  return nullptr;
}

// The input window of a menu item: the toolkit gives each item one of its own.
GdkWindow* MenuItemWindow(Gtk::MenuItem& item) {
  // `top` is null while the item's toplevel has no GdkWindow.
  GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(item.gobj())));
  return top ? WindowOwnedBy(top, item.gobj()) : nullptr;
}

}  // namespace

void PutMenuItemClick(Gtk::MenuItem& item) {
  GdkWindow* window = MenuItemWindow(item);
  ASSERT_NE(window, nullptr) << "the item has no input window";
  const double x = gdk_window_get_width(window) / 2.0;
  const double y = gdk_window_get_height(window) / 2.0;
  // The toolkit's menus tell a click from the quick press and release that opens a menu by the
  // events' times, as the display server stamps them.
  guint32 time = static_cast<guint32>(g_get_monotonic_time() / 1000);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = NewPointerEvent(window, type, x, y);
    event->button.time = time;
    time += 100;
    gdk_event_put(event);
    gdk_event_free(event);
  }
}

void PressMenuTitle(Gtk::MenuItem& title) {
  GdkWindow* window = MenuItemWindow(title);
  ASSERT_NE(window, nullptr) << "the title has no input window";
  GdkEvent* event = NewPointerEvent(window, GDK_BUTTON_PRESS, 2, 2);
  // gtk_main_do_event handles the press at once instead of queueing it.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void PointAtMenuItem(Gtk::MenuItem& item) {
  GdkWindow* window = MenuItemWindow(item);
  ASSERT_NE(window, nullptr) << "the item has no input window";
  const double x = gdk_window_get_width(window) / 2.0;
  const double y = gdk_window_get_height(window) / 2.0;
  // The pointer moves in the menu (a menu opened from another one heeds crossings only after
  // that), then crosses into the item.
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_ENTER_NOTIFY}) {
    GdkEvent* event = NewPointerEvent(window, type, x, y);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

Gtk::Dialog* FindDialog(const std::string& title) {
  Gtk::Dialog* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* item = tops; item; item = item->next) {
    GtkWindow* top = GTK_WINDOW(item->data);
    const char* t = gtk_window_get_title(top);
    // When several visible dialogs share the title, the last one in the list is returned.
    if (GTK_IS_DIALOG(top) && gtk_widget_get_visible(GTK_WIDGET(top)) && t && title == t) {
      found = dynamic_cast<Gtk::Dialog*>(Glib::wrap(top));
    }
  }
  // The list does not hold references to its windows, so only the list itself is freed.
  g_list_free(tops);
  return found;
}

}  // namespace brenvo_test
