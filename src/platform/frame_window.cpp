/*
 * Builds the main frame: a vertical box holds a top slot for the menu and tool bars, a paned area
 * for the side pane and client, and a bottom slot for the status bar. Every bar, the side pane
 * included, is kept with its id in one list, which drives lookup, showing, hiding, and saving or
 * loading visibility through the settings store. Close requests from the window manager, from
 * SendSysCommand and from posted commands all pass CanCloseFrame before DestroyWindow, which
 * destroyed_ lets run only once. The maximised state is taken from window-state events, and only
 * while the caption is on.
 */
#include "platform/frame_window.h"

#include <gtkmm/bin.h>

#include <algorithm>

#include "platform/settings_store.h"

// A slot for bars that asks for its bars' size, but, when clipped, for no least width: its bars
// then get at least their own least width, and what passes the window's right edge is not seen.
class CFrameWnd::BarSlot : public Gtk::Bin {
 public:
  // Without a window of its own, the slot draws into its parent's window.
  BarSlot() { set_has_window(false); }

  void SetClipped(bool clipped) {
    // A resize is queued only on a real change, so repeated calls cost no layout pass.
    if (clipped_ == clipped) return;
    clipped_ = clipped;
    queue_resize();
  }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  // Clipped, the slot asks for no least width, so the window may get narrower than its bars; the
  // natural width still follows the child.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    ChildWidth(minimum, natural);
    if (clipped_) minimum = 0;
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = ShownChild()) child->get_preferred_height(minimum, natural);
  }
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
    get_preferred_width_vfunc(minimum, natural);
  }
  // The height is measured at the width the child will really get. For example, a 300-pixel slot
  // whose child needs at least 450 asks the child's height at 450, as on_size_allocate gives it.
  void get_preferred_height_for_width_vfunc(int width, int& minimum,
                                            int& natural) const override {
    minimum = natural = 0;
    const Gtk::Widget* child = ShownChild();
    if (!child) return;
    int least = 0, wanted = 0;
    ChildWidth(least, wanted);
    child->get_preferred_height_for_width(std::max(width, least), minimum, natural);
  }
  // The child keeps the slot's position and height but never gets less than its least width. With
  // the 300-pixel slot above it is given 450, and the last 150 pixels lie past the window's edge.
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    int least = 0, wanted = 0;
    ChildWidth(least, wanted);
    Gtk::Allocation given = allocation;
    given.set_width(std::max(allocation.get_width(), least));
    child->size_allocate(given);
  }

 private:
  const Gtk::Widget* ShownChild() const {
    const Gtk::Widget* child = get_child();
    return child && child->get_visible() ? child : nullptr;
  }
  void ChildWidth(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (const Gtk::Widget* child = ShownChild()) child->get_preferred_width(minimum, natural);
  }

  bool clipped_ = false;
};

// The bottom slot is packed from the end, so it stays at the window's foot. Each widget is shown
// here because GTK 3 leaves new widgets hidden.
CFrameWnd::CFrameWnd()
    : top_slot_(std::make_unique<BarSlot>()), bottom_slot_(std::make_unique<BarSlot>()) {
  top_slot_->add(bars_);
  bottom_slot_->add(status_slot_);
  layout_.pack_start(*top_slot_, Gtk::PACK_SHRINK);
  layout_.pack_start(paned_, Gtk::PACK_EXPAND_WIDGET);
  layout_.pack_end(*bottom_slot_, Gtk::PACK_SHRINK);
  add(layout_);
  layout_.show();
  top_slot_->show();
  bottom_slot_->show();
  bars_.show();
  paned_.show();
  status_slot_.show();
}

CFrameWnd::~CFrameWnd() = default;

void CFrameWnd::SetBarsClipped(bool clipped) {
  top_slot_->SetClipped(clipped);
  bottom_slot_->SetClipped(clipped);
}

void CFrameWnd::SetMenuBar(Gtk::Widget& bar, unsigned id) {
  bars_.pack_start(bar, Gtk::PACK_SHRINK);
  // The menu bar goes first, both in the box and in the list, whatever was added before it.
  bars_.reorder_child(bar, 0);
  control_bars_.insert(control_bars_.begin(), Bar{id, &bar});
}

void CFrameWnd::AddToolBar(Gtk::Widget& bar, unsigned id) {
  bars_.pack_start(bar, Gtk::PACK_SHRINK);
  control_bars_.push_back(Bar{id, &bar});
}

void CFrameWnd::RemoveToolBar(unsigned id) {
  for (auto it = control_bars_.begin(); it != control_bars_.end(); ++it) {
    if (it->id != id) continue;
    // The widget is taken out of the box only while it is still there. The list entry goes either
    // way, and only the first entry with that id is removed.
    if (it->widget->get_parent() == &bars_) bars_.remove(*it->widget);
    control_bars_.erase(it);
    return;
  }
}

void CFrameWnd::SetSidePane(Gtk::Widget& pane, unsigned id, int width) {
  // Neither resized nor shrunk with the window, the side pane keeps the width set here while the
  // client takes the rest.
  paned_.pack1(pane, false, false);
  paned_.set_position(width);
  control_bars_.push_back(Bar{id, &pane});
}

void CFrameWnd::SetClient(Gtk::Widget& client) {
  paned_.pack2(client, true, false);
  client.show();
}

void CFrameWnd::SetStatusBar(Gtk::Widget& bar, unsigned id) {
  status_slot_.pack_start(bar, Gtk::PACK_SHRINK);
  control_bars_.push_back(Bar{id, &bar});
}

Gtk::Widget* CFrameWnd::GetControlBar(unsigned id) const {
  for (const Bar& bar : control_bars_) {
    if (bar.id == id) return bar.widget;
  }
  return nullptr;
}

bool CFrameWnd::IsControlBarVisible(unsigned id) const {
  Gtk::Widget* bar = GetControlBar(id);
  return bar && bar->get_visible();
}

void CFrameWnd::ShowControlBar(unsigned id, bool show) {
  if (Gtk::Widget* bar = GetControlBar(id)) bar->set_visible(show);
}

std::vector<unsigned> CFrameWnd::ControlBarIds() const {
  std::vector<unsigned> ids;
  for (const Bar& bar : control_bars_) ids.push_back(bar.id);
  return ids;
}

void CFrameWnd::RecalcLayout() { layout_.queue_resize(); }

bool CFrameWnd::SaveBarState(const std::string& key_path) const {
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, key_path) != ERROR_SUCCESS) return false;
  bool ok = true;
  for (const Bar& bar : control_bars_) {
    const std::string name = std::to_string(bar.id);
    // `&& ok` comes last so that every bar is written even after one write fails; the result is
    // false if any write failed.
    ok = key.SetDword(name.c_str(), bar.widget->get_visible() ? 1 : 0) == ERROR_SUCCESS && ok;
  }
  return ok;
}

std::optional<bool> StoredBarVisibility(const RegKey& key, unsigned id) {
  const std::string name = std::to_string(id);
  std::uint32_t type = 0;
  std::string data;
  if (key.QueryValue(name.c_str(), &type, &data) != ERROR_SUCCESS || type != REG_DWORD ||
      data.size() != 4) {
    return std::nullopt;
  }
  // Any non-zero four bytes count as shown. A value of another type or size yields nothing, so
  // that bar keeps its current state.
  return data != std::string(4, '\0');
}

void CFrameWnd::LoadBarState(const std::string& key_path) {
  RegKey key;
  // Without the key, every bar stays as it is.
  if (key.Open(HKEY_CURRENT_USER, key_path) != ERROR_SUCCESS) return;
  for (const Bar& bar : control_bars_) {
    if (const std::optional<bool> visible = StoredBarVisibility(key, bar.id)) {
      bar.widget->set_visible(*visible);
    }
  }
}

void CFrameWnd::SetCaption(bool on) { set_decorated(on); }

void CFrameWnd::ShowWindow(int command) {
  switch (command) {
    case SW_HIDE:
      hide();
      break;
    case SW_SHOWMAXIMIZED:
      maximize();
      show();
      break;
    case SW_SHOWNORMAL:
      unmaximize();
      show();
      break;
    default:
      show();
      break;
  }
}

void CFrameWnd::SendSysCommand(unsigned command) {
  // Once destroyed, the frame ignores further commands, posted ones included.
  if (destroyed_) return;
  if (command == SC_CLOSE) {
    if (CanCloseFrame()) DestroyWindow();
  } else if (command == SC_MAXIMIZE) {
    ShowWindow(SW_SHOWMAXIMIZED);
  }
}

void CFrameWnd::PostSysCommand(unsigned command) {
  PostCall(lifeline_, [this, command] { SendSysCommand(command); });
}

void CFrameWnd::DestroyWindow() {
  if (destroyed_) return;
  destroyed_ = true;
  OnDestroy();
  hide();
}

bool CFrameWnd::on_delete_event(GdkEventAny*) {
  // The window manager's close button takes the same road as every other close request, so
  // the close questions can never be skipped. The window itself is never destroyed by GTK.
  SendSysCommand(SC_CLOSE);
  // True stops GTK's default handler, which would destroy the window.
  return true;
}

bool CFrameWnd::on_key_press_event(GdkEventKey* event) {
  return HandleWindowKeyEvent(gobj(), event);
}

bool CFrameWnd::on_window_state_event(GdkEventWindowState* event) {
  // The maximised state is only remembered while the frame has its caption; in full screen the
  // frame is always maximised and that says nothing about the state to go back to.
  if (get_decorated() && (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)) {
    maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    OnWindowStateChanged();
  }
  return Gtk::Window::on_window_state_event(event);
}
