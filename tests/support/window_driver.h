#pragma once

// Finding and driving the modal windows that a command opens, from the main loop.

#include <gtkmm/container.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <utility>

#include "support/wait.h"

namespace brenvo_test {

// The first widget inside `root` (`root` itself included, depth first) for which `match` is
// true, or null. It goes through the children that containers list, not their internal ones.
inline GtkWidget* FindDescendant(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
  if (match(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next)
    found = FindDescendant(GTK_WIDGET(child->data), match);
  g_list_free(children);
  return found;
}

// The widget named `name` inside `root` (`root` itself included), or null.
inline Gtk::Widget* FindNamed(Gtk::Widget& root, const std::string& name) {
  if (root.get_name() == name) return &root;
  auto* container = dynamic_cast<Gtk::Container*>(&root);
  if (!container) return nullptr;
  Gtk::Widget* found = nullptr;
  container->forall([&](Gtk::Widget& child) {
    if (!found) found = FindNamed(child, name);
  });
  return found;
}

// The widget named `name` inside `root` when it is a T, else null.
template <typename T>
T* FindNamed(Gtk::Widget& root, const std::string& name) {
  return dynamic_cast<T*>(FindNamed(root, name));
}

// The mapped top-level window of type T (a dialog unless named otherwise) whose widget name is
// `name`, or null.
template <typename T = Gtk::Dialog>
T* ShownNamed(const std::string& name) {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* found = dynamic_cast<T*>(window);
    if (found && found->get_mapped() && found->get_name() == name) return found;
  }
  return nullptr;
}

// The first visible top-level window of type T whose title is `title` (any title when empty).
template <typename T>
T* ShownWindow(const std::string& title = {}) {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    auto* found = dynamic_cast<T*>(window);
    if (found && found->get_visible() && (title.empty() || found->get_title() == title))
      return found;
  }
  return nullptr;
}

// Whether a file chooser has finished listing the folder it shows: while it lists one, its
// window has the busy cursor. A listing that the dialog cancels, by moving to another folder or
// by closing, leaves the toolkit's error of that listing unfreed, so every step of a test waits
// for the listing first.
inline bool FolderListed(Gtk::FileChooserDialog& dialog) {
  return dialog.get_window() && gdk_window_get_cursor(dialog.get_window()->gobj()) == nullptr;
}

// Drives a modal window that a command opens: from the main loop (the window's own nested loop
// included), `step` gets the window every few milliseconds once it is mapped, until it answers
// true. A window still not driven to its end at the deadline fails the test and is hidden, which
// ends its run, so that the test fails instead of hanging. Ends with the object.
template <typename T>
class WindowDriver {
 public:
  WindowDriver(std::string title, std::function<bool(T&)> step)
      : title_(std::move(title)), step_(std::move(step)) {
    timer_ = CallWhenReady(
        [this] {
          T* window = ShownWindow<T>(title_);
          return window && window->get_mapped() && step_(*window);
        },
        [this] { done_ = true; }, "the window \"" + title_ + "\" was not driven to its end",
        kWaitDeadline, [this] {
          if (T* window = ShownWindow<T>(title_)) window->hide();
        });
  }
  ~WindowDriver() { timer_.disconnect(); }
  bool done() const { return done_; }

 private:
  std::string title_;
  std::function<bool(T&)> step_;
  sigc::connection timer_;
  bool done_ = false;
};

}  // namespace brenvo_test
