#include "cabinet/ctrl_tab_ex.h"

#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include <algorithm>

// The tab window as a window: its creation, its widget, repainting, the owner's notifications
// and the mouse and tooltip events. The tabs, their layout and hit testing live in
// ctrl_tab_ex_layout.cpp; the painters in ctrl_tab_ex_paint.cpp.

CCtrlTabEx::CCtrlTabEx(bool delete_on_destroy) : delete_on_destroy_(delete_on_destroy) {}

CCtrlTabEx::~CCtrlTabEx() = default;

TextMetrics& CCtrlTabEx::metrics() const {
  return metrics_ ? *metrics_ : PangoTextMetrics::Shared();
}

// ---------------------------------------------------------------------------------------------
// Creation and window

bool CCtrlTabEx::Create(int style, const Rect& rect, int id, int location, bool headless) {
  if (created_) return false;
  rounded_corners_ = style == kTabStyleRoundRectangle;
  creation_style_ = style;
  // The creation style is the row's style until SetTabStyle changes it, so a row made with
  // style 5 is a Rectangle row and not a One Note row.
  if (style >= kTabStyleOneNote && style <= kTabStylePageTab) style_ = style;
  has_buttons_ = style >= 1 && style <= 4;
  hover_highlight_ = style == 4;
  id_ = id;
  location_ = location;
  created_ = true;
  if (!headless && gdk_display_get_default() != nullptr) {
    Gtk::Main::init_gtkmm_internals();
    widget_ = std::make_unique<TabRowWidget>(*this);
    widget_->set_name("CCtrlTabEx");
    widget_->show();
  }
  if (has_buttons_) ApplyButtonGlyphs();
  BuildFonts();
  window_rect_ = rect;
  client_w_ = std::max(0, rect.Width());
  client_h_ = std::max(0, rect.Height());
  UpdateTabsHeight();
  RecalcLayout();
  return true;
}

void CCtrlTabEx::MoveWindow(const Rect& rect) {
  window_rect_ = rect;
  if (widget_) {
    if (auto* parent = dynamic_cast<PlacementContainer*>(widget_->get_parent()))
      parent->Place(*widget_, rect);
  }
  OnSize(std::max(0, rect.Width()), std::max(0, rect.Height()));
}

void CCtrlTabEx::ShowWindow(bool show) {
  visible_ = show;
  if (widget_) widget_->set_visible(show);
}

void CCtrlTabEx::SetRedraw(bool on) {
  if (on) {
    // An unmatched switch-on does not leave the lock below 0, so a later switch-off still holds.
    redraw_lock_ = std::max(0, redraw_lock_ - 1);
  } else {
    ++redraw_lock_;
  }
  if (redraw_lock_ <= 0) RecalcLayout();
}

void CCtrlTabEx::Invalidate(const Rect& rect) {
  if (!created_ || redraw_lock_ > 0) return;
  Rect visible = Intersect(rect, GetClientRect());
  if (visible.IsEmpty()) return;
  if (invalidated_.size() < 256) invalidated_.push_back(visible);
  if (widget_)
    widget_->queue_draw_area(visible.left, visible.top, visible.Width(), visible.Height());
}

std::vector<Rect> CCtrlTabEx::TakeInvalidated() {
  std::vector<Rect> out;
  out.swap(invalidated_);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Events

void CCtrlTabEx::OnSize(int width, int height) {
  if (width == client_w_ && height == client_h_ && created_) return;
  client_w_ = width;
  client_h_ = height;
  RecalcLayout();
  SetRedraw(false);
  for (int i = 0; i <= active_ && i < GetTabsNum(); ++i) EnsureVisible(i);
  if (active_ >= 0 && active_ != first_visible_) EnsureVisible(active_);
  SetRedraw(true);
}

void CCtrlTabEx::RedrawTab(int index) {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  if (!tab) return;
  Rect around = tab->rect;
  around.Inflate(3, 3);
  Invalidate(around);
}

void CCtrlTabEx::OnMouseMove(int x, int y) {
  if (has_buttons_) {
    for (CCtrlTabExButton* button : {&back_, &forward_}) {
      bool over = button->enabled && button->rect.Contains(x, y);
      if (over != button->highlighted) {
        button->highlighted = over;
        if (!over) button->pushed = false;
        Invalidate(button->rect);
      }
    }
  }
  if (dragging_ && swap_tabs_ && tab_area_.Contains(x, y) && GetTabsNum() >= 2) {
    int target = HitTestTab({x, y});
    if (target >= 0 && target != active_ && active_ >= 0) {
      std::swap(tabs_[target], tabs_[active_]);
      RecalcLayout();
      // The dragged tab now sits at the target position, which becomes the active one.
      SetActiveTab(target);
    }
  }
  int tab = HitTestTab({x, y});
  if (pressed_ >= 0 && tab != pressed_) tab = -1;
  if (tab != hot_) {
    int old = hot_;
    hot_ = tab;
    // Only the two tabs whose look changes are repainted.
    if (hover_highlight_) {
      RedrawTab(old);
      RedrawTab(hot_);
    }
  }
}

void CCtrlTabEx::OnMouseLeave() {
  for (CCtrlTabExButton* button : {&back_, &forward_}) {
    if (button->highlighted) {
      button->highlighted = button->pushed = false;
      Invalidate(button->rect);
    }
  }
  if (hot_ >= 0 && !dragging_) {
    int old = hot_;
    hot_ = -1;
    if (hover_highlight_) RedrawTab(old);
  }
}

void CCtrlTabEx::OnLeftButtonDown(int x, int y) {
  if (has_buttons_) {
    for (CCtrlTabExButton* button : {&back_, &forward_}) {
      if (!button->rect.IsEmpty() && button->rect.Contains(x, y)) {
        if (button->enabled) {
          button->pushed = true;
          Invalidate(button->rect);
          ScrollTabs(button == &back_);
        }
        return;
      }
    }
  }
  OnMouseMove(x, y);
  if (hot_ < 0) return;
  int old_hot = hot_;
  int tab = HitTestTab({x, y});
  if (tab < 0 || (tabs_[tab]->state & kTabStateDisabled)) return;
  SetActiveTab(tab);
  hot_ = -1;
  RedrawTab(old_hot);
  if (HitTestTab({x, y}) == tab) dragging_ = true;
}

void CCtrlTabEx::OnLeftButtonUp(int, int) {
  for (CCtrlTabExButton* button : {&back_, &forward_}) {
    if (button->pushed) {
      button->pushed = false;
      Invalidate(button->rect);
    }
  }
  dragging_ = false;
}

void CCtrlTabEx::OnContextMenu(int x, int y) {
  // Shift+F10 and the menu key ask for the menu without a point: it is the menu of the active
  // tab, the one the keyboard is on, and opens over it.
  if (x < 0 && y < 0) {
    const int active = GetActiveTab();
    const Rect r = active >= 0 ? GetTabRect(active) : Rect{};
    x = (r.left + r.right) / 2;
    y = (r.top + r.bottom) / 2;
  }
  context_menu_.emit(x, y);
}

bool CCtrlTabEx::QueryTooltip(int x, int y, std::string& text, Rect& area) {
  for (const CCtrlTabExButton* button : {&back_, &forward_}) {
    if (has_buttons_ && !button->rect.IsEmpty() && button->rect.Contains(x, y)) {
      text = button->tooltip;
      area = button->rect;
      return !text.empty();
    }
  }
  int tab = HitTestTab({x, y});
  if (tab < 0) return false;
  const CCtrlTabExInfo& info = *tabs_[tab];
  if (info.tooltip_rect.IsEmpty() || info.tooltip.empty()) return false;
  text = info.tooltip;
  area = info.tooltip_rect;
  return true;
}
