#pragma once

// The host window of one open Section: it is the Section tab's page window inside the two-row
// control, shows the Section's current Page-Tab view in the area the Page-Tab bar leaves free,
// carries the bar on one side while its Section is current, and passes page icons that arrive
// for its views on to its Section.

#include <gdkmm/pixbuf.h>

#include <memory>
#include <string>

#include "platform/main_loop.h"
#include "platform/tab_window.h"
#include "platform/weak_ref.h"

class CCtrlTabBar;
class CQV_SectionPages;
class CQV_WEBView;
struct PageIconRequest;

inline constexpr int kBrowserFrameId = 1001;
inline constexpr int kFirstPaneId = 0xE900;

class CWnd_BrowserFrame : public PlacementContainer {
 public:
  explicit CWnd_BrowserFrame(CQV_SectionPages* section = nullptr);
  // Hands a hosted bar back (out of this window, still alive) before the window goes, together
  // with the views inside it.
  ~CWnd_BrowserFrame() override;

  // Names the window and gives it its control id; it starts hidden.
  bool Create(const std::string& window_name, int id);
  int id() const { return id_; }
  CQV_SectionPages* section() const { return section_; }

  void HostBar(CCtrlTabBar* bar);
  // The hosted bar is hidden and forgotten (it stays a child until someone moves it); returns it.
  CCtrlTabBar* DropBar(bool relayout);
  CCtrlTabBar* bar() const { return bar_; }
  bool HasVisibleBar() const;
  void ShowView(CQV_WEBView* view);
  // The shown view, or null when it was closed or destroyed meanwhile.
  CQV_WEBView* ShownView() const;
  // Lays the bar and the shown view out for a size; -1, -1 takes the present size.
  void Layout(int cx, int cy);
  // The rectangle the shown view was last given.
  const Rect& ViewRect() const { return view_rect_; }

  // Page icons for one of this window's views; the Section takes them or lets them go.
  void OnPageIconNotify(std::unique_ptr<PageIconRequest> request, Glib::RefPtr<Gdk::Pixbuf> large,
                        Glib::RefPtr<Gdk::Pixbuf> small);
  // Expires with the window: page icons that arrive later are dropped.
  std::weak_ptr<const void> Watch() const { return lifeline_.Watch(); }

 protected:
  void on_add(Gtk::Widget* widget) override;
  void on_remove(Gtk::Widget* widget) override;
  void on_grab_focus() override;

 private:
  CQV_SectionPages* section_;
  int id_ = kFirstPaneId;
  CCtrlTabBar* bar_ = nullptr;
  WeakRef<CQV_WEBView> shown_;
  Rect view_rect_;
  Lifeline lifeline_;
};
