#include <algorithm>

#include "cabinet/ctrl_tab_ex.h"
#include "platform/string_table.h"

// The tab window's model and layout: its tabs, their records and appearance, the fonts, the
// layout of the row at its six locations, scrolling and hit testing. None of it needs a display.

namespace {

// Texts of the scroll buttons.
constexpr unsigned kIdsScrollLeft = 16034;
constexpr unsigned kIdsScrollRight = 16035;
constexpr unsigned kIdsScrollUp = 16036;
constexpr unsigned kIdsScrollDown = 16037;

// The glyph width and the extra button border that size the scroll buttons.
constexpr int kMenuImageWidth = 9;
constexpr int kButtonExtraBorder = 0;

}  // namespace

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
    tabs_height_ = std::max(img_h + 2 * kTabContentMargin, text_h + 2 * kTabContentMargin);
  else if (all_icon_only)
    tabs_height_ = img_h + 2 * kTabContentMargin;
  else
    tabs_height_ = img_h + text_h + kTabContentMargin * (img_h != 0 ? 2 : 1) + 4;
}

int CCtrlTabEx::FullExtent(int index, int one_note_height) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  Point img = GetTabImageSize(index);
  int extent;
  if (tab.icon_only) {
    extent = img.x + 2 * kTabContentMargin;
  } else {
    int label_w = GetLabelWidth(TruncateWithEllipsis(tab.label, max_label_length_));
    int pos = ImagePositionOf(tab);
    if (pos == 3 || pos == 4)
      extent = std::max(img.x, label_w) + 2 * kTabContentMargin;
    else
      extent = (img.x != 0 ? img.x + kTabContentMargin : 0) + label_w + 2 * kTabContentMargin;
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
        w = (img.x != 0 ? img.x + 4 : 0) + label_w + 2 * kTabContentMargin;
    }
    if (IsOneNote()) {
      if (location_ == kTabLocationLeft || location_ == kTabLocationRight)
        w += 2;
      else if (location_ >= kTabLocationLeftVertical)
        w += tabs_height_ + 2 * kTabContentMargin;
      else
        w += 2 * kTabContentMargin + tab_area_.Height();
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
      w = img_along + 2 * kTabContentMargin;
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
      h = image_size_.y + 2 * kTabContentMargin;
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
