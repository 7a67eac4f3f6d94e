#include "cabinet/ctrl_tab_ex.h"

#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstring>

#include "platform/string_table.h"

namespace {

// Texts of the scroll buttons.
constexpr unsigned kIdsScrollLeft = 16034;
constexpr unsigned kIdsScrollRight = 16035;
constexpr unsigned kIdsScrollUp = 16036;
constexpr unsigned kIdsScrollDown = 16037;

// Image and text margins inside a tab.
constexpr int kMargin = 4;
// The glyph width and the extra button border that size the scroll buttons.
constexpr int kMenuImageWidth = 9;
constexpr int kButtonExtraBorder = 0;

bool HasDisplay() { return gdk_display_get_default() != nullptr; }

}  // namespace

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
  if (!headless && HasDisplay()) {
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
  Rect r = Intersect(rect, GetClientRect());
  if (r.IsEmpty()) return;
  if (invalidated_.size() < 256) invalidated_.push_back(r);
  if (widget_) widget_->queue_draw_area(r.left, r.top, r.Width(), r.Height());
}

std::vector<Rect> CCtrlTabEx::TakeInvalidated() {
  std::vector<Rect> out;
  out.swap(invalidated_);
  return out;
}

void CCtrlTabEx::NotifyParent(unsigned message, intptr_t wparam, intptr_t lparam) {
  if (notifier_) notifier_(message, wparam, lparam);
}

void CCtrlTabEx::SetCallbacks(TabBeforeCallback before, TabAfterCallback after, void* user) {
  before_ = before;
  after_ = after;
  callback_user_ = user;
}

// ---------------------------------------------------------------------------------------------
// Tabs

const CCtrlTabExInfo* CCtrlTabEx::GetTabInfo(int index) const {
  if (index < 0 || index >= GetTabsNum()) return nullptr;
  return tabs_[static_cast<std::size_t>(index)].get();
}

int CCtrlTabEx::InsertTab(Gtk::Widget* page, const std::string& label, int position,
                          int image_index, bool detachable) {
  if (!visible_ && redraw_lock_ <= 0) ShowWindow(true);
  if (position < 0 || position > GetTabsNum()) position = GetTabsNum();
  auto info = std::make_unique<CCtrlTabExInfo>();
  info->label = label;
  info->image_index = image_index;
  info->page.Set(page);
  // Only docking bars can be detached, and no page of this program is one.
  (void)detachable;
  info->detachable = false;
  info->id = next_id_++;
  tabs_.insert(tabs_.begin() + position, std::move(info));
  // The active index names a position, not a tab: inserting at the active position makes the
  // new tab the active one, and owners that want to keep their tab move the index themselves.
  RecomputeImageSize();
  UpdateTabsHeight();
  RecalcLayout();
  if (GetTabsNum() == 1) {
    SetActiveTab(0);
  } else if (manage_pages_) {
    if (active_ == position) {
      if (position + 1 < GetTabsNum() && tabs_[position + 1]->page.get())
        tabs_[position + 1]->page.get()->hide();
      if (page) page->show();
    } else if (page) {
      page->hide();
    }
  }
  return position;
}

int CCtrlTabEx::AddTab(Gtk::Widget* page, const std::string& label, int image_index,
                       bool detachable) {
  return InsertTab(page, label, -1, image_index, detachable);
}

int CCtrlTabEx::InsertItem(int position, const CtrlTabExItem& item) {
  int index = InsertTab(nullptr, item.text, position, -1, true);
  if (index < 0) return -1;
  SetItem(index, item);
  return index;
}

bool CCtrlTabEx::RemoveTab(int index, bool recalc) {
  if (index < 0 || index >= GetTabsNum()) return false;
  if (GetTabsNum() == 1) {
    RemoveAllTabs();
    return true;
  }
  tabs_.erase(tabs_.begin() + index);
  if (hot_ == index) hot_ = -1;
  if (hot_ > index) --hot_;
  if (pressed_ == index) pressed_ = -1;
  int candidate = -1;
  if (active_ >= index) {
    // Scan from the last tab down: every visible tab at or after the removed position becomes
    // the candidate (so the lowest wins); below it the first visible tab found ends the scan.
    for (int i = GetTabsNum() - 1; i >= 0; --i) {
      if (i >= index) {
        if (tabs_[i]->visible) candidate = i;
      } else {
        if (candidate >= 0) break;
        if (tabs_[i]->visible) {
          candidate = i;
          break;
        }
      }
    }
    active_ = -1;
  }
  RecomputeImageSize();
  if (recalc) {
    RecalcLayout();
    if (candidate != -1) SetActiveTab(candidate);
    NotifyParent(BCGM_ONCHANGE_ACTIVE_TAB, active_, 0);
  }
  return true;
}

void CCtrlTabEx::RemoveAllTabs() {
  tabs_.clear();
  active_ = -1;
  hot_ = -1;
  pressed_ = -1;
  next_id_ = 1;
  first_visible_ = 0;
  h_offset_ = v_offset_ = 0;
  RecomputeImageSize();
  RecalcLayout();
  NotifyParent(BCGM_ONCHANGE_ACTIVE_TAB, -1, 0);
}

bool CCtrlTabEx::SetActiveTab(int index) {
  if (index < 0) index = -1;
  if (index >= GetTabsNum()) return false;
  if (index == active_) return true;
  if (before_) {
    if (before_(callback_user_, this, index) == 0) return false;
  } else if (notifier_ &&
             notifier_(BCGM_ON_CHANGING_ACTIVE_TAB, index, reinterpret_cast<intptr_t>(this)) != 0) {
    return true;
  }
  int previous = active_;
  if (index == -1) {
    active_ = -1;
    if (const CCtrlTabExInfo* old = GetTabInfo(previous)) {
      Rect r = old->rect;
      r.Inflate(3, 3);
      Rect limit = tab_area_;
      limit.Inflate(1, 1);
      Invalidate(Intersect(r, limit));
    }
  } else {
    active_ = index;
    if (manage_pages_) {
      if (const CCtrlTabExInfo* old = GetTabInfo(previous); old && old->page.get())
        old->page.get()->hide();
      if (Gtk::Widget* page = tabs_[index]->page.get()) page->show();
    }
    EnsureVisible(index);
    InvalidateAll();
  }
  if (after_) {
    after_(callback_user_, this, active_, previous);
  } else {
    NotifyParent(BCGM_ONCHANGE_ACTIVE_TAB, active_, reinterpret_cast<intptr_t>(this));
  }
  return true;
}

bool CCtrlTabEx::GetItem(int index, CtrlTabExItem& item) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  if (!tab) return false;
  unsigned m = item.uMask;
  if (m & CTIF_TEXT) item.text = tab->label;
  if (m & CTIF_TOOLTIP) item.tooltip = tab->tooltip;
  if (m & CTIF_IMAGE) {
    item.nImagePosition = tab->image_position;
    item.nImageKind = tab->image_kind;
    item.image.reset();
    switch (tab->image_kind) {
      case kTabImageIcon:
        item.image = tab->icon;
        item.nImageValue = 0;
        break;
      case kTabImageBitmap:
        item.image = tab->bitmap;
        item.nImageValue = 0;
        break;
      case kTabImageListIndex:
        item.nImageValue = tab->image_index;
        break;
      case kTabImageOwnerDrawn:
        item.nImageValue = tab->owner_image_id;
        break;
      default:
        item.nImageValue = 0;
        break;
    }
  }
  if (m & CTIF_STATE) item.uState = tab->state & item.uStateMask;
  if (m & CTIF_PARAM) item.lParam = tab->data;
  if (m & CTIF_CLRTAB) item.clrTab = tab->bk_colour;
  if (m & CTIF_CLRTEXT) item.clrText = tab->text_colour;
  if (m & CTIF_CLRSELTAB) item.clrSelectedTab = tab->selected_bk_colour;
  if (m & CTIF_CLRSELTEXT) item.clrSelectedText = tab->selected_text_colour;
  if (m & CTIF_CLRFLYBY) item.clrFlyby = tab->flyby_colour;
  return true;
}

bool CCtrlTabEx::SetItem(int index, const CtrlTabExItem& item) {
  if (index < 0 || index >= GetTabsNum()) return false;
  CCtrlTabExInfo& tab = *tabs_[index];
  unsigned m = item.uMask;
  if (m & CTIF_TEXT) tab.label = item.text;
  if (m & CTIF_TOOLTIP) tab.tooltip = item.tooltip;
  if (m & CTIF_IMAGE) {
    // Positions and kinds outside their ranges fall back to 0 ("the control's", "none"); a
    // negative value from a damaged record is treated the same way.
    tab.image_position =
        (item.nImagePosition < 0 || item.nImagePosition > 4) ? 0 : item.nImagePosition;
    tab.image_kind = (item.nImageKind < 0 || item.nImageKind > 4) ? 0 : item.nImageKind;
    switch (tab.image_kind) {
      case kTabImageIcon:
        tab.icon = item.image;
        break;
      case kTabImageBitmap:
        tab.bitmap = item.image;
        break;
      case kTabImageListIndex:
        tab.image_index = static_cast<int>(item.nImageValue);
        break;
      case kTabImageOwnerDrawn:
        tab.owner_image_id = item.nImageValue;
        break;
      default:
        break;
    }
    RecomputeImageSize();
  }
  if (m & CTIF_STATE) tab.state = item.uState & item.uStateMask;
  if (m & CTIF_PARAM) tab.data = item.lParam;
  if (m & CTIF_CLRTAB) tab.bk_colour = item.clrTab;
  if (m & CTIF_CLRTEXT) tab.text_colour = item.clrText;
  if (m & CTIF_CLRSELTAB) tab.selected_bk_colour = item.clrSelectedTab;
  if (m & CTIF_CLRSELTEXT) tab.selected_text_colour = item.clrSelectedText;
  if (m & CTIF_CLRFLYBY) tab.flyby_colour = item.clrFlyby;
  return true;
}

bool CCtrlTabEx::SetTabImage(int index, int kind, intptr_t value, int position,
                             Glib::RefPtr<Gdk::Pixbuf> image) {
  CtrlTabExItem item;
  item.uMask = CTIF_IMAGE;
  item.nImageKind = kind;
  item.nImageValue = value;
  item.nImagePosition = position;
  item.image = std::move(image);
  if (!SetItem(index, item)) return false;
  UpdateTabsHeight();
  RecalcLayout();
  return true;
}

bool CCtrlTabEx::SetTabLabel(int index, const std::string& label) {
  if (index < 0 || index >= GetTabsNum() || label.empty()) return false;
  tabs_[index]->label = label;
  ResetScroll();
  RecalcLayout();
  if (active_ >= 0) EnsureVisible(active_);
  InvalidateAll();
  return true;
}

std::string CCtrlTabEx::GetTabLabel(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->label : std::string();
}

std::string CCtrlTabEx::GetTabTooltip(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->tooltip : std::string();
}

bool CCtrlTabEx::SetTabTooltip(int index, const std::string& text) {
  if (index < 0 || index >= GetTabsNum()) return false;
  tabs_[index]->tooltip = text;
  return true;
}

unsigned CCtrlTabEx::GetTabState(int index, unsigned mask) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? (tab->state & mask) : 0;
}

intptr_t CCtrlTabEx::GetTabData(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->data : 0;
}

int CCtrlTabEx::GetTabImagePosition(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->image_position : 0;
}

COLORREF CCtrlTabEx::GetTabSelectedBkColor(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->selected_bk_colour : kDefaultColor;
}

COLORREF CCtrlTabEx::GetTabSelectedTextColor(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->selected_text_colour : kDefaultColor;
}

COLORREF CCtrlTabEx::GetTabFlybyColor(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->flyby_colour : kDefaultColor;
}

bool CCtrlTabEx::SetTabSelectedBkColor(int index, COLORREF colour) {
  if (index < 0 || index >= GetTabsNum()) return false;
  tabs_[index]->selected_bk_colour = colour;
  InvalidateAll();
  return true;
}

COLORREF CCtrlTabEx::GetTabColor(int index, unsigned which, bool use_default) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  if (!tab) return kDefaultColor;
  COLORREF own, control;
  switch (which) {
    case CTIF_CLRTAB:
      own = tab->bk_colour;
      control = look_.clrTab;
      break;
    case CTIF_CLRTEXT:
      own = tab->text_colour;
      control = look_.clrText;
      break;
    case CTIF_CLRSELTAB:
      own = tab->selected_bk_colour;
      control = look_.clrSelectedTab;
      break;
    case CTIF_CLRSELTEXT:
      own = tab->selected_text_colour;
      control = look_.clrSelectedText;
      break;
    case CTIF_CLRFLYBY:
      own = tab->flyby_colour;
      control = look_.clrFlyby;
      break;
    default:
      return kDefaultColor;
  }
  if (own == kDefaultColor && use_default) return control;
  return own;
}

void CCtrlTabEx::SetImageList(std::shared_ptr<TabImageList> list) {
  image_list_ = std::move(list);
  RecomputeImageSize();
  UpdateTabsHeight();
  RecalcLayout();
  InvalidateAll();
}

void CCtrlTabEx::SetImageCallbacks(TabImageMeasureCallback measure, TabImageDrawCallback draw,
                                   void* user) {
  if (!measure || !draw) {
    image_measure_ = nullptr;
    image_draw_ = nullptr;
    image_user_ = nullptr;
  } else {
    image_measure_ = measure;
    image_draw_ = draw;
    image_user_ = user;
  }
  RecomputeImageSize();
  UpdateTabsHeight();
  RecalcLayout();
}

void CCtrlTabEx::SetBackgroundCallback(TabBackgroundPainter painter, void* user) {
  background_painter_ = painter;
  background_user_ = user;
  InvalidateAll();
}

void CCtrlTabEx::SetManagePageWindows(bool on) {
  if (on == manage_pages_) return;
  manage_pages_ = on;
  RecalcLayout();
  InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Appearance

bool CCtrlTabEx::GetTabSettings(CtrlTabExSettings* s) const {
  if (!s) return false;
  s->nStyle = style_;
  s->nLocation = location_;
  s->nMargin = margin_;
  s->clrBackground = look_.clrBackground;
  s->clrGradient = look_.clrGradient;
  s->clrTab = look_.clrTab;
  s->clrSelectedTab = look_.clrSelectedTab;
  s->clrText = look_.clrText;
  s->clrSelectedText = look_.clrSelectedText;
  s->clrFlyby = look_.clrFlyby;
  s->bBoldSelected = bold_selected_;
  s->bUnderlineFlyby = underline_flyby_;
  s->bGradientBackground = look_.bGradientBackground;
  s->bGradientTabs = look_.bGradientTabs;
  s->lfFont = lf_font_;
  s->nImageMode = image_mode_;
  s->nImagePosition = image_position_;
  s->nTextAlign = text_align_;
  s->nMaxLabelLength = max_label_length_;
  return true;
}

bool CCtrlTabEx::SetTabSettings(const CtrlTabExSettings* s) {
  if (!s) return false;
  margin_ = s->nMargin;
  look_.clrBackground = s->clrBackground;
  look_.clrGradient = s->clrGradient;
  look_.clrTab = s->clrTab;
  look_.clrSelectedTab = s->clrSelectedTab;
  look_.clrText = s->clrText;
  look_.clrSelectedText = s->clrSelectedText;
  look_.clrFlyby = s->clrFlyby;
  bold_selected_ = s->bBoldSelected != 0;
  underline_flyby_ = s->bUnderlineFlyby != 0;
  // The description is only stored: it takes effect at creation or through SetTabFont.
  lf_font_ = s->lfFont;
  image_mode_ = s->nImageMode;
  image_position_ = s->nImagePosition;
  look_.bGradientBackground = s->bGradientBackground;
  look_.bGradientTabs = s->bGradientTabs;
  text_align_ = s->nTextAlign;
  max_label_length_ = s->nMaxLabelLength;
  SetLocation(s->nLocation);
  SetTabStyle(s->nStyle);
  return true;
}

bool CCtrlTabEx::SetTabStyle(int style) {
  rounded_corners_ = style == kTabStyleRoundRectangle;
  style_ = style;
  UpdateTabsHeight();
  ResetScroll();
  RecalcLayout();
  if (active_ >= 0) EnsureVisible(active_);
  InvalidateAll();
  return true;
}

void CCtrlTabEx::ApplyButtonGlyphs() {
  if (!IsVertical()) {
    back_.SetGlyph(21, 0, 23);
    forward_.SetGlyph(20, 0, 22);
    back_.tooltip = LoadString(kIdsScrollLeft);
    forward_.tooltip = LoadString(kIdsScrollRight);
  } else {
    back_.SetGlyph(32, 0, 31);
    forward_.SetGlyph(30, 0, 29);
    back_.tooltip = LoadString(kIdsScrollUp);
    forward_.tooltip = LoadString(kIdsScrollDown);
  }
}

void CCtrlTabEx::ResetScroll() {
  h_offset_ = v_offset_ = 0;
  first_visible_ = 0;
}

void CCtrlTabEx::SetLocation(int location) {
  location_ = location;
  if (has_buttons_) ApplyButtonGlyphs();
  ResetScroll();
  // Vertical text needs a scalable font; every font here is one, so no substitution happens.
  RecalcLayout();
  if (active_ >= 0) EnsureVisible(active_);
  InvalidateAll();
}

bool CCtrlTabEx::SetTabFont(LOGFONT& font) {
  font_normal_.reset();
  font_bold_.reset();
  font_underline_.reset();
  font_bold_underline_.reset();
  lf_font_ = font;
  BuildFonts();
  if (created_) {
    UpdateTabsHeight();
    RecalcLayout();
    InvalidateAll();
  }
  return true;
}

void CCtrlTabEx::BuildFonts() {
  font_normal_.reset();
  font_bold_.reset();
  font_underline_.reset();
  font_bold_underline_.reset();
  if (lf_font_.lfFaceName[0] == '\0') return;
  font_normal_ = lf_font_;
  font_normal_->lfUnderline = 0;
  if (bold_selected_) {
    LOGFONT b = *font_normal_;
    b.lfWeight = 700;
    font_bold_ = b;
  }
  if (underline_flyby_) {
    LOGFONT u = *font_normal_;
    u.lfUnderline = 1;
    font_underline_ = u;
    if (bold_selected_) {
      u.lfWeight = 700;
      font_bold_underline_ = u;
    }
  }
}

void CCtrlTabEx::GetTabFont(LOGFONT& font) const {
  font = font_normal_ ? *font_normal_ : VisualManager::Current().RegularFont();
}

LOGFONT CCtrlTabEx::NormalFont() const {
  return font_normal_ ? *font_normal_ : VisualManager::Current().RegularFont();
}
LOGFONT CCtrlTabEx::BoldFont() const {
  return font_bold_ ? *font_bold_ : VisualManager::Current().BoldFont();
}
LOGFONT CCtrlTabEx::UnderlineFont() const {
  return font_underline_ ? *font_underline_ : VisualManager::Current().UnderlineFont();
}
LOGFONT CCtrlTabEx::BoldUnderlineFont() const {
  if (font_bold_underline_) return *font_bold_underline_;
  LOGFONT f = BoldFont();
  f.lfUnderline = 1;
  return f;
}

void CCtrlTabEx::SetBoldSelected(bool on) {
  if (on == bold_selected_) return;
  bold_selected_ = on;
  if (on && font_normal_) {
    LOGFONT b = *font_normal_;
    b.lfWeight = 700;
    font_bold_ = b;
  }
  InvalidateAll();
}

void CCtrlTabEx::SetUnderlineFlyby(bool on) {
  if (on == underline_flyby_) return;
  underline_flyby_ = on;
  if (on && font_normal_) {
    LOGFONT u = *font_normal_;
    u.lfUnderline = 1;
    font_underline_ = u;
    if (font_bold_underline_) {
      u.lfWeight = 700;
      font_bold_underline_ = u;
    }
  }
}

void CCtrlTabEx::SetMargin(int pixels) {
  margin_ = pixels;
  RecalcLayout();
}

void CCtrlTabEx::SetBackgroundColor(COLORREF colour) {
  look_.clrBackground = colour;
  InvalidateAll();
}

void CCtrlTabEx::SetTabBkColor(COLORREF colour) {
  look_.clrTab = colour;
  InvalidateAll();
}

void CCtrlTabEx::SetSelectedTabBkColor(COLORREF colour) {
  look_.clrSelectedTab = colour;
  InvalidateAll();
}

void CCtrlTabEx::SetTextColor(COLORREF colour) {
  if (look_.clrText == colour) return;
  look_.clrText = colour;
  InvalidateAll();
}

void CCtrlTabEx::SetSelectedTextColor(COLORREF colour) {
  if (look_.clrSelectedText == colour) return;
  look_.clrSelectedText = colour;
  InvalidateAll();
}

void CCtrlTabEx::SetFlybyTextColor(COLORREF colour) {
  if (look_.clrFlyby == colour) return;
  look_.clrFlyby = colour;
  InvalidateAll();
}

void CCtrlTabEx::SetGradient(bool on, COLORREF second) {
  look_.clrGradient = second;
  if ((look_.bGradientBackground != 0) != on) {
    look_.bGradientBackground = on;
    InvalidateAll();
  }
}

void CCtrlTabEx::SetTabGradient(bool on) {
  if ((look_.bGradientTabs != 0) == on) return;
  look_.bGradientTabs = on;
  InvalidateAll();
}

bool CCtrlTabEx::SetImagePosition(int position) {
  // Anything outside 1..4 is refused, negative values from a damaged record included.
  if (position < 1 || position > 4 || position == image_position_) return false;
  image_position_ = position;
  UpdateTabsHeight();
  RecalcLayout();
  InvalidateAll();
  return true;
}

std::string CCtrlTabEx::TruncateWithEllipsis(const std::string& label, int limit) {
  if (limit == -1 || limit < -1) return label;
  if (Utf8Length(label) <= static_cast<std::size_t>(limit)) return label;
  return Utf8Prefix(label, static_cast<std::size_t>(std::max(0, limit - 3))) + "...";
}

// ---------------------------------------------------------------------------------------------
// Layout

int CCtrlTabEx::ImagePositionOf(const CCtrlTabExInfo& tab) const {
  return tab.image_position != 0 ? tab.image_position : image_position_;
}

int CCtrlTabEx::GetBorder() const {
  if (row_hidden_ || tabs_height_ <= 0) return 0;
  return manage_pages_ ? 2 : 1;
}

void CCtrlTabEx::RecomputeImageSize() {
  Point size;
  for (const auto& tab : tabs_) {
    int w = 0, h = 0;
    switch (tab->image_kind) {
      case kTabImageIcon:
        if (tab->icon) w = tab->icon->get_width(), h = tab->icon->get_height();
        break;
      case kTabImageBitmap:
        if (tab->bitmap) w = tab->bitmap->get_width(), h = tab->bitmap->get_height();
        break;
      case kTabImageListIndex:
        if (image_list_) w = image_list_->width(), h = image_list_->height();
        break;
      case kTabImageOwnerDrawn:
        if (image_measure_) image_measure_(this, image_user_, 0, 0, &w, &h);
        break;
      default:
        break;
    }
    // A measure callback or a picture cannot make a row absurdly large.
    size.x = std::max(size.x, std::clamp(w, 0, 256));
    size.y = std::max(size.y, std::clamp(h, 0, 256));
  }
  image_size_ = size;
}

Point CCtrlTabEx::GetTabImageSize(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  if (!tab) return {};
  bool drawable = false;
  switch (tab->image_kind) {
    case kTabImageIcon:
      drawable = static_cast<bool>(tab->icon);
      break;
    case kTabImageBitmap:
      drawable = static_cast<bool>(tab->bitmap);
      break;
    case kTabImageListIndex:
      drawable = tab->image_index != -1 && image_list_;
      break;
    case kTabImageOwnerDrawn:
      drawable = image_measure_ && image_draw_;
      break;
    default:
      break;
  }
  return drawable ? image_size_ : Point{};
}

int CCtrlTabEx::GetTextHeight() const {
  return metrics().TextHeight(bold_selected_ ? BoldFont() : NormalFont()) + 2;
}

int CCtrlTabEx::GetLabelWidth(const std::string& label) const {
  return metrics().TextWidth(bold_selected_ ? BoldFont() : NormalFont(), label);
}

void CCtrlTabEx::UpdateTabsHeight() {
  int text_h = GetTextHeight();
  int img_h = image_size_.y;
  bool top_or_bottom = false;
  bool all_icon_only = !tabs_.empty();
  for (const auto& tab : tabs_) {
    int pos = ImagePositionOf(*tab);
    if (pos == 3 || pos == 4) top_or_bottom = true;
    if (!tab->icon_only) all_icon_only = false;
  }
  if (!top_or_bottom)
    tabs_height_ = std::max(img_h + 2 * kMargin, text_h + 2 * kMargin);
  else if (all_icon_only)
    tabs_height_ = img_h + 2 * kMargin;
  else
    tabs_height_ = img_h + text_h + kMargin * (img_h != 0 ? 2 : 1) + 4;
}

int CCtrlTabEx::FullExtent(int index, int one_note_height) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  Point img = GetTabImageSize(index);
  int extent;
  if (tab.icon_only) {
    extent = img.x + 2 * kMargin;
  } else {
    int label_w = GetLabelWidth(TruncateWithEllipsis(tab.label, max_label_length_));
    int pos = ImagePositionOf(tab);
    if (pos == 3 || pos == 4)
      extent = std::max(img.x, label_w) + 2 * kMargin;
    else
      extent = (img.x != 0 ? img.x + kMargin : 0) + label_w + 2 * kMargin;
  }
  if (IsOneNote()) extent += one_note_height + 8;
  return extent;
}

int CCtrlTabEx::GetMaxTabWidth() const {
  int widest = 0;
  for (int i = 0; i < GetTabsNum(); ++i) {
    const CCtrlTabExInfo& tab = *tabs_[i];
    Point img = GetTabImageSize(i);
    int w;
    if (tab.icon_only) {
      w = img.x + 4;
    } else {
      int label_w = GetLabelWidth(TruncateWithEllipsis(tab.label, max_label_length_));
      int pos = ImagePositionOf(tab);
      if (pos == 3 || pos == 4)
        w = std::max(img.x, label_w) + 4;
      else
        w = (img.x != 0 ? img.x + 4 : 0) + label_w + 2 * kMargin;
    }
    if (IsOneNote()) {
      if (location_ == kTabLocationLeft || location_ == kTabLocationRight)
        w += 2;
      else if (location_ >= kTabLocationLeftVertical)
        w += tabs_height_ + 2 * kMargin;
      else
        w += 2 * kMargin + tab_area_.Height();
    }
    widest = std::max(widest, w);
  }
  return widest;
}

int CCtrlTabEx::GetRowThickness() const {
  int t;
  switch (location_) {
    case kTabLocationBottom:
    case kTabLocationTop:
    case kTabLocationLeftVertical:
    case kTabLocationRightVertical:
      t = tabs_height_;
      break;
    case kTabLocationLeft:
    case kTabLocationRight:
      t = GetMaxTabWidth();
      break;
    default:
      return 0;
  }
  return t + margin_ + GetBorder() + (manage_pages_ ? 3 : 0);
}

void CCtrlTabEx::RecalcLayout() {
  if (!created_) return;
  int visible_count = 0;
  for (const auto& tab : tabs_) visible_count += tab->visible ? 1 : 0;
  row_hidden_ = (hide_single_tab_ && visible_count < 2) || (hide_empty_row_ && visible_count == 0);
  const int th = row_hidden_ ? 0 : tabs_height_;
  const int border = GetBorder();
  const bool side_row = location_ == kTabLocationLeft || location_ == kTabLocationRight;
  const Rect client = GetClientRect();

  tab_area_ = client;
  if (!IsVertical()) {
    tab_area_.left += border;
    tab_area_.right -= border;
  } else {
    tab_area_.top += border;
    tab_area_.bottom -= border;
  }
  int s = 0, e = 0;
  if (has_buttons_) {
    s = std::max(0, std::min(th - 4, kMenuImageWidth + kButtonExtraBorder + 6));
    e = row_hidden_ ? 0 : 2 * s;
  }
  const int widest = side_row ? GetMaxTabWidth() : 0;
  const int t = margin_ + (side_row ? widest : th);
  switch (location_) {
    case kTabLocationBottom:
      tab_area_.top = tab_area_.bottom - t;
      break;
    case kTabLocationTop:
      tab_area_.bottom = tab_area_.top + t;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      tab_area_.right = tab_area_.left + t;
      break;
    default:
      tab_area_.left = tab_area_.right - t;
      break;
  }
  int& start = IsVertical() ? tab_area_.top : tab_area_.left;
  int& end = IsVertical() ? tab_area_.bottom : tab_area_.right;
  if (!IsOneNote())
    start += 2;
  else if (side_row)
    start += 2;

  if (has_buttons_) {
    end -= e;
    start += s;
    end += s;
    int along = start - s - ((IsOneNote() && !side_row) ? 0 : 2);
    int across = 0;
    switch (location_) {
      case kTabLocationTop:
        across = tab_area_.bottom - s / 2 - th / 2;
        break;
      case kTabLocationBottom:
        across = tab_area_.top + th / 2 - s / 2;
        break;
      case kTabLocationLeft:
        across = tab_area_.right - s / 2 - widest / 2;
        break;
      case kTabLocationRight:
        across = tab_area_.left + widest / 2 - s / 2;
        break;
      case kTabLocationLeftVertical:
        across = tab_area_.right - s / 2 - th / 2;
        break;
      default:
        across = tab_area_.left + th / 2 - s / 2;
        break;
    }
    if (row_hidden_ || s == 0) {
      back_.rect.SetEmpty();
      forward_.rect.SetEmpty();
    } else if (!IsVertical()) {
      back_.rect = Rect{along, across, along + s, across + s};
      forward_.rect = Rect{end, across, end + s, across + s};
    } else {
      back_.rect = Rect{across, along, across + s, along + s};
      forward_.rect = Rect{across, end, across + s, end + s};
    }
  }
  end -= 2 * border;

  if (manage_pages_) {
    page_area_ = client;
    if (border > 0) page_area_.Inflate(-(border + 1), -(border + 1));
    switch (location_) {
      case kTabLocationBottom:
        page_area_.bottom = tab_area_.top - 2 * border;
        break;
      case kTabLocationTop:
        page_area_.top = tab_area_.bottom + 2 * border;
        break;
      case kTabLocationLeft:
      case kTabLocationLeftVertical:
        page_area_.left = tab_area_.right + 2 * border;
        break;
      default:
        page_area_.right = tab_area_.left - 2 * border;
        break;
    }
    if (page_area_.IsEmpty()) page_area_ = Rect{};
  } else {
    page_area_ = Rect{};
  }

  LayoutTabs();
  ClampOffset();
  UpdateScrollButtons();
  if (redraw_lock_ < 1) InvalidateAll();
}

void CCtrlTabEx::ClampOffset() {
  int& offset = IsVertical() ? v_offset_ : h_offset_;
  if (offset < 0) {
    offset = 0;
    LayoutTabs();
    Invalidate(tab_area_);
  }
}

void CCtrlTabEx::LayoutTabs() {
  for (auto& tab : tabs_) {
    tab->rect.SetEmpty();
    tab->tooltip_rect.SetEmpty();
  }
  total_extent_ = 0;
  if (location_ == kTabLocationLeft || location_ == kTabLocationRight)
    LayoutSideRows();
  else
    LayoutHorizontal(IsVertical());
}

void CCtrlTabEx::LayoutHorizontal(bool vertical_text) {
  std::vector<int> visible;
  for (int i = 0; i < GetTabsNum(); ++i)
    if (tabs_[i]->visible) visible.push_back(i);
  const int th = tabs_height_;
  if (visible.empty() || th == 0 || row_hidden_) return;
  const Rect& a = tab_area_;
  const int area_start = vertical_text ? a.top : a.left;
  const int area_end = vertical_text ? a.bottom : a.right;
  const int thickness = vertical_text ? a.Width() : a.Height();
  const int one_note_h = IsOneNote() ? thickness - margin_ : 0;
  const int overlap = IsOneNote() ? one_note_h - 5 : 0;
  int c0, c1;  // across the row
  if (!vertical_text) {
    if (location_ == kTabLocationTop) {
      c0 = a.top + margin_ + (IsOneNote() ? 0 : 2);
      c1 = a.bottom;
    } else {
      c0 = a.top;
      c1 = a.bottom - margin_ - (IsOneNote() ? 0 : 2);
    }
  } else {
    if (location_ == kTabLocationLeftVertical) {
      c0 = a.left + margin_ + (IsOneNote() ? 0 : 2);
      c1 = a.right;
    } else {
      c0 = a.left;
      c1 = a.right - margin_ - (IsOneNote() ? 0 : 2);
    }
  }
  auto make = [&](int s0, int s1) {
    return vertical_text ? Rect{c0, s0, c1, s1} : Rect{s0, c0, s1, c1};
  };
  int& offset = vertical_text ? v_offset_ : h_offset_;
  int x = area_start - offset;
  int total = 0;
  bool first = true;
  for (int i : visible) {
    CCtrlTabExInfo& tab = *tabs_[i];
    int extent = FullExtent(i, one_note_h);
    tab.full_extent = extent;
    tab.rect = make(x, x + extent);
    tab.tooltip_rect = tab.rect;
    if (IsOneNote()) {
      if (vertical_text)
        tab.tooltip_rect.top += tab.rect.Width();
      else
        tab.tooltip_rect.left += tab.rect.Height();
    }
    x += extent - overlap + (style_ == kTabStylePageTab ? 0 : 1);
    total += extent + 1 - (first ? 0 : overlap);
    first = false;
  }
  total_extent_ = total;
  if (has_buttons_ || x < area_end) {
    total_extent_ += th / 2;
    return;
  }

  // The tabs do not fit and the row cannot scroll: they shrink to share the room.
  const int area_len = area_end - area_start;
  const int n = static_cast<int>(visible.size());
  int m = area_len / n;
  int pool = 0;
  int count = n;
  for (int i : visible) {
    if (tabs_[i]->full_extent < m) {
      pool += m - tabs_[i]->full_extent;
      --count;
    }
  }
  if (count == 0) return;
  m += pool / count;
  const int img_along = image_size_.x;
  const int border = GetBorder();
  x = area_start;
  for (int i : visible) {
    CCtrlTabExInfo& tab = *tabs_[i];
    int w;
    if (m < img_along + 4)
      w = (area_len + 2 * border) / n;
    else if (tab.label.empty() || tab.icon_only)
      w = img_along + 2 * kMargin;
    else
      w = std::min(m, tab.full_extent);
    tab.rect = make(x, x + w);
    if (location_ == kTabLocationTop) tab.rect.Offset(0, 2);
    if (location_ == kTabLocationLeftVertical) tab.rect.Offset(2, 0);
    tab.tooltip_rect = (w < tab.full_extent || tab.always_show_tooltip) ? tab.rect : Rect{};
    x += w + (pool > 0 ? 1 : 0);
  }
}

void CCtrlTabEx::LayoutSideRows() {
  std::vector<int> visible;
  for (int i = 0; i < GetTabsNum(); ++i)
    if (tabs_[i]->visible) visible.push_back(i);
  const int th = tabs_height_;
  if (visible.empty() || th == 0 || row_hidden_) return;
  const Rect& a = tab_area_;
  const int width = GetMaxTabWidth();
  int x0, x1;
  if (location_ == kTabLocationLeft) {
    x0 = a.left + margin_ + 2;
    x1 = a.left + margin_ + width;
  } else {
    x0 = a.left;
    x1 = a.left + width - 3;
  }
  int y = a.top - v_offset_;
  int total = 0;
  for (int i : visible) {
    CCtrlTabExInfo& tab = *tabs_[i];
    tab.full_extent = th;
    tab.rect = Rect{x0, y, x1, y + th};
    tab.tooltip_rect = tab.rect;
    if (IsOneNote()) {
      if (location_ == kTabLocationLeft)
        tab.tooltip_rect.left -= 2;
      else
        tab.tooltip_rect.right += 2;
      tab.tooltip_rect.top -= 1;
      tab.tooltip_rect.bottom += 1;
    }
    y += th;
    total += th + 1;
  }
  total_extent_ = total;
  if (has_buttons_ || y < a.bottom) return;

  const int area_len = a.Height();
  const int n = static_cast<int>(visible.size());
  int m = area_len / n;
  int pool = 0;
  int count = n;
  for (int i : visible) {
    (void)i;
    if (th < m) {
      pool += m - th;
      --count;
    }
  }
  if (count == 0) return;
  m += pool / count;
  const int border = GetBorder();
  y = a.top;
  for (int i : visible) {
    CCtrlTabExInfo& tab = *tabs_[i];
    int h;
    if (m < image_size_.y + 4)
      h = (area_len + 2 * border) / n;
    else if (tab.label.empty() || tab.icon_only)
      h = image_size_.y + 2 * kMargin;
    else
      h = std::min(m, th);
    tab.rect = Rect{x0, y, x1, y + h};
    tab.tooltip_rect = tab.rect;
    y += h + (pool > 0 ? 1 : 0);
  }
}

Rect CCtrlTabEx::GetTabRect(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->rect : Rect{};
}

// ---------------------------------------------------------------------------------------------
// Scrolling

bool CCtrlTabEx::EnsureVisible(int index) {
  if (index < 0 || index >= GetTabsNum()) return false;
  if (!has_buttons_ || tab_area_.IsEmpty()) return true;
  const int n = GetTabsNum();
  const bool side_row = location_ == kTabLocationLeft || location_ == kTabLocationRight;
  const bool along_y = IsVertical();
  auto start_of = [&](const Rect& r) { return along_y ? r.top : r.left; };
  auto end_of = [&](const Rect& r) { return along_y ? r.bottom : r.right; };
  const int area_start = along_y ? tab_area_.top : tab_area_.left;
  const int area_end = along_y ? tab_area_.bottom : tab_area_.right;
  int& offset = along_y ? v_offset_ : h_offset_;
  Rect r = tabs_[index]->rect;
  bool changed = false;
  if (start_of(r) < area_start) {
    first_visible_ = index;
    offset += start_of(r) - area_start;
    changed = true;
  } else {
    // The tab scrolls in one step at a time; a tab longer than the area stops as the first
    // visible one instead of being scrolled past.
    while (end_of(r) > area_end && first_visible_ < n - 1 && first_visible_ != index) {
      int d = side_row ? tabs_[first_visible_]->rect.Height()
                       : start_of(tabs_[first_visible_ + 1]->rect) -
                             start_of(tabs_[first_visible_]->rect);
      offset += d;
      if (along_y)
        r.Offset(0, -d);
      else
        r.Offset(-d, 0);
      ++first_visible_;
      changed = true;
    }
  }
  if (changed) {
    LayoutTabs();
    ClampOffset();
    UpdateScrollButtons();
    InvalidateAll();
  }
  return true;
}

bool CCtrlTabEx::ScrollTabs(bool back) {
  const int n = GetTabsNum();
  if (n == 0) return false;
  const bool side_row = location_ == kTabLocationLeft || location_ == kTabLocationRight;
  const bool along_y = IsVertical();
  auto start_of = [&](int i) { return along_y ? tabs_[i]->rect.top : tabs_[i]->rect.left; };
  int& offset = along_y ? v_offset_ : h_offset_;
  if (back) {
    if (first_visible_ <= 0) return false;
    int d = side_row ? tabs_[first_visible_ - 1]->rect.Height()
                     : start_of(first_visible_) - start_of(first_visible_ - 1);
    offset -= d;
    --first_visible_;
  } else {
    if (first_visible_ >= n - 1) return false;
    int d = side_row ? tabs_[first_visible_]->rect.Height()
                     : start_of(first_visible_ + 1) - start_of(first_visible_);
    offset += d;
    ++first_visible_;
  }
  if (offset < 0) offset = 0;
  LayoutTabs();
  UpdateScrollButtons();
  InvalidateAll();
  return true;
}

void CCtrlTabEx::UpdateScrollButtons() {
  if (!has_buttons_ || !created_) return;
  const int n = GetTabsNum();
  bool back = false, forward = false;
  if (n > 0) {
    back = first_visible_ > 0;
    const Rect& last = tabs_[n - 1]->rect;
    int last_end = IsVertical() ? last.bottom : last.right;
    int area_end = IsVertical() ? tab_area_.bottom : tab_area_.right;
    forward = last_end > area_end && first_visible_ != n - 1;
  }
  for (auto [button, enabled] : {std::pair{&back_, back}, std::pair{&forward_, forward}}) {
    if (button->enabled != enabled) Invalidate(button->rect);
    button->enabled = enabled;
    if (!enabled) button->highlighted = button->pushed = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Hit testing

int CCtrlTabEx::HitTestTab(Point p) const {
  const int n = GetTabsNum();
  auto plain = [&]() {
    for (int i = 0; i < n; ++i)
      if (tabs_[i]->visible && tabs_[i]->rect.Contains(p)) return i;
    return -1;
  };
  if (!IsVertical()) {
    if (!IsOneNote()) return plain();
    // The active tab lies on top, except for the corner its slanted edge leaves to the tab
    // before it; then the lowest index wins, as lower tabs are painted over higher ones.
    if (const CCtrlTabExInfo* act = GetTabInfo(active_);
        act && act->visible && act->rect.Contains(p)) {
      const Rect& r = act->rect;
      bool in_head = location_ == kTabLocationTop ? (p.x - r.left) < (r.bottom - p.y)
                                                  : (p.x - r.left) < (p.y - r.top);
      if (!in_head) return active_;
    }
    return plain();
  }
  if (!tab_area_.Contains(p)) return -1;
  if (!IsOneNote()) return plain();
  if (const CCtrlTabExInfo* act = GetTabInfo(active_); act && act->visible) {
    Rect r = act->rect;
    if (location_ == kTabLocationLeft) {
      r.left -= 2;
      r.top -= 1;
      r.bottom += 1;
    } else if (location_ == kTabLocationRight) {
      r.right += 2;
      r.top -= 1;
      r.bottom += 1;
    }
    if (r.Contains(p)) {
      if (location_ >= kTabLocationLeftVertical) {
        int w = r.Width();
        // The slanted head is cut from the corner away from the page: top-left at 4, and
        // top-right at 5, where the tab is drawn mirrored.
        int cx = location_ == kTabLocationLeftVertical ? r.left : r.right;
        int dx = p.x - cx, dy = p.y - r.top;
        if (p.y < r.top + w && 2 * (dx * dx + dy * dy) < w * w && active_ > 0) {
          for (int i = active_ - 1; i >= 0; --i)
            if (tabs_[i]->visible) return i;
        }
      }
      return active_;
    }
  }
  return plain();
}

int CCtrlTabEx::HitTest(int x, int y, int* index) const {
  if (!GetClientRect().Contains(x, y)) return 0;
  if (has_buttons_ && !back_.rect.IsEmpty() && back_.rect.Contains(x, y)) return 3;
  if (has_buttons_ && !forward_.rect.IsEmpty() && forward_.rect.Contains(x, y)) return 4;
  int tab = HitTestTab({x, y});
  if (tab >= 0 && tabs_[tab]->rect.Contains(x, y)) {
    if (index) *index = tab;
    return (tabs_[tab]->state & kTabStateImageEnabled) ? 1 : 2;
  }
  return 5;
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
  Rect r = tab->rect;
  r.Inflate(3, 3);
  Invalidate(r);
}

void CCtrlTabEx::OnMouseMove(int x, int y) {
  if (has_buttons_) {
    for (CCtrlTabExButton* b : {&back_, &forward_}) {
      bool over = b->enabled && b->rect.Contains(x, y);
      if (over != b->highlighted) {
        b->highlighted = over;
        if (!over) b->pushed = false;
        Invalidate(b->rect);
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
  for (CCtrlTabExButton* b : {&back_, &forward_}) {
    if (b->highlighted) {
      b->highlighted = b->pushed = false;
      Invalidate(b->rect);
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
    for (CCtrlTabExButton* b : {&back_, &forward_}) {
      if (!b->rect.IsEmpty() && b->rect.Contains(x, y)) {
        if (b->enabled) {
          b->pushed = true;
          Invalidate(b->rect);
          ScrollTabs(b == &back_);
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
  if (HitTestTab({x, y}) == tab) {
    dragging_ = true;
    drag_start_active_ = active_;
  }
}

void CCtrlTabEx::OnLeftButtonUp(int, int) {
  for (CCtrlTabExButton* b : {&back_, &forward_}) {
    if (b->pushed) {
      b->pushed = false;
      Invalidate(b->rect);
    }
  }
  if (dragging_) {
    dragging_ = false;
    if (active_ != drag_start_active_) NotifyParent(BCGM_ON_MOVE_TAB, drag_start_active_, active_);
  }
}

void CCtrlTabEx::OnContextMenu(int x, int y) { context_menu_.emit(x, y); }

bool CCtrlTabEx::QueryTooltip(int x, int y, std::string& text, Rect& area) {
  for (const CCtrlTabExButton* b : {&back_, &forward_}) {
    if (has_buttons_ && !b->rect.IsEmpty() && b->rect.Contains(x, y)) {
      text = b->tooltip;
      area = b->rect;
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

// ---------------------------------------------------------------------------------------------
// Glyphs of the scroll buttons

namespace {

// 9 x 9 masks, 'X' drawn. Glyph 20 points right; the others are its mirror images and
// transpositions, filled (20, 21, 30, 32) or outlined (22, 23, 29, 31).
constexpr const char* kFilledRight[9] = {"..X......", "..XX.....", "..XXX....",
                                         "..XXXX...", "..XXXXX..", "..XXXX...",
                                         "..XXX....", "..XX.....", "..X......"};
constexpr const char* kOutlinedRight[9] = {"..X......", "..XX.....", "..X.X....",
                                           "..X..X...", "..X...X..", "..X..X...",
                                           "..X.X....", "..XX.....", "..X......"};

bool GlyphPixel(int glyph, int x, int y) {
  auto right = [](const char* const* mask, int cx, int cy) { return mask[cy][cx] == 'X'; };
  switch (glyph) {
    case 20:
      return right(kFilledRight, x, y);
    case 21:
      return right(kFilledRight, 8 - x, y);
    case 22:
      return right(kOutlinedRight, x, y);
    case 23:
      return right(kOutlinedRight, 8 - x, y);
    case 30:
      return right(kFilledRight, y, x);  // down
    case 29:
      return right(kOutlinedRight, y, x);
    case 32:
      return right(kFilledRight, 8 - y, x);  // up
    case 31:
      return right(kOutlinedRight, 8 - y, x);
    default:
      return false;
  }
}

}  // namespace

COLORREF TabGlyphColour(int colour_type) {
  switch (colour_type) {
    case 0:
      return VisualManager::Current().ButtonText();
    case 1:
      return 0x808080;
    case 2:
      return 0xC0C0C0;
    case 4:
      return 0x484848;
    default:
      return 0xFFFFFF;
  }
}

bool DrawTabGlyph(Canvas& dc, int glyph, Point at, int colour_type, int size) {
  if (!(glyph >= 20 && glyph <= 23) && !(glyph >= 29 && glyph <= 32)) return false;
  int cell = size > 0 ? std::max(1, size / 9) : 1;
  COLORREF colour = TabGlyphColour(colour_type);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      if (GlyphPixel(glyph, x, y))
        dc.FillRect(
            Rect{at.x + x * cell, at.y + y * cell, at.x + (x + 1) * cell, at.y + (y + 1) * cell},
            colour);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Painting

Rect CCtrlTabEx::RowRect() const {
  Rect row = GetClientRect();
  switch (location_) {
    case kTabLocationBottom:
      row.top = tab_area_.top;
      break;
    case kTabLocationTop:
      row.bottom = tab_area_.bottom;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      row.right = tab_area_.right;
      break;
    default:
      row.left = tab_area_.left;
      break;
  }
  return row;
}

COLORREF CCtrlTabEx::LabelColour(int index, bool selected) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  COLORREF c;
  if (index == hot_ && underline_flyby_)
    c = tab.flyby_colour != kDefaultColor ? tab.flyby_colour : look_.clrFlyby;
  else if (selected)
    c = tab.selected_text_colour != kDefaultColor ? tab.selected_text_colour
                                                  : look_.clrSelectedText;
  else
    c = tab.text_colour != kDefaultColor ? tab.text_colour : look_.clrText;
  if (tab.state & kTabStateDisabled) c = kDisabledLabelColour;
  if (c == kDefaultColor) c = VisualManager::Current().ButtonText();
  return c & 0xFFFFFF;
}

COLORREF CCtrlTabEx::FaceColour(int index, bool selected, bool* from_tab) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  if (from_tab) *from_tab = false;
  if (selected) {
    if (tab.selected_bk_colour != kDefaultColor) {
      if (from_tab) *from_tab = true;
      return tab.selected_bk_colour;
    }
    return look_.clrSelectedTab != kDefaultColor ? look_.clrSelectedTab : 0xFFFFFF;
  }
  if (tab.bk_colour != kDefaultColor) {
    if (from_tab) *from_tab = true;
    return tab.bk_colour;
  }
  return look_.clrTab;
}

// A selected tab stands out of its row by two pixels on the side away from the page and one
// pixel along the row on either side.
void CCtrlTabEx::GrowSelectedTab(Rect& r, bool horizontal) const {
  switch (location_) {
    case kTabLocationBottom:
      r.bottom += 2;
      break;
    case kTabLocationTop:
      r.top -= 2;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      r.left -= 2;
      break;
    default:
      r.right += 2;
      break;
  }
  if (horizontal) {
    r.left -= 1;
    r.right += 1;
  } else {
    r.top -= 1;
    r.bottom += 1;
  }
}

// A selected tab is joined to the page area by a strip of its face colour over the row's
// edge. `top_inset` is how far the strip starts inside the tab's left edge on a top row, where
// the styles' corners differ.
void CCtrlTabEx::DrawSelectedBridge(Canvas& dc, COLORREF face, int L, int T, int R, int B,
                                    const Rect& area, int top_inset) const {
  COLORREF bridge_colour = face == kDefaultColor ? VisualManager::Current().TabFaceStart() : face;
  Rect bridge;
  switch (location_) {
    case kTabLocationTop:
      bridge = Rect{L + top_inset, B, std::min(R, area.right), B + 3};
      break;
    case kTabLocationBottom:
      bridge = Rect{L + 1, T - 1, std::min(R, area.right), T + 1};
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      bridge = Rect{R, T + 1, R + 3, std::min(B, area.bottom)};
      break;
    default:
      bridge = Rect{L - 2, T + 1, L, std::min(B, area.bottom)};
      break;
  }
  dc.FillRect(bridge, bridge_colour & 0xFFFFFF);
}

void CCtrlTabEx::FillFace(Canvas& dc, const Rect& face, COLORREF colour,
                          std::span<const Point> polygon) const {
  const VisualManager& vm = VisualManager::Current();
  COLORREF first, second;
  if (colour != kDefaultColor) {
    first = colour & 0xFFFFFF;
    second = Lighten(colour, 150);
  } else {
    first = vm.TabFaceStart();
    second = vm.TabFaceEnd();
  }
  if (!look_.bGradientTabs) second = first;
  Rect r = face;
  int angle;
  switch (location_) {
    case kTabLocationBottom:
      std::swap(first, second);
      r.top += 1;
      angle = 90;
      break;
    case kTabLocationTop:
      angle = 90;
      break;
    case kTabLocationLeft:
    case kTabLocationLeftVertical:
      angle = 180;
      break;
    default:
      angle = 0;
      break;
  }
  if (!look_.bGradientTabs) r = face;
  if (polygon.empty())
    dc.FillGradient(r, first, second, angle);
  else
    dc.FillPolygonGradient(polygon, r, first, second, angle);
}

void CCtrlTabEx::FillTabRowBackground(Canvas& dc, const Rect& rect) {
  if (background_painter_) {
    background_painter_(this, dc, rect, background_user_);
    return;
  }
  const VisualManager& vm = VisualManager::Current();
  if (vm.ScreenBits() <= 8) {
    dc.FillRect(rect, vm.TabRowBackground());
    return;
  }
  // The second colour is computed before the first is replaced, so a default background gives
  // white as its partner.
  COLORREF second =
      look_.clrGradient != kDefaultColor ? look_.clrGradient : Lighten(look_.clrBackground, 120);
  COLORREF first =
      look_.clrBackground != kDefaultColor ? look_.clrBackground : vm.TabRowBackground();
  first &= 0xFFFFFF;
  second &= 0xFFFFFF;
  if (look_.bGradientBackground) {
    if (location_ == kTabLocationBottom)
      dc.FillTwoColour(rect, first, second, true);
    else
      dc.FillTwoColour(rect, second, first, true);
  } else {
    dc.FillRect(rect, first);
  }
}

bool CCtrlTabEx::FillPageFrame(Canvas& dc, const Rect& rect) {
  if (VisualManager::Current().ScreenBits() <= 8) return false;
  COLORREF c = GetTabSelectedBkColor(active_);
  if (c == kDefaultColor) c = look_.clrSelectedTab;
  if (c == kDefaultColor) c = 0xFFFFFF;
  c &= 0xFFFFFF;
  COLORREF first = c, second = Lighten(c, 130);
  if (location_ == kTabLocationBottom || location_ == kTabLocationRight ||
      location_ == kTabLocationRightVertical)
    std::swap(first, second);
  if (look_.bGradientTabs)
    dc.FillGradient(rect, first, second, 45);
  else
    dc.FillRect(rect, first);
  return true;
}

void CCtrlTabEx::Paint(Canvas& dc) {
  if (!created_) return;
  const VisualManager& vm = VisualManager::Current();
  const TabFrameColours frame = vm.TabFrame();
  const Rect client = GetClientRect();
  const int border = GetBorder();

  dc.Save();
  dc.ExcludeRect(page_area_);
  bool frame_painted = FillPageFrame(dc, client);
  if (!frame_painted) dc.FillRect(client, frame.face);
  FillTabRowBackground(dc, RowRect());

  if (border > 0) {
    Rect fr = client;
    switch (location_) {
      case kTabLocationBottom:
        fr.bottom = tab_area_.top;
        break;
      case kTabLocationTop:
        fr.top = tab_area_.bottom;
        break;
      case kTabLocationLeft:
      case kTabLocationLeftVertical:
        fr.left = tab_area_.right;
        break;
      default:
        fr.right = tab_area_.left;
        break;
    }
    if (!fr.IsEmpty()) {
      Point outline[4] = {{fr.left, fr.top},
                          {fr.right - 1, fr.top},
                          {fr.right - 1, fr.bottom - 1},
                          {fr.left, fr.bottom - 1}};
      dc.PolygonOutline(outline, tabs_height_ > 0 ? frame.dark : frame.face);
    }
  }
  dc.Restore();

  if (tab_area_.Width() > 2 * border + 1 && tab_area_.Height() > 2 * border + 1) {
    dc.Save();
    Rect clip = tab_area_;
    clip.left -= 1;
    clip.right += 1;
    clip.top -= border;
    clip.bottom += border;
    dc.ClipRect(clip);
    for (int i = GetTabsNum() - 1; i >= 0; --i)
      if (i != active_ && tabs_[i]->visible) DrawTab(dc, i, false);
    if (active_ >= 0 && tabs_[active_]->visible) DrawTab(dc, active_, true);
    dc.Restore();
  }
  if (has_buttons_) {
    if (!back_.rect.IsEmpty()) DrawButton(dc, back_);
    if (!forward_.rect.IsEmpty()) DrawButton(dc, forward_);
  }
}

void CCtrlTabEx::DrawButton(Canvas& dc, const CCtrlTabExButton& b) {
  const VisualManager& vm = VisualManager::Current();
  if (vm.ScreenBits() <= 8) {
    dc.FillRect(b.rect, vm.Face());
  } else if (b.highlighted) {
    auto pair = b.pushed ? vm.PressedButton() : vm.HighlightedButton();
    if (look_.bGradientTabs && look_.bGradientBackground)
      dc.FillTwoColour(b.rect, pair.second, pair.first, true);
    else
      dc.FillRect(b.rect, pair.second);
  } else {
    // The button shows the row behind it.
    dc.Save();
    dc.ClipRect(b.rect);
    FillTabRowBackground(dc, RowRect());
    dc.Restore();
  }
  int glyph = (!b.enabled && b.disabled_glyph != 0) ? b.disabled_glyph : b.glyph;
  if (glyph >= 0)
    DrawTabGlyph(dc, glyph,
                 {b.rect.left + (b.rect.Width() - 9) / 2, b.rect.top + (b.rect.Height() - 9) / 2},
                 b.colour_type);
}

void CCtrlTabEx::DrawTab(Canvas& dc, int index, bool selected) {
  const CCtrlTabExInfo& tab = *tabs_[index];
  if (!tab.visible) return;
  int start = IsVertical() ? tab.rect.top : tab.rect.left;
  int area_start = IsVertical() ? tab_area_.top : tab_area_.left;
  if (start < area_start) return;
  drawing_index_ = index;
  if (style_ == kTabStyleOneNote && VisualManager::Current().ScreenBits() > 8)
    DrawTabOneNote(dc, index, selected);
  else if (style_ == kTabStylePageTab)
    DrawTabStyle7(dc, index, selected);
  else
    DrawTabRectangle(dc, index, selected);
  drawing_index_ = -1;
}

namespace {

// Applies the mirror and edge rules shared by the One Note and the Page-Tab painters.
bool FinishPolygon(std::vector<Point>& pts, int location, const Rect& r, const Rect& area) {
  bool cut = false;
  for (Point& p : pts) {
    if (location == kTabLocationBottom) p.y = r.top + r.bottom - p.y;
    if (location == kTabLocationRightVertical) p.x = r.left + r.right - p.x - 1;
    if (location <= kTabLocationTop) {
      if (p.x > area.right) {
        p.x = area.right;
        cut = true;
      }
    } else if (p.y > area.bottom) {
      p.y = area.bottom;
      cut = true;
    }
  }
  return cut;
}

Rect BoundsOf(const std::vector<Point>& pts) {
  Rect b{pts[0].x, pts[0].y, pts[0].x + 1, pts[0].y + 1};
  for (const Point& p : pts) b = Union(b, Rect{p.x, p.y, p.x + 1, p.y + 1});
  return b;
}

}  // namespace

void CCtrlTabEx::DrawTabOneNote(Canvas& dc, int index, bool selected) {
  const Rect& area = tab_area_;
  Rect r = tabs_[index]->rect;
  {
    int h = r.Height(), w = r.Width();
    if (location_ <= kTabLocationTop) {
      int k = (!selected && index != 0) ? h : 0;
      if (!(area.right >= r.left + k + 10 && area.left < r.right - 10)) return;
    } else if (location_ >= kTabLocationLeftVertical) {
      int k = (!selected && index != 0) ? w : 0;
      if (!(area.bottom >= r.top + k + 10 && area.top < r.bottom - 10)) return;
    } else if (!(area.bottom >= r.top && area.top < r.bottom)) {
      return;
    }
  }
  if (location_ == kTabLocationBottom) r.Offset(0, -1);
  if (selected && location_ == kTabLocationLeft) {
    r.left -= 2;
    r.top -= 1;
    r.bottom += 1;
  } else if (selected && location_ == kTabLocationRight) {
    r.right += 2;
    r.top -= 1;
    r.bottom += 1;
  }
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const int h = B - T, w = R - L, s = selected ? 1 : 0;
  std::vector<Point> pts;
  switch (location_) {
    case kTabLocationBottom:
    case kTabLocationTop:
      pts = {{L, B},         {L + 2, B - 1}, {L + 4, B - 2}, {L + h, T + 2},
             {L + h + 4, T}, {R - 2, T},     {R, T + 2},     {R, B + s}};
      break;
    case kTabLocationLeft:
      pts = {{R - 1 + s, T}, {L + 2, T},     {L + 1, T + 1}, {L, T + 2},
             {L, B - 2},     {L + 1, B - 1}, {L + 2, B},     {R + s, B}};
      break;
    case kTabLocationRight:
      pts = {{L - s, T}, {R - 2, T},     {R - 1, T + 1}, {R, T + 2},
             {R, B - 2}, {R - 1, B - 1}, {R - 2, B},     {L - 1 - s, B}};
      break;
    default:
      pts = {{R, T},         {R - 1, T + 2}, {R - 2, T + 4}, {L + 2, T + w},
             {L, T + w + 4}, {L, B - 2},     {L + 2, B},     {R + s, B}};
      break;
  }
  FinishPolygon(pts, location_, r, area);

  bool horizontal = location_ <= kTabLocationTop;
  bool head_row = horizontal || location_ >= kTabLocationLeftVertical;
  // Everything from the row's start on (one pixel before it) may be painted.
  const Rect client = GetClientRect();
  Rect from_start = horizontal ? Rect{area.left - 1, client.top, client.right, client.bottom}
                               : Rect{client.left, area.top - 1, client.right, client.bottom};
  Rect covered;
  if (!selected && index != first_visible_ && head_row) {
    covered = horizontal ? Rect{area.left, area.top, L + h - 10, area.bottom}
                         : Rect{area.left, area.top, area.right, T + w - 10};
  }

  COLORREF face = FaceColour(index, selected, nullptr);
  dc.Save();
  dc.ClipRect(from_start);
  FillFace(dc, BoundsOf(pts), face, pts);
  dc.Restore();

  dc.Save();
  if (!covered.IsEmpty()) {
    // What the tab before covers is left alone; it is the start of the row's remaining part.
    if (horizontal)
      from_start.left = std::max(from_start.left, covered.right);
    else
      from_start.top = std::max(from_start.top, covered.bottom);
  }
  dc.ClipRect(from_start);
  dc.PolygonOutline(pts, VisualManager::Current().TabFrame().dark_shadow);
  if (selected) DrawSelectedBridge(dc, face, L, T, R, B, area, 2);
  Rect content = r;
  if (horizontal) {
    content.left = L + h;
    content.right = std::min(R, area.right - 2);
  } else if (location_ >= kTabLocationLeftVertical) {
    content.top = T + w;
    content.bottom = std::min(B, area.bottom - 2);
  }
  DrawTabContent(dc, content, index, selected, LabelColour(index, selected));
  dc.Restore();
}

void CCtrlTabEx::DrawTabStyle7(Canvas& dc, int index, bool selected) {
  const Rect& area = tab_area_;
  Rect r = tabs_[index]->rect;
  bool horizontal = location_ <= kTabLocationTop;
  if (horizontal) {
    if (!(area.right >= r.left + 5 && area.left < r.right)) return;
  } else if (!(area.bottom >= r.top + 5 && area.top < r.bottom)) {
    return;
  }
  if (location_ == kTabLocationBottom) r.Offset(0, -1);
  if (selected) GrowSelectedTab(r, horizontal);
  const int L = r.left, T = r.top, R = r.right, B = r.bottom, s = selected ? 1 : 0;
  std::vector<Point> pts;
  if (horizontal) {
    pts = {{L, B - 1 + s}, {L, T + 5},     {L + 1, T + 4}, {L + 1, T + 3},
           {L + 3, T + 1}, {L + 4, T + 1}, {L + 5, T},     {L + 6, T},
           {R - 5, T},     {R - 4, T + 1}, {R - 3, T + 1}, {R - 2, T + 2},
           {R - 1, T + 3}, {R - 1, T + 4}, {R, T + 5},     {R, B + s}};
  } else if (location_ == kTabLocationLeft || location_ == kTabLocationLeftVertical) {
    pts = {{R - 1 + s, T}, {L + 5, T},     {L + 4, T + 1}, {L + 3, T + 1},
           {L + 1, T + 3}, {L + 1, T + 4}, {L, T + 5},     {L, T + 6},
           {L, B - 5},     {L + 1, B - 4}, {L + 1, B - 3}, {L + 2, B - 2},
           {L + 3, B - 1}, {L + 4, B - 1}, {L + 5, B},     {R + s, B}};
  } else {
    pts = {{L - s, T},     {R - 5, T},     {R - 4, T + 1}, {R - 3, T + 1},
           {R - 1, T + 3}, {R - 1, T + 4}, {R, T + 5},     {R, T + 6},
           {R, B - 5},     {R - 1, B - 4}, {R - 1, B - 3}, {R - 2, B - 2},
           {R - 3, B - 1}, {R - 4, B - 1}, {R - 5, B},     {L - 1 - s, B}};
  }
  // The mirror at location 5 is already in the list above.
  int mirror_location = location_ == kTabLocationRightVertical ? kTabLocationRight : location_;
  FinishPolygon(pts, mirror_location, r, area);

  const Rect client = GetClientRect();
  Rect from_start = horizontal ? Rect{area.left - 1, client.top, client.right, client.bottom}
                               : Rect{client.left, area.top - 1, client.right, client.bottom};
  COLORREF face = FaceColour(index, selected, nullptr);
  dc.Save();
  dc.ClipRect(from_start);
  FillFace(dc, BoundsOf(pts), face, pts);
  dc.Restore();

  dc.Save();
  dc.ClipRect(from_start);
  dc.PolygonOutline(pts, VisualManager::Current().TabFrame().dark_shadow);
  if (selected) DrawSelectedBridge(dc, face, L, T, R, B, area, 1);
  // The label uses the whole tab: the rounded corners take only a few pixels.
  Rect content = r;
  if (horizontal)
    content.right = std::min(R, area.right - 2);
  else
    content.bottom = std::min(B, area.bottom - 2);
  dc.ClipRect(area);
  DrawTabContent(dc, content, index, selected, LabelColour(index, selected));
  dc.Restore();
}

void CCtrlTabEx::DrawTabRectangle(Canvas& dc, int index, bool selected) {
  const Rect& area = tab_area_;
  Rect r = tabs_[index]->rect;
  const bool horizontal = location_ <= kTabLocationTop;
  bool cut = false;
  if (horizontal) {
    if (r.left > area.right || r.right <= area.left) return;
    if (r.right > area.right) {
      r.right = area.right;
      cut = true;
    }
  } else {
    if (r.top > area.bottom || r.bottom <= area.top) return;
    if (r.bottom > area.bottom) {
      r.bottom = area.bottom;
      cut = true;
    }
  }
  if (selected) GrowSelectedTab(r, horizontal);
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const int s = selected ? 1 : 0;
  const int rr = style_ == kTabStyleRoundRectangle ? 1 : 0;
  const int c = cut ? 0 : rr;
  const bool first = selected || index == first_visible_;
  const COLORREF pen = VisualManager::Current().TabFrame().dark_shadow;
  Rect face;
  auto line = [&](int x0, int y0, int x1, int y1) { dc.Line({x0, y0}, {x1, y1}, pen); };
  switch (location_) {
    case kTabLocationBottom:
      line(R, T - s, R, B - 1);
      if (first) {
        line(R - c, B - 1, L, B - 1);
        line(L, B - 1 - rr, L, T - 1 - s);
        face = Rect{L + 1, T - 1, R, B - 1};
      } else {
        line(R - c, B - 1, L - 1, B - 1);
        face = Rect{L, T, R, B - 1};
      }
      break;
    case kTabLocationTop:
      line(R, B - 1 + s, R, T);
      if (first) {
        line(R - c, T, L, T);
        line(L, T + rr, L, B + s);
        face = Rect{L + 1, T + 1, R, B + 1};
      } else {
        line(R - c, T, L - 1, T);
        face = Rect{L, T + 1, R, B};
      }
      break;
    case kTabLocationLeft:
      line(R - 1 + s, B, L, B);
      line(L, B - c, L, T);
      if (first) line(L + rr, T, R + s, T);
      face = Rect{L + 1, T + 1, R + 1, B};
      break;
    case kTabLocationRight:
      line(L - s, B, R, B);
      line(R, B - c, R, T);
      if (first) {
        line(R - rr, T, L - 1 - s, T);
        face = Rect{L - 1, T + 1, R, B};
      } else {
        face = Rect{L, T + 1, R, B};
      }
      break;
    case kTabLocationLeftVertical:
      line(R - 1 + s, B, L, B);
      if (first) {
        line(L, B - c, L, T);
        line(L + rr, T, R + s, T);
        face = Rect{L + 1, T + 1, R + 1, B};
      } else {
        line(L, B - c, L, T - 1);
        face = Rect{L + 1, T, R, B};
      }
      break;
    default:
      line(L - s, B, R - 1, B);
      if (first) {
        line(R - 1, B - c, R - 1, T);
        line(R - 1 - rr, T, L - 1 - s, T);
        face = Rect{L - 1, T + 1, R - 1, B};
      } else {
        line(R - 1, B - c, R - 1, T - 1);
        face = Rect{L, T, R - 1, B};
      }
      break;
  }
  FillFace(dc, face, FaceColour(index, selected, nullptr));
  DrawTabContent(dc, r, index, selected, LabelColour(index, selected));
}

void CCtrlTabEx::DrawTabContent(Canvas& dc, const Rect& rect, int index, bool selected,
                                COLORREF colour) {
  (void)selected;
  const CCtrlTabExInfo& tab = *tabs_[index];
  const Point img = GetTabImageSize(index);
  const bool has_image = img.x != 0 || img.y != 0;
  const int pos = ImagePositionOf(tab);
  const bool enabled = (tab.state & kTabStateImageEnabled) != 0;
  const bool horizontal = location_ <= kTabLocationTop;
  if (has_image) {
    if (horizontal ? rect.Width() < img.x + 4 : rect.Height() < img.y + 4) return;
  }

  // The font of this tab: bold for the selected one, underlined under the mouse.
  LOGFONT font;
  bool is_selected = index == active_;
  if (index == hot_ && underline_flyby_)
    font = (is_selected && bold_selected_) ? BoldUnderlineFont() : UnderlineFont();
  else if (is_selected && bold_selected_)
    font = BoldFont();
  else
    font = NormalFont();

  if (has_image) {
    int ix = rect.left + (rect.Width() - img.x) / 2;
    int iy = rect.top + (rect.Height() - img.y) / 2;
    if (!tab.icon_only) {
      int p = pos;
      if (location_ >= kTabLocationLeftVertical) {
        // Positions follow the reading direction: at 4 the label's left is the bottom, at 5
        // the top. The tables give the flat-row position that lands in the same place.
        static const int kAt4[5] = {0, 4, 3, 1, 2};
        static const int kAt5[5] = {0, 3, 4, 2, 1};
        p = (location_ == kTabLocationLeftVertical ? kAt4 : kAt5)[(p >= 0 && p <= 4) ? p : 0];
      }
      switch (p) {
        case 1:
          ix = rect.left + kMargin + (location_ == kTabLocationLeft ? 1 : 0);
          break;
        case 2:
          ix = rect.right - kMargin - img.x;
          break;
        case 3:
          iy = rect.top + kMargin;
          break;
        case 4:
          iy = rect.bottom - kMargin - img.y;
          break;
        default:
          break;
      }
    }
    switch (tab.image_kind) {
      case kTabImageIcon:
        dc.DrawImage(tab.icon, ix, iy, !enabled);
        break;
      case kTabImageBitmap:
        dc.DrawImage(tab.bitmap, ix, iy, !enabled);
        break;
      case kTabImageListIndex:
        if (image_list_) dc.DrawImage(image_list_->Get(tab.image_index), ix, iy, !enabled);
        break;
      case kTabImageOwnerDrawn:
        if (image_draw_)
          image_draw_(this, image_user_, tab.owner_image_id, dc, ix, iy,
                      tab.state & kTabStateImageEnabled, image_mode_);
        break;
      default:
        break;
    }
  }
  if (tab.icon_only) return;

  std::string label = Utf8Prefix(TruncateWithEllipsis(tab.label, max_label_length_), 259);
  Rect space = rect;
  TextAlign align = TextAlign::kCenter;
  int angle = 0;
  if (location_ <= kTabLocationRight) {
    if (pos == 1 || pos == 2) {
      if (has_image) {
        if (pos == 1)
          space.left += img.x + 2 * kMargin;
        else
          space.right -= img.x + 2 * kMargin;
      } else {
        space.left += 2;
        space.right -= 2;
      }
    } else if (has_image) {
      if (pos == 3)
        space.top += img.y + (horizontal ? kMargin : 2 * kMargin);
      else
        space.bottom -= img.y + (horizontal ? kMargin : 2 * kMargin);
    }
    if (!horizontal && text_align_ != TA_CENTER) {
      bool left = text_align_ == TA_LEFT;
      align = left ? TextAlign::kLeft : TextAlign::kRight;
      space = Rect{rect.left, space.top, rect.right, space.bottom};
      if (left)
        space.left = rect.left + ((has_image && pos == 1) ? img.x + 2 * kMargin : kMargin);
      else
        space.right = rect.right - ((has_image && pos == 2) ? img.x + 2 * kMargin : kMargin);
    }
  } else {
    angle = location_ == kTabLocationLeftVertical ? 90 : 270;
    if (pos == 1 || pos == 2) {
      // At 4 position 1 is at the bottom, at 5 at the top.
      bool image_at_bottom = (location_ == kTabLocationLeftVertical) == (pos == 1);
      if (has_image) {
        if (image_at_bottom)
          space.bottom -= img.y + 2 * kMargin;
        else
          space.top += img.y + 2 * kMargin;
      } else {
        space.top += 2;
        space.bottom -= 2;
      }
    }
  }
  int room = angle == 0 ? space.Width() : space.Height();
  std::string fitted = FitTextWithEllipsis(dc.metrics(), font, label, room);
  if (fitted.empty()) return;
  dc.DrawText(font, fitted, space, align, angle, colour);
}
