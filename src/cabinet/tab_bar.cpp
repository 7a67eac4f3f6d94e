/*
 * Draws and caches the Page-Tab state icons, builds Page-Tab labels and tooltips from a title and
 * an address, and implements the bar strip widget and the web bar that mirrors a PageTabList in a
 * tab row control. The owner hands the web bar its list and current index through SetItems, and
 * the bar matches its tabs to the entries by their id. Tab changes the user makes come back
 * through OnTabChanging and OnTabChanged and reach the owner through Report. The syncing_ counter
 * is raised while the bar changes tabs itself, so those changes are not reported.
 */
#include "cabinet/tab_bar.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>
#include <glib.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "browser/page_tab_view.h"
#include "cabinet/ctrl_tab_2d.h"
#include "cabinet/web_options.h"
#include "platform/drawing.h"
#include "platform/text_helpers.h"

namespace {

// ASCII case is ignored, and a text shorter than the prefix never matches.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return text.size() >= n && g_ascii_strncasecmp(text.c_str(), prefix, n) == 0;
}

// The most characters of a Page-Tab's label or tooltip.
constexpr std::size_t kMaxItemText = 259;

// Without web options a label is cut to 16 characters.
int TabTextLength() {
  const CQV_WebOptions* options = GetWebOptions();
  return options ? options->tabTextLength : 16;
}

// Draws on a 16-unit grid scaled to `size`, so at 32 every stroke and shape is doubled. Unknown
// states give an empty pixbuf.
Glib::RefPtr<Gdk::Pixbuf> DrawStateIcon(int state, int size) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
  auto cr = Cairo::Context::create(surface);
  const double s = size / 16.0;
  cr->scale(s, s);
  cr->set_line_width(1.0);
  if (state >= 1 && state <= 5) {
    // Loading: a ring filled clockwise in steps of a fifth.
    cr->arc(8, 8, 6.5, 0, 2 * M_PI);
    cr->set_source_rgb(1, 1, 1);
    cr->fill_preserve();
    cr->set_source_rgb(0.35, 0.35, 0.45);
    cr->stroke();
    cr->move_to(8, 8);
    // The green wedge sweeps clockwise from twelve o'clock; state 3 sweeps 3/5 of a turn, 216
    // degrees.
    cr->arc(8, 8, 5.5, -M_PI / 2, -M_PI / 2 + 2 * M_PI * state / 5.0);
    cr->close_path();
    cr->set_source_rgb(0.2, 0.55, 0.2);
    cr->fill();
  } else if (state == 6) {
    cr->arc(8, 8, 6.5, 0, 2 * M_PI);
    cr->set_source_rgb(0.55, 0.75, 0.95);
    cr->fill_preserve();
    cr->set_source_rgb(0.2, 0.35, 0.6);
    cr->stroke();
  } else if (state == 7 || state == 9) {
    // A page with a folded corner and lines of text.
    cr->move_to(3.5, 1.5);
    cr->line_to(10.5, 1.5);
    cr->line_to(13.5, 4.5);
    cr->line_to(13.5, 14.5);
    cr->line_to(3.5, 14.5);
    cr->close_path();
    cr->set_source_rgb(1, 1, 1);
    cr->fill_preserve();
    cr->set_source_rgb(0.4, 0.4, 0.4);
    cr->stroke();
    cr->set_source_rgb(0.3, 0.45, 0.75);
    // Four lines of text, at y 6.5, 8.5, 10.5 and 12.5.
    for (double y = 6.5; y < 13; y += 2) {
      cr->move_to(5, y);
      cr->line_to(12, y);
    }
    cr->stroke();
  } else if (state == 8) {
    // A padlock.
    cr->arc(8, 6.5, 3, M_PI, 2 * M_PI);
    cr->set_source_rgb(0.4, 0.4, 0.4);
    cr->set_line_width(1.5);
    cr->stroke();
    cr->rectangle(3.5, 6.5, 9, 7.5);
    cr->set_source_rgb(0.85, 0.65, 0.15);
    cr->fill_preserve();
    cr->set_source_rgb(0.45, 0.35, 0.1);
    cr->set_line_width(1);
    cr->stroke();
  } else {
    return {};
  }
  // Pending drawing is flushed before the pixbuf copies the surface's pixels.
  surface->flush();
  return Gdk::Pixbuf::create(surface, 0, 0, size, size);
}

// The strip of a `width` by `height` area that a bar of `thickness` takes on `side`; any side
// other than top, right or left is the bottom.
Rect StripOnSide(int side, int width, int height, int thickness) {
  // Example: a 300 by 200 area with a left bar 24 thick gives the strip 0, 0, 24, 200.
  switch (side) {
    case kBarTop:
      return Rect{0, 0, width, thickness};
    case kBarRight:
      return Rect{width - thickness, 0, width, height};
    case kBarLeft:
      return Rect{0, 0, thickness, height};
    default:
      return Rect{0, height - thickness, width, height};
  }
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> GetPageStateIcon(int state, bool large) {
  // Kinds 7 and 9 show the same picture.
  if (state == 9) state = 7;
  if (state < 1 || state > 8) return {};
  // Drawn once per state and size, then shared by every caller. Index 0 of the outer array is
  // never filled, because only states 1 to 8 get here.
  static std::array<std::array<Glib::RefPtr<Gdk::Pixbuf>, 2>, 9> cache;
  auto& slot = cache[state][large ? 1 : 0];
  if (!slot) slot = DrawStateIcon(state, large ? 32 : 16);
  return slot;
}

// With no title, an http or https address keeps only the text between the scheme and the first
// slash, and any other address is cut at its first slash as well.
std::string PageTabLabel(const std::string& title, const std::string& address, int length) {
  std::string text = title;
  while (!text.empty() && g_ascii_isspace(text.back())) text.pop_back();
  if (text.empty()) {
    text = address;
    if (StartsWithNoCase(text, "http://"))
      text.erase(0, 7);
    else if (StartsWithNoCase(text, "https://"))
      text.erase(0, 8);
    std::size_t slash = text.find('/');
    // The `slash > 0` test keeps a text that begins with a slash, such as a local path, whole, so
    // the file check below can cut it to its base name.
    if (slash != std::string::npos && slash > 0) text.erase(slash);
  }
  // A label that names an existing file, whether it came from the title or the address, shows only
  // the file's base name.
  if (IsExistingFile(text)) {
    gchar* base = g_path_get_basename(text.c_str());
    text = base;
    g_free(base);
  }
  // A length of -1 keeps the whole text; either way the result is capped at kMaxItemText by
  // Utf8Prefix.
  if (length != -1) text = CCtrlTabEx::TruncateWithEllipsis(text, length);
  return Utf8Prefix(text, kMaxItemText);
}

// `address` is changed in place: a file URI becomes its local path, and the caller sees that path.
// A label ending in "..." was shortened, so unless the address is an existing file the tip shows
// "title <--> address". An empty tip falls back to the title.
std::string PageTabTip(const std::string& label, const std::string& title, std::string& address) {
  std::string path = LocalPathOfFileUri(address);
  if (!path.empty()) address = path;
  std::string tip;
  bool shortened = label.size() >= 3 && label.compare(label.size() - 3, 3, "...") == 0;
  if (shortened && !IsExistingFile(address)) {
    tip = title;
    if (!title.empty()) tip += " <--> ";
    tip += address;
  } else {
    tip = address;
  }
  if (tip.empty()) tip = title;
  return Utf8Prefix(tip, kMaxItemText);
}

namespace {

// The tooltip of `entry`. A local file page keeps only its path as its address once its
// tooltip was built, so the Page-Tab shows that path from then on.
std::string EntryTip(const std::string& label, const std::string& title, PageTabEntry& entry) {
  const std::string shown = entry.Address();
  std::string address = shown;
  std::string tip = PageTabTip(label, title, address);
  // The entry stores the address only when PageTabTip changed it, so other entries keep reporting
  // the view's address.
  if (address != shown) entry.ShowAddressText(address);
  return tip;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCtrlTabBar

CCtrlTabBar::CCtrlTabBar() {
  settings_.nStyle = kTabStyleRoundRectangle;
  // The tab row reports menu points already in its own coordinates, so it passes `true`.
  tab_.signal_context_menu().connect([this](int x, int y) { OnContextMenu(x, y, true); });
}

CCtrlTabBar::~CCtrlTabBar() {
  if (widget_) {
    // The tab row's widget belongs to the tab row: take it out before the strip goes.
    if (tab_.widget() && tab_.widget()->get_parent() == widget_.get())
      widget_->remove(*tab_.widget());
    // The strip is then taken out of whatever container holds it, before the unique_ptr destroys
    // it.
    if (widget_->get_parent()) widget_->get_parent()->remove(*widget_);
  }
}

// A bar is created only once; a second call returns false. The strip starts hidden and no_show_all
// keeps a parent's show_all from showing it, so only Show makes it visible.
bool CCtrlTabBar::Create(Gtk::Container* parent, int id) {
  if (widget_) return false;
  widget_ = std::make_unique<PlacementContainer>();
  widget_->set_name("CCtrlTabBar");
  widget_->set_no_show_all(true);
  widget_->set_size_request(10, 10);
  widget_->paint_background = [](Canvas& dc) {
    // A fixed 32768-square fill covers the strip at any size.
    Rect r{0, 0, 1 << 15, 1 << 15};
    dc.FillRect(r, RGB(240, 240, 240));
  };
  widget_->on_resize = [this](int w, int h) {
    width_ = w;
    height_ = h;
    // The new size is always stored, but the tab row is placed only while the bar is visible.
    if (IsVisible()) PlaceTabWindow(w, h);
  };
  id_ = id;
  home_ = parent;
  if (parent) parent->add(*widget_);
  widget_->hide();
  return true;
}

// The base bar has no tab row and places nothing; CCtrlWEBBar overrides both.
Rect CCtrlTabBar::PlaceInParent(int, int) { return {}; }

void CCtrlTabBar::PlaceTabWindow(int, int) {}

int CCtrlTabBar::GetThickness() const {
  if (thickness_ > 0) return thickness_;
  // Before a thickness is measured, a top or bottom bar's thickness is its height and any other
  // bar's is its width.
  return (side_ == kBarTop || side_ == kBarBottom) ? height_ : width_;
}

bool CCtrlTabBar::HasFocus() const {
  if (!widget_) return false;
  auto* top = dynamic_cast<Gtk::Window*>(widget_->get_toplevel());
  if (!top) return false;
  Gtk::Widget* focus = top->get_focus();
  // True when the focused widget is the strip itself or lies inside it.
  return focus && (focus == widget_.get() || focus->is_ancestor(*widget_));
}

bool CCtrlTabBar::IsVisible() const { return widget_ && widget_->get_visible(); }

void CCtrlTabBar::Show(bool show) {
  if (!widget_) return;
  if (show) {
    widget_->show();
    // The tab row is shown on its own, because no_show_all on the strip keeps showing the strip
    // from showing its children.
    if (tab_.widget()) tab_.widget()->show();
  } else {
    widget_->hide();
  }
}

// A null container only detaches the strip. A PlacementContainer gets the bar's last known size as
// an explicit rect; other containers just add it.
void CCtrlTabBar::Reparent(Gtk::Container* container) {
  if (!widget_) return;
  Gtk::Container* old = widget_->get_parent();
  if (old == container) return;
  widget_->reference();
  if (old) old->remove(*widget_);
  if (container) {
    if (auto* placer = dynamic_cast<PlacementContainer*>(container))
      placer->Place(*widget_, Rect{0, 0, width_, height_});
    else
      container->add(*widget_);
  }
  widget_->unreference();
}

void CCtrlTabBar::Report(int code, int index, CQV_WEBView* view, Point point) {
  // Without an owner the event is dropped.
  if (owner_) owner_->OnBarEvent(*this, code, index, view, point);
}

void CCtrlTabBar::OnContextMenu(int x, int y, bool) {
  int index = -1;
  int hit = tab_.HitTest(x, y, &index);
  // Only hit results 1 and 2 keep the tab index; a menu anywhere else reports -1.
  if (hit != 1 && hit != 2) index = -1;
  Report(kBarContextMenu, index, nullptr, Point{x, y});
}

// ---------------------------------------------------------------------------------------------
// CCtrlWEBBar

CCtrlWEBBar::CCtrlWEBBar() {
  settings_.nMargin = 3;
  settings_.clrBackground = 0xC0C0C0;
  settings_.clrGradient = 0xE0E0E0;
  settings_.clrTab = 0xD3D1D3;
  settings_.clrSelectedTab = 0xE0B0B0;
  // Under the 2003 style the current Page-Tab takes the colour that style gives a selected tab.
  COLORREF style_selected = kDefaultColor;
  if (GetVisualStyleSectionColors(nullptr, &style_selected))
    settings_.clrSelectedTab = style_selected;
  // Shared pictures are made on the first bar of the process.
  GetPageStateIcon(kPageIconPage, false);
  // The bar takes the tab row's callbacks, which arrive as OnTabChanging and OnTabChanged.
  tab_.SetCallbacks(this);
}

CCtrlWEBBar::~CCtrlWEBBar() {
  // The drop registration is revoked first, while the strip it names still exists.
  drop_target_.Revoke();
  owner_ = nullptr;
  list_ = nullptr;
}

bool CCtrlWEBBar::Create(Gtk::Container* parent, int id) {
  if (!CCtrlTabBar::Create(parent, id)) return false;
  widget_->signal_show().connect([this] {
    // Tabs are built lazily, the first time the strip is shown without a tab row.
    if (!tab_.HasWindow()) BuildTabs();
  });
  // Without a handler the bar simply takes no drops.
  if (drop_owner_) drop_target_.Register(widget_.get(), drop_owner_);
  return true;
}

void CCtrlWEBBar::EnableDrop(CQV_TabDropHandler* handler) {
  // The first handler stays; later calls change nothing. Before Create, the handler is only
  // stored, and Create registers it.
  if (drop_owner_) return;
  drop_owner_ = handler;
  if (widget_ && handler) drop_target_.Register(widget_.get(), handler);
}

void CCtrlWEBBar::SetImageCallbacks(TabImagePainter* painter) {
  // Kept so that BuildTabs can pass the painter to a tab row made later.
  image_painter_ = painter;
  if (tab_.HasWindow()) tab_.SetImageCallbacks(painter);
}

bool CCtrlWEBBar::IconsInTabs() const {
  const CQV_WebOptions* options = GetWebOptions();
  // Without web options icons are shown.
  return !options || options->showIconsInTabs != 0;
}

// Makes the tab row once and then rebuilds every tab from the list. The row does not manage page
// windows, because OnTabChanged shows and hides the views itself. Returns true only when the list
// has at least one entry.
bool CCtrlWEBBar::BuildTabs() {
  if (!tab_.HasWindow()) {
    tab_.SetManagePageWindows(false);
    if (!tab_.Create(kTabStyleOneNote, Rect{0, 0, 100, 100}, kTabBarRowId, kTabLocationBottom))
      return false;
    tab_.SetTabSettings(&settings_);
    tab_.SetImageCallbacks(image_painter_);
    if (widget_ && tab_.widget()) widget_->Place(*tab_.widget(), Rect{0, 0, 100, 100});
  }
  int remembered = current_;
  // An out-of-range current index falls back to the first tab: current 5 with 3 entries selects
  // tab 0.
  if (!list_ || remembered < 0 || remembered >= static_cast<int>(list_->size())) remembered = 0;
  // Raised so that removing tabs and setting the active one are not reported to the owner.
  ++syncing_;
  tab_.RemoveAllTabs();
  if (list_) {
    for (const auto& entry : *list_) InsertEntryTab(tab_.GetTabsNum(), *entry);
    if (remembered < tab_.GetTabsNum()) tab_.SetActiveTab(remembered);
  }
  --syncing_;
  // With no list or an empty one, current_ keeps its old value.
  current_ = list_ && !list_->empty() ? remembered : current_;
  PlaceTabWindow(-1, -1);
  return list_ && !list_->empty();
}

// The tab's data is the entry's id, and its owner-drawn image is keyed by the same id. This uses
// PageTabTip directly, so the entry's shown address is left unchanged. Returns the row's index,
// negative when insertion failed.
int CCtrlWEBBar::InsertEntryTab(int position, const PageTabEntry& entry) {
  CtrlTabExItem item;
  item.uMask = CTIF_TEXT | CTIF_TOOLTIP | CTIF_PARAM;
  const std::string title = entry.Title();
  std::string address = entry.Address();
  item.text = PageTabLabel(title, address, TabTextLength());
  item.tooltip = PageTabTip(item.text, title, address);
  item.lParam = static_cast<intptr_t>(entry.id);
  int index = tab_.InsertItem(position, item);
  if (index >= 0 && IconsInTabs())
    tab_.SetTabImage(index, kTabImageOwnerDrawn, static_cast<intptr_t>(entry.id), 0);
  return index;
}

bool CCtrlWEBBar::TabMatches(int tab, const PageTabEntry& entry) const {
  return static_cast<uint64_t>(tab_.GetTabData(tab)) == entry.id;
}

// An index outside the tabs gives 0.
uint64_t CCtrlWEBBar::GetTabEntryId(int index) const {
  if (index < 0 || index >= tab_.GetTabsNum()) return 0;
  return static_cast<uint64_t>(tab_.GetTabData(index));
}

// While suspended the call is ignored. A new list pointer clears the tabs first. The merge walk
// pairs tab t with entry j: a match only refreshes texts; a tab that matches a later entry k gets
// entries j to k-1 inserted before it; a tab that matches no later entry is removed. Example: tabs
// A, X, C and entries A, B, C give A kept, X removed, B inserted, C kept. Always returns 1.
int CCtrlWEBBar::SetItems(const PageTabList* list, int current) {
  if (suspended_ > 0) return 1;
  ++syncing_;
  if (list != list_) {
    list_ = list;
    if (tab_.HasWindow()) tab_.RemoveAllTabs();
  }
  current_ = current;
  if (!tab_.HasWindow() || !list_) {
    --syncing_;
    return 1;
  }
  if (tab_.GetTabsNum() > 0) {
    const CCtrlTabExInfo* first = tab_.GetTabInfo(0);
    bool owner_drawn = first && first->image_kind == kTabImageOwnerDrawn;
    // The first tab's image kind shows whether the tabs were built with icons; when the option has
    // changed, every tab is rebuilt.
    if (owner_drawn != IconsInTabs()) tab_.RemoveAllTabs();
  }
  const PageTabList& entries = *list_;
  const int n = static_cast<int>(entries.size());
  int j = 0;
  int t = 0;
  while (t < tab_.GetTabsNum()) {
    if (j < n && TabMatches(t, *entries[j])) {
      const std::string title = entries[j]->Title();
      std::string label = PageTabLabel(title, entries[j]->Address(), TabTextLength());
      std::string tip = EntryTip(label, title, *entries[j]);
      // The row is written only when the label or tooltip differs.
      if (tab_.GetTabLabel(t) != label || tab_.GetTabTooltip(t) != tip) {
        tab_.SetTabLabel(t, label);
        tab_.SetTabTooltip(t, tip);
      }
      ++t;
      ++j;
      continue;
    }
    int k = -1;
    for (int m = j + 1; m < n && k < 0; ++m)
      if (TabMatches(t, *entries[m])) k = m;
    if (k >= 0) {
      // t moves past each inserted tab, so it still points at the matched tab, which the next pass
      // pairs with entry k.
      for (; j < k; ++j) InsertEntryTab(t++, *entries[j]);
      continue;
    }
    tab_.RemoveTab(t, false);
  }
  // Entries left over after the last tab are appended at the end.
  for (; j < n; ++j) InsertEntryTab(tab_.GetTabsNum(), *entries[j]);
  tab_.RecalcLayout();
  // Still inside syncing_, so selecting the current tab here is not reported.
  if (current_ >= 0 && current_ < tab_.GetTabsNum() && tab_.GetActiveTab() != current_)
    tab_.SetActiveTab(current_);
  --syncing_;
  return 1;
}

void CCtrlWEBBar::ClearItems() {
  list_ = nullptr;
  if (tab_.HasWindow()) {
    ++syncing_;
    tab_.RemoveAllTabs();
    --syncing_;
  }
  current_ = -1;
}

// Indexes the list, not the tab row; callers that pass tab indices rely on tab i showing entry i.
std::string CCtrlWEBBar::GetItemLabel(int index) const {
  if (!list_ || index < 0 || index >= static_cast<int>(list_->size())) return {};
  const PageTabEntry& e = *(*list_)[index];
  return PageTabLabel(e.Title(), e.Address(), TabTextLength());
}

std::string CCtrlWEBBar::GetItemTip(int index) const {
  if (!list_ || index < 0 || index >= static_cast<int>(list_->size())) return {};
  // Not const: building the tip can store a local path as the entry's shown address.
  PageTabEntry& e = *(*list_)[index];
  return EntryTip(GetItemLabel(index), e.Title(), e);
}

void CCtrlWEBBar::UpdateItemLabel(int index) {
  if (!tab_.HasWindow() || index < 0 || index >= tab_.GetTabsNum()) return;
  std::string label = GetItemLabel(index);
  if (tab_.GetTabLabel(index) != label) tab_.SetTabLabel(index, label);
  UpdateItemTip(index);
}

void CCtrlWEBBar::UpdateItemTip(int index) {
  if (!tab_.HasWindow() || index < 0 || index >= tab_.GetTabsNum()) return;
  std::string tip = GetItemTip(index);
  if (tab_.GetTabTooltip(index) != tip) tab_.SetTabTooltip(index, tip);
}

void CCtrlWEBBar::RefreshItemTexts() {
  if (!tab_.HasWindow() || !list_) return;
  // Only indices present in both the row and the list are refreshed, and both texts are always
  // rewritten.
  int n = std::min<int>(tab_.GetTabsNum(), static_cast<int>(list_->size()));
  for (int i = 0; i < n; ++i) {
    tab_.SetTabLabel(i, GetItemLabel(i));
    tab_.SetTabTooltip(i, GetItemTip(i));
  }
}

void CCtrlWEBBar::UpdateItemImage(int index) {
  if (!tab_.HasWindow() || !IconsInTabs() || !list_) return;
  if (index < 0 || index >= tab_.GetTabsNum() || index >= static_cast<int>(list_->size())) return;
  tab_.SetTabImage(index, kTabImageOwnerDrawn, static_cast<intptr_t>((*list_)[index]->id), 0);
}

int CCtrlWEBBar::HitTestTab(int x, int y) const {
  // -2 means outside the bar, -1 inside it but not on a tab; the point is moved into the tab row's
  // coordinates by its window origin.
  if (!widget_ || x < 0 || y < 0 || x >= width_ || y >= height_) return -2;
  const Rect& r = tab_.WindowRect();
  int index = -1;
  int hit = tab_.HitTest(x - r.left, y - r.top, &index);
  return (hit == 1 || hit == 2) ? index : -1;
}

CQV_WEBView* CCtrlWEBBar::GetActiveItemWindow() const {
  if (!list_ || current_ < 0 || current_ >= static_cast<int>(list_->size())) return nullptr;
  // Null also when the current entry's view has gone.
  return (*list_)[current_]->View();
}

int CCtrlWEBBar::GetItemCount() const { return list_ ? static_cast<int>(list_->size()) : 0; }

Rect CCtrlWEBBar::PlaceInParent(int width, int height) {
  // BuildTabs returns false for an empty list even after making the row, so the last test checks
  // whether the row now exists.
  if (!tab_.HasWindow() && !BuildTabs() && !tab_.HasWindow()) return {};
  tab_.RecalcLayout();
  // The bar is never thinner than kMinTabBarThickness. Example: an 800 by 600 parent with a bottom
  // bar 28 thick gives the strip 0, 572, 800, 600, so width_ 800 and height_ 28.
  thickness_ = std::max(kMinTabBarThickness, tab_.GetRowThickness());
  const Rect strip = StripOnSide(side_, width, height, thickness_);
  width_ = std::max(0, strip.Width());
  height_ = std::max(0, strip.Height());
  PlaceTabWindow(width_, height_);
  return strip;
}

void CCtrlWEBBar::PlaceTabWindow(int w, int h) {
  if (!tab_.HasWindow()) return;
  // -1, -1 asks for the bar's stored size.
  if (w == -1 && h == -1) {
    w = width_;
    h = height_;
  }
  // The tab row sits on side_ within the bar, as thick as its own rows.
  tab_.MoveWindow(StripOnSide(side_, w, h, tab_.GetRowThickness()));
  if (widget_) widget_->queue_draw();
}

void CCtrlWEBBar::OnContextMenu(int x, int y, bool from_tab_window) {
  const Rect& r = tab_.WindowRect();
  // Points from the strip are moved into the tab row's coordinates; points from the tab row
  // already are.
  CCtrlTabBar::OnContextMenu(x + (from_tab_window ? 0 : -r.left),
                             y + (from_tab_window ? 0 : -r.top), from_tab_window);
}

bool CCtrlWEBBar::OnTabChanging(CCtrlTabEx&, int index) {
  // Every change is allowed. Only a change the user makes to another tab, outside syncing_, is
  // reported.
  if (syncing_ == 0 && index != current_) Report(kBarChanging, index, nullptr);
  return true;
}

void CCtrlWEBBar::OnTabChanged(CCtrlTabEx&, int index, int) {
  if (syncing_ == 0) OnTabChanged(index);
}

void CCtrlWEBBar::OnTabChanged(int index) {
  if (index == current_ || !list_) return;
  // The previous and next entries are held by reference, so they stay alive if the owner closes
  // them during the report.
  PageTabRef previous;
  if (current_ >= 0 && current_ < static_cast<int>(list_->size())) previous = (*list_)[current_];
  CQV_WEBView* old_view = previous ? previous->View() : nullptr;
  // Whether focus was inside the old view is read before the report, which may move focus or
  // destroy the view.
  bool focus_inside = false;
  if (old_view) {
    if (auto* top = dynamic_cast<Gtk::Window*>(old_view->get_toplevel())) {
      Gtk::Widget* focus = top->get_focus();
      focus_inside = focus && (focus == old_view || focus->is_ancestor(*old_view));
    }
  }
  PageTabRef next;
  if (index >= 0 && index < static_cast<int>(list_->size())) next = (*list_)[index];
  Report(kBarChanged, index, next ? next->View() : nullptr);
  // The owner may have changed the list or let go of the bar meanwhile.
  if (!list_) return;
  // current_ changes only after the report, so while it runs current_ still names the old tab.
  current_ = index;
  if (relayout_parent) relayout_parent();
  CQV_WEBView* new_view = next ? next->View() : nullptr;
  // Both views are asked for again, because either may have been destroyed during the report.
  old_view = previous ? previous->View() : nullptr;
  if (new_view) {
    new_view->show();
    // Focus moves to the new view only when it was inside the old one.
    if (focus_inside) new_view->grab_focus();
  }
  // The old view is hidden unless the same view shows both Page-Tabs.
  if (old_view && old_view != new_view) old_view->hide();
}
