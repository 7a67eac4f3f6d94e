#pragma once

// A borrowed pointer that knows when its object is gone.
//
// Views and browsers are owned by the widget tree or by the engine, which destroy them when
// they choose: a view closes itself a moment after its Page-Tab goes, a page window goes with
// its parent. Whoever only borrows such an object (a Page-Tab record its view, a Section its
// current view, a host window the view it shows, a context menu its browser) must not reach it
// after that. The object hands out a lifetime token (`Watch()`, a weak reference that expires
// when the object is destroyed); WeakRef keeps the pointer together with that token and gives
// the pointer out only while the token lives.

#include <memory>

template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(T* object) { reset(object); }

  // The object while it exists, else null.
  T* get() const { return alive_.expired() ? nullptr : object_; }
  explicit operator bool() const { return get() != nullptr; }

  // Borrows `object` (null forgets the one borrowed).
  void reset(T* object = nullptr) {
    object_ = object;
    alive_ = object ? object->Watch() : std::weak_ptr<const void>();
  }

 private:
  T* object_ = nullptr;
  std::weak_ptr<const void> alive_;
};
