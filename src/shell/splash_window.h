#pragma once

// The splash window: the program's picture, shown while it starts and while a Library is opened,
// with the progress monitor sitting near its bottom edge over the picture. There is at most one;
// TheSplash names it while it exists, and a global switch says whether one may be made at all.

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <string>

#include "platform/drawing.h"

// The size of the splash picture (bitmap 181).
inline constexpr int kSplashPictureWidth = 500;
inline constexpr int kSplashPictureHeight = 300;
inline constexpr unsigned kSplashBitmapId = 181;

// A text line drawn over the splash picture: centred on one line, semi-bold, in its own colour,
// with the picture showing through around the letters. Without a splash window it is a plain
// label.
class CQV_SplashLabel : public Gtk::Label {
 public:
  CQV_SplashLabel();

  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  void SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const { return colour_; }
  // Brings the look in line with whether a splash window exists now.
  void Restyle();

 private:
  std::string text_;
  COLORREF colour_ = RGB(255, 0, 0);
};

class CQV_SplashWnd : public Gtk::Window {
 public:
  // Use CreateSplash or ShowSplash; `picture` must not be null.
  CQV_SplashWnd(Gtk::Window* parent, Glib::RefPtr<Gdk::Pixbuf> picture);
  ~CQV_SplashWnd() override;

  // Moves `child` (out of whatever holds it) into the splash window: its left edge 30 pixels in,
  // its right edge where it was (so it loses 30 pixels of width), its bottom 20 pixels above the
  // bottom of the picture area, its height kept; then shows it.
  void HostChild(Gtk::Widget& child);
  Gtk::Widget* GetHostedChild() const { return child_; }
  // Takes the hosted child out again (a child that is being destroyed calls this).
  void ReleaseChild();
  // Paints into `cr` (whose origin is the child's top-left corner) the part of the picture that
  // lies under `child`.
  void PaintBehind(Gtk::Widget& child, const Cairo::RefPtr<Cairo::Context>& cr) const;

  const Glib::RefPtr<Gdk::Pixbuf>& GetPicture() const { return picture_; }

 private:
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  Gtk::Overlay overlay_;
  Gtk::DrawingArea canvas_;
  Gtk::Widget* child_ = nullptr;
};

// The splash window while it exists, else null.
extern CQV_SplashWnd* TheSplash;

void EnableSplash(bool enable);
// When enabled: makes the splash window (owned by `parent`, which may be null) and shows it,
// or shows the one that exists.
void ShowSplash(Gtk::Window* parent);
// When enabled: makes the splash window, hidden, unless one exists; then shows it when `show`.
void CreateSplash(Gtk::Window* parent, bool show);
// Destroys the splash window and what it hosts. A later request makes a new one.
void DestroySplash();
