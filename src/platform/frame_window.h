#pragma once

// The frame window of the program's main window: a top-level window with slots for a menu bar,
// tool bars, a side pane beside the client area, and a status bar; bars shown and hidden by
// their ids; full screen without a caption; and the one close path that every close request
// takes (the window manager's close button included).

#include <gtkmm/box.h>
#include <gtkmm/paned.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/main_loop.h"

// System commands.
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;

class RegKey;

// Whether the bar of `id` is shown, as SaveBarState keeps it under `key`; nothing when no
// visibility of the bar is kept there.
std::optional<bool> StoredBarVisibility(const RegKey& key, unsigned id);

class CFrameWnd : public Gtk::Window {
 public:
  CFrameWnd();
  ~CFrameWnd() override;
  CFrameWnd(const CFrameWnd&) = delete;
  CFrameWnd& operator=(const CFrameWnd&) = delete;

  // ---- bars and client ----
  // The frame keeps a reference to each widget it is given and never deletes it.
  void SetMenuBar(Gtk::Widget& bar, unsigned id);
  // Tool bars stack below the menu bar in the order they are added.
  void AddToolBar(Gtk::Widget& bar, unsigned id);
  // Takes the tool bar of `id` out of the frame; the frame lets go of its widget.
  void RemoveToolBar(unsigned id);
  // The side pane sits left of the client area, `width` pixels wide.
  void SetSidePane(Gtk::Widget& pane, unsigned id, int width);
  void SetClient(Gtk::Widget& client);
  void SetStatusBar(Gtk::Widget& bar, unsigned id);

  // The bar of `id`, or null.
  Gtk::Widget* GetControlBar(unsigned id) const;
  bool IsControlBarVisible(unsigned id) const;
  // Shows or hides a bar; nothing for an unknown id.
  void ShowControlBar(unsigned id, bool show);
  // The ids of the bars in the order they were set.
  std::vector<unsigned> ControlBarIds() const;
  void RecalcLayout();

  // Writes each bar's visibility under the key (relative to HKEY_CURRENT_USER) as the DWORD
  // named by its id; LoadBarState applies what it finds there.
  bool SaveBarState(const std::string& key_path) const;
  void LoadBarState(const std::string& key_path);
  // Whether the bars set the window's least width (the default) or may be cut off at the
  // window's right edge, so that a window can be as narrow as its client area asks (a window
  // whose page gives its size).
  void SetBarsClipped(bool clipped);

  // ---- caption, maximised state, full screen ----
  void SetCaption(bool on);
  bool HasCaption() const { return get_decorated(); }
  bool IsMaximized() const { return maximized_; }
  // SW_HIDE, SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOW.
  void ShowWindow(int command);

  // ---- closing ----
  // A system command: SC_CLOSE asks CanCloseFrame and closes the frame when it agrees;
  // SC_MAXIMIZE maximises and shows the window.
  void SendSysCommand(unsigned command);
  // The same, later (a posted call), as a command that arrives from outside does.
  void PostSysCommand(unsigned command);
  // Destroys the frame's window: OnDestroy runs once, the window is hidden and its bars are
  // taken out. The object stays; its owner deletes it.
  void DestroyWindow();
  bool IsWindowDestroyed() const { return destroyed_; }

 protected:
  // Whether a close request may close the frame. The default agrees.
  virtual bool CanCloseFrame() { return true; }
  // The frame's window goes (once).
  virtual void OnDestroy() {}
  // The maximised state changed (not reported while the frame has no caption).
  virtual void OnWindowStateChanged() {}

  bool on_delete_event(GdkEventAny* event) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_window_state_event(GdkEventWindowState* event) override;

 private:
  struct Bar {
    unsigned id;
    Gtk::Widget* widget;
  };
  class BarSlot;
  Gtk::Box layout_{Gtk::ORIENTATION_VERTICAL};
  // The slots that hold the bars above and below the client area; made before the boxes they
  // hold, so that those leave them first.
  std::unique_ptr<BarSlot> top_slot_;
  std::unique_ptr<BarSlot> bottom_slot_;
  Gtk::Box bars_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Paned paned_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box status_slot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<Bar> control_bars_;
  bool maximized_ = false;
  bool destroyed_ = false;
  Lifeline lifeline_;
};
