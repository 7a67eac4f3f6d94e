/*
 * Places a hosted bar along one side of the container and a single shown view in the space left
 * over. The bar is hooked in through HostBar and released through DropBar. Any relayout (a resize,
 * the bar's own request, ShowView) goes through Layout, which may switch the shown view to the
 * bar's active item. on_remove forgets the bar or view when its widget leaves. Page icons are
 * passed on to the owning section when there is one.
 */
#include "cabinet/browser_frame.h"

#include "browser/page_tab_view.h"
#include "cabinet/section_pages.h"
#include "cabinet/tab_bar.h"

CWnd_BrowserFrame::CWnd_BrowserFrame(CQV_SectionPages* section) : section_(section) {
  set_name("BrowserFrame");
  set_can_focus(true);
  // Each resize lays the bar and view out again for the new size.
  on_resize = [this](int w, int h) { Layout(w, h); };
}

CWnd_BrowserFrame::~CWnd_BrowserFrame() {
  // The bar belongs to the cabinet controller: it leaves before the window takes its children
  // down with it.
  if (CCtrlTabBar* bar = DropBar(false)) bar->Reparent(bar->Home());
  shown_.reset();
}

bool CWnd_BrowserFrame::Create(const std::string& window_name, int id) {
  set_name(window_name);
  id_ = id;
  hide();
  return true;
}

void CWnd_BrowserFrame::on_add(Gtk::Widget* widget) {
  // Views are added by their own creation; they are placed like every other child.
  if (widget) Place(*widget, view_rect_);
}

void CWnd_BrowserFrame::on_remove(Gtk::Widget* widget) {
  // A bar widget removed from outside is unhooked, so it can no longer ask this window for a
  // relayout.
  if (bar_ && bar_->widget() == widget) {
    bar_->relayout_parent = nullptr;
    bar_ = nullptr;
  }
  if (CQV_WEBView* shown = shown_.get(); shown && widget == shown) shown_.reset();
  PlacementContainer::on_remove(widget);
}

void CWnd_BrowserFrame::on_grab_focus() {
  CQV_WEBView* view = ShownView();
  if (view && view->get_visible())
    view->grab_focus();
  else
    PlacementContainer::on_grab_focus();
}

void CWnd_BrowserFrame::HostBar(CCtrlTabBar* bar) {
  if (bar == bar_) return;
  if (bar_) DropBar(false);
  bar_ = bar;
  if (!bar) return;
  bar->Reparent(this);
  // The bar can request a relayout at the present size whenever it changes.
  bar->relayout_parent = [this] { Layout(-1, -1); };
  bar->Show(true);
  Layout(-1, -1);
}

CCtrlTabBar* CWnd_BrowserFrame::DropBar(bool relayout) {
  CCtrlTabBar* bar = bar_;
  if (!bar) return nullptr;
  bar->Show(false);
  bar->relayout_parent = nullptr;
  bar_ = nullptr;
  if (relayout) Layout(-1, -1);
  return bar;
}

bool CWnd_BrowserFrame::HasVisibleBar() const { return bar_ && bar_->IsVisible(); }

CQV_WEBView* CWnd_BrowserFrame::ShownView() const {
  CQV_WEBView* view = shown_.get();
  return view && !view->IsClosed() ? view : nullptr;
}

void CWnd_BrowserFrame::ShowView(CQV_WEBView* view) {
  CQV_WEBView* old = ShownView();
  if (view == old) return;
  // Only the old view is hidden here; the new one is placed and shown by Layout.
  if (old) old->hide();
  shown_.reset(view);
  Layout(-1, -1);
}

void CWnd_BrowserFrame::Layout(int cx, int cy) {
  // The pair -1, -1 means "use the current allocation"; other negative sizes are clamped to zero.
  if (cx == -1 && cy == -1) {
    cx = get_allocated_width();
    cy = get_allocated_height();
  }
  Rect rect{0, 0, std::max(0, cx), std::max(0, cy)};
  if (bar_ && bar_->widget()) {
    Rect strip = bar_->PlaceInParent(rect.Width(), rect.Height());
    Place(*bar_->widget(), strip);
    int t = bar_->GetThickness();
    // For example, with an 800x600 area and a 24-pixel bar on top, the view gets the area from 24
    // down. The bottom and any unlisted side go to default.
    switch (bar_->GetSide()) {
      case kBarTop:
        rect.top += t;
        break;
      case kBarRight:
        rect.right -= t;
        break;
      case kBarLeft:
        rect.left += t;
        break;
      default:
        rect.bottom -= t;
        break;
    }
    // While the bar holds items, its active item window replaces whatever ShowView set.
    if (bar_->GetItemCount() > 0) {
      shown_.reset(bar_->GetActiveItemWindow());
    }
  }
  view_rect_ = rect;
  if (CQV_WEBView* view = ShownView()) {
    Place(*view, rect);
    view->show();
    view->queue_draw();
  }
}

void CWnd_BrowserFrame::OnPageIconNotify(std::unique_ptr<PageIconRequest> request,
                                         Glib::RefPtr<Gdk::Pixbuf> large,
                                         Glib::RefPtr<Gdk::Pixbuf> small) {
  // Without a section, the request and pixbufs are released when this call returns.
  if (section_) section_->OnPageIcons(std::move(request), std::move(large), std::move(small));
}
