/*
 * Widget tests on GTK's parent chain: IsDescendantWindow checks both pointers, then identity or
 * ancestry, and GetFocusWidget takes the focus of the first active top-level window, which
 * IsFocusWithin tests against a given widget. The gtkmm overloads unwrap their objects and reuse
 * the GTK versions.
 */
#include "platform/window_helpers.h"

#include <gtkmm/widget.h>

bool IsDescendantWindow(GtkWidget* window, GtkWidget* ancestor) {
  if (!window || !ancestor || !GTK_IS_WIDGET(window) || !GTK_IS_WIDGET(ancestor)) {
    return false;
  }
  return window == ancestor || gtk_widget_is_ancestor(window, ancestor);
}

bool IsDescendantWindow(const Gtk::Widget* window, const Gtk::Widget* ancestor) {
  if (!window || !ancestor) {
    return false;
  }
  return IsDescendantWindow(const_cast<GtkWidget*>(window->gobj()),
                            const_cast<GtkWidget*>(ancestor->gobj()));
}

GtkWidget* GetFocusWidget() {
  GtkWidget* focus = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* item = tops; item; item = item->next) {
    GtkWindow* top = GTK_WINDOW(item->data);
    if (gtk_window_is_active(top)) {
      focus = gtk_window_get_focus(top);
      break;
    }
  }
  // gtk_window_list_toplevels returns a new list for the caller to free; only the list is freed
  // here, not the windows in it.
  g_list_free(tops);
  return focus;
}

bool IsFocusWithin(GtkWidget* window) {
  GtkWidget* focus = GetFocusWidget();
  return focus && IsDescendantWindow(focus, window);
}

bool IsFocusWithin(const Gtk::Widget* window) {
  return window && IsFocusWithin(const_cast<GtkWidget*>(window->gobj()));
}
