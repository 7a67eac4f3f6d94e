#pragma once

// Finding and driving the modal windows that a command opens, from the main loop.

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <utility>

namespace brenvo_test {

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

// Drives a modal window that a command opens: from the main loop (the window's own nested loop
// included), `step` gets the window every few milliseconds once it is mapped, until it answers
// true. Ends with the object.
template <typename T>
class WindowDriver {
 public:
  WindowDriver(std::string title, std::function<bool(T&)> step)
      : title_(std::move(title)), step_(std::move(step)) {
    timer_ = Glib::signal_timeout().connect(
        [this] {
          if (done_) return true;
          T* window = ShownWindow<T>(title_);
          if (window && window->get_mapped()) done_ = step_(*window);
          return true;
        },
        20);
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
