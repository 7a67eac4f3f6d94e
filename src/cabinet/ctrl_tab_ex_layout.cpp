/*
 * Keeps the tab records in tabs_ and turns them, with the fonts, the common image size and the
 * appearance settings, into rectangles that painting and hit testing read. Most mutators change a
 * record or a setting and then rerun RecomputeImageSize, UpdateTabsHeight and RecalcLayout in that
 * order, since the row's thickness needs the image size and the layout needs the thickness.
 * RecalcLayout carves tab_area_, the scroll buttons and page_area_ out of the client rectangle
 * through TabRowAxes, then LayoutTabs places the visible tabs along the row or stacked at a side,
 * shrinking them when the row has no buttons to scroll with. Scrolling moves scroll_offset_ and
 * first_visible_ together, and every rectangle is recomputed from them.
 */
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
  // Out-of-range indices, -1 for "no active tab" among them, give null, and the getters below turn
  // that into an empty string, 0 or kDefaultColor.
  if (index < 0 || index >= GetTabsNum()) return nullptr;
  return tabs_[static_cast<std::size_t>(index)].get();
}

// The returned index is where the tab ended up, which differs from `position` when that was out of
// range.
int CCtrlTabEx::InsertTab(Gtk::Widget* page, const std::string& label, int position,
                          int image_index, bool detachable) {
  // A hidden window is shown again on insertion, but not while drawing is switched off through
  // SetRedraw.
  if (!visible_ && redraw_lock_ <= 0) ShowWindow(true);
  // Negative or too-large positions append, which is how AddTab's -1 works.
  if (position < 0 || position > GetTabsNum()) position = GetTabsNum();
  auto info = std::make_unique<CCtrlTabExInfo>();
  info->label = label;
  info->image_index = image_index;
  info->page.Set(page);
  // Only docking bars can be detached, and no page of this program is one.
  (void)detachable;
  info->detachable = false;
  // Ids count up from next_id_, which RemoveAllTabs resets to 1, so ids repeat after the row has
  // been emptied.
  info->id = next_id_++;
  tabs_.insert(tabs_.begin() + position, std::move(info));
  // The active index names a position, not a tab: inserting at the active position makes the
  // new tab the active one, and owners that want to keep their tab move the index themselves.
  RecomputeImageSize();
  // The common image size is recomputed first because the row's height depends on it, and the
  // layout on the height.
  UpdateTabsHeight();
  RecalcLayout();
  // The first tab is activated through SetActiveTab, so the owner is asked and told; if it
  // refuses, no tab is active.
  if (GetTabsNum() == 1) {
    SetActiveTab(0);
  } else if (manage_pages_) {
    // The new tab takes the active position without SetActiveTab, so the owner hears nothing.
    // Example: tabs A, B with B active at 1; inserting C at 1 gives A, C, B, active_ stays 1, B's
    // page is hidden and C's shown.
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
  // The item's text becomes the label and no page is attached; the detachable flag passed here is
  // ignored by InsertTab.
  int index = InsertTab(nullptr, item.text, position, -1, true);
  if (index < 0) return -1;
  // The remaining fields named by the item's mask are applied after the tab exists and has been
  // laid out once.
  SetItem(index, item);
  return index;
}

bool CCtrlTabEx::RemoveTab(int index, bool recalc) {
  if (index < 0 || index >= GetTabsNum()) return false;
  // Removing the only tab empties the row through RemoveAllTabs, which also resets the ids and
  // scrolling and clears active_ without telling the owner.
  if (GetTabsNum() == 1) {
    RemoveAllTabs();
    return true;
  }
  tabs_.erase(tabs_.begin() + index);
  // The hot index follows the tabs that moved down one place, so hover tracking stays on the same
  // tab.
  if (hot_ == index) hot_ = -1;
  if (hot_ > index) --hot_;
  if (pressed_ == index) pressed_ = -1;
  int candidate = -1;
  // A new active tab is chosen only when the active one was removed or sat after it. Example: five
  // visible tabs, active 4, remove 4: four tabs remain, all below index 4, so the scan stops at 3
  // and tab 3 becomes active.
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
    // Clearing active_ first makes SetActiveTab(candidate) go through even when the candidate has
    // the old active index, and the owner sees -1 as the previous tab.
    active_ = -1;
  }
  RecomputeImageSize();
  // With recalc false nothing is activated and active_ stays -1, so the caller must lay out and
  // choose the active tab itself.
  if (recalc) {
    RecalcLayout();
    if (candidate != -1) SetActiveTab(candidate);
  }
  return true;
}

// The owner is not told that the active tab went; active_ is simply cleared.
void CCtrlTabEx::RemoveAllTabs() {
  tabs_.clear();
  active_ = -1;
  hot_ = -1;
  pressed_ = -1;
  next_id_ = 1;
  first_visible_ = 0;
  scroll_offset_ = 0;
  RecomputeImageSize();
  RecalcLayout();
}

// Negative indices all mean "no active tab"; an index past the last tab fails without asking the
// owner.
bool CCtrlTabEx::SetActiveTab(int index) {
  if (index < 0) index = -1;
  if (index >= GetTabsNum()) return false;
  // Re-selecting the active tab succeeds without asking or telling the owner.
  if (index == active_) return true;
  // A refusal leaves every field untouched and returns false.
  if (owner_ && !owner_->OnTabChanging(*this, index)) return false;
  int previous = active_;
  // Clearing the selection repaints only the old tab and a 3-pixel ring around it, clipped to the
  // tab area grown by one pixel, and leaves the pages as they are.
  if (index == -1) {
    active_ = -1;
    if (const CCtrlTabExInfo* old = GetTabInfo(previous)) {
      Rect around = old->rect;
      around.Inflate(3, 3);
      Rect limit = tab_area_;
      limit.Inflate(1, 1);
      Invalidate(Intersect(around, limit));
    }
  } else {
    active_ = index;
    // Only with managed pages is the old tab's page hidden and the new one shown.
    if (manage_pages_) {
      if (const CCtrlTabExInfo* old = GetTabInfo(previous); old && old->page.get())
        old->page.get()->hide();
      if (Gtk::Widget* page = tabs_[index]->page.get()) page->show();
    }
    // EnsureVisible scrolls a row with buttons so the new tab comes into view before the whole
    // window is repainted.
    EnsureVisible(index);
    InvalidateAll();
  }
  // The owner is told after active_ and the pages have changed, with the index it had before.
  if (owner_) owner_->OnTabChanged(*this, active_, previous);
  return true;
}

// The caller chooses the fields through item.uMask; fields it does not name are left as they were
// in `item`.
bool CCtrlTabEx::GetItem(int index, CtrlTabExItem& item) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  if (!tab) return false;
  const unsigned mask = item.uMask;
  if (mask & CTIF_TEXT) item.text = tab->label;
  if (mask & CTIF_TOOLTIP) item.tooltip = tab->tooltip;
  if (mask & CTIF_IMAGE) {
    item.nImagePosition = tab->image_position;
    item.nImageKind = tab->image_kind;
    // The pixbuf is cleared first so that kinds without a picture do not hand back one left over
    // in `item`.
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
  // Only the state bits the caller names in uStateMask are returned.
  if (mask & CTIF_STATE) item.uState = tab->state & item.uStateMask;
  if (mask & CTIF_PARAM) item.lParam = tab->data;
  if (mask & CTIF_CLRTAB) item.clrTab = tab->bk_colour;
  if (mask & CTIF_CLRTEXT) item.clrText = tab->text_colour;
  if (mask & CTIF_CLRSELTAB) item.clrSelectedTab = tab->selected_bk_colour;
  if (mask & CTIF_CLRSELTEXT) item.clrSelectedText = tab->selected_text_colour;
  if (mask & CTIF_CLRFLYBY) item.clrFlyby = tab->flyby_colour;
  return true;
}

// Only the fields named by item.uMask are written; unnamed ones keep their values.
bool CCtrlTabEx::SetItem(int index, const CtrlTabExItem& item) {
  if (index < 0 || index >= GetTabsNum()) return false;
  CCtrlTabExInfo& tab = *tabs_[index];
  const unsigned mask = item.uMask;
  if (mask & CTIF_TEXT) tab.label = item.text;
  if (mask & CTIF_TOOLTIP) tab.tooltip = item.tooltip;
  if (mask & CTIF_IMAGE) {
    // Positions and kinds outside their ranges fall back to 0 ("the control's", "none"); a
    // negative value from a damaged record is treated the same way.
    tab.image_position =
        (item.nImagePosition < 0 || item.nImagePosition > 4) ? 0 : item.nImagePosition;
    tab.image_kind = (item.nImageKind < 0 || item.nImageKind > 4) ? 0 : item.nImageKind;
    // Only the field of the chosen kind is written; the fields of the other kinds keep their old
    // contents.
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
    // Only the common image size is updated here; SetTabImage goes on to redo the height and the
    // layout.
    RecomputeImageSize();
  }
  // The state is replaced, not merged: bits outside uStateMask become 0. Example: uState 3 with
  // uStateMask 1 stores 1 whatever was set before.
  if (mask & CTIF_STATE) tab.state = item.uState & item.uStateMask;
  if (mask & CTIF_PARAM) tab.data = item.lParam;
  if (mask & CTIF_CLRTAB) tab.bk_colour = item.clrTab;
  if (mask & CTIF_CLRTEXT) tab.text_colour = item.clrText;
  if (mask & CTIF_CLRSELTAB) tab.selected_bk_colour = item.clrSelectedTab;
  if (mask & CTIF_CLRSELTEXT) tab.selected_text_colour = item.clrSelectedText;
  if (mask & CTIF_CLRFLYBY) tab.flyby_colour = item.clrFlyby;
  return true;
}

// Wraps SetItem with an item that names only the image, then redoes the height and layout that
// SetItem leaves alone.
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
  // Empty labels are refused.
  if (index < 0 || index >= GetTabsNum() || label.empty()) return false;
  tabs_[index]->label = label;
  // The scroll restarts from the first tab and EnsureVisible then moves forward only as far as the
  // active tab needs, since the changed width shifts every later tab.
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

// Only the text is stored; whether a tooltip shows depends on tooltip_rect, which the layout sets.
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

// `which` must be exactly one of the five colour flags; any other value, flag combinations
// included, finds no pair and gives kDefaultColor.
COLORREF CCtrlTabEx::GetTabColor(int index, unsigned which, bool use_default) const {
  // Each colour of a tab, and the control's colour that stands in for its default.
  struct ColourPair {
    unsigned which;
    COLORREF CCtrlTabExInfo::*own;
    COLORREF CtrlTabExSettings::*control;
  };
  static constexpr ColourPair kPairs[] = {
      {CTIF_CLRTAB, &CCtrlTabExInfo::bk_colour, &CtrlTabExSettings::clrTab},
      {CTIF_CLRTEXT, &CCtrlTabExInfo::text_colour, &CtrlTabExSettings::clrText},
      {CTIF_CLRSELTAB, &CCtrlTabExInfo::selected_bk_colour, &CtrlTabExSettings::clrSelectedTab},
      {CTIF_CLRSELTEXT, &CCtrlTabExInfo::selected_text_colour, &CtrlTabExSettings::clrSelectedText},
      {CTIF_CLRFLYBY, &CCtrlTabExInfo::flyby_colour, &CtrlTabExSettings::clrFlyby},
  };
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  if (!tab) return kDefaultColor;
  for (const ColourPair& pair : kPairs) {
    if (pair.which != which) continue;
    COLORREF own = tab->*pair.own;
    // With use_default, a tab colour left at kDefaultColor is replaced by the control's colour of
    // the same role. Example: text_colour at kDefaultColor asks for look_.clrText.
    if (own == kDefaultColor && use_default) return look_.*pair.control;
    return own;
  }
  return kDefaultColor;
}

// A new list can change the image size and so the row's height, hence the full chain before
// repainting.
void CCtrlTabEx::SetImageList(std::shared_ptr<TabImageList> list) {
  image_list_ = std::move(list);
  RecomputeImageSize();
  UpdateTabsHeight();
  RecalcLayout();
  InvalidateAll();
}

// Owner-drawn images are measured through the painter, so setting or clearing it changes the
// common image size.
void CCtrlTabEx::SetImageCallbacks(TabImagePainter* painter) {
  image_painter_ = painter;
  RecomputeImageSize();
  UpdateTabsHeight();
  RecalcLayout();
}

void CCtrlTabEx::SetBackgroundCallback(TabRowBackgroundPainter* painter) {
  background_painter_ = painter;
  InvalidateAll();
}

// Managed pages widen the border from 1 to 2 pixels, add 3 to the row thickness and give the
// layout a page area.
void CCtrlTabEx::SetManagePageWindows(bool on) {
  if (on == manage_pages_) return;
  manage_pages_ = on;
  RecalcLayout();
  InvalidateAll();
}

// ---------------------------------------------------------------------------------------------
// Appearance

bool CCtrlTabEx::GetTabSettings(CtrlTabExSettings* settings) const {
  if (!settings) return false;
  settings->nStyle = style_;
  settings->nLocation = location_;
  settings->nMargin = margin_;
  settings->clrBackground = look_.clrBackground;
  settings->clrGradient = look_.clrGradient;
  settings->clrTab = look_.clrTab;
  settings->clrSelectedTab = look_.clrSelectedTab;
  settings->clrText = look_.clrText;
  settings->clrSelectedText = look_.clrSelectedText;
  settings->clrFlyby = look_.clrFlyby;
  settings->bBoldSelected = bold_selected_;
  settings->bUnderlineFlyby = underline_flyby_;
  settings->bGradientBackground = look_.bGradientBackground;
  settings->bGradientTabs = look_.bGradientTabs;
  settings->lfFont = lf_font_;
  settings->nImageMode = image_mode_;
  settings->nImagePosition = image_position_;
  settings->nTextAlign = text_align_;
  settings->nMaxLabelLength = max_label_length_;
  return true;
}

// Every field is copied in; the location and the style are applied last because each of them lays
// the row out again with the values stored before.
bool CCtrlTabEx::SetTabSettings(const CtrlTabExSettings* settings) {
  if (!settings) return false;
  margin_ = settings->nMargin;
  look_.clrBackground = settings->clrBackground;
  look_.clrGradient = settings->clrGradient;
  look_.clrTab = settings->clrTab;
  look_.clrSelectedTab = settings->clrSelectedTab;
  look_.clrText = settings->clrText;
  look_.clrSelectedText = settings->clrSelectedText;
  look_.clrFlyby = settings->clrFlyby;
  bold_selected_ = settings->bBoldSelected != 0;
  underline_flyby_ = settings->bUnderlineFlyby != 0;
  // The description is only stored: it takes effect at creation or through SetTabFont.
  lf_font_ = settings->lfFont;
  image_mode_ = settings->nImageMode;
  image_position_ = settings->nImagePosition;
  look_.bGradientBackground = settings->bGradientBackground;
  look_.bGradientTabs = settings->bGradientTabs;
  text_align_ = settings->nTextAlign;
  max_label_length_ = settings->nMaxLabelLength;
  SetLocation(settings->nLocation);
  SetTabStyle(settings->nStyle);
  return true;
}

// Any value is accepted as the style and true is always returned; the scroll is reset because tab
// lengths change with the style.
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

// Rows that run down get the up and down texts, the others the left and right ones; SetLocation
// calls this again because a new location can change the direction.
void CCtrlTabEx::ApplyButtonGlyphs() {
  if (!Axes().RunsDown()) {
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

// The offset and the first visible tab are reset together because first_visible_ names the tab
// that the offset brings to the row's start.
void CCtrlTabEx::ResetScroll() {
  scroll_offset_ = 0;
  first_visible_ = 0;
}

// The location is stored unchecked; TabRowAxes reads any value outside the known range as the
// bottom.
void CCtrlTabEx::SetLocation(int location) {
  location_ = location;
  if (has_buttons_) ApplyButtonGlyphs();
  ResetScroll();
  // Vertical text needs a scalable font; every font here is one, so no substitution happens.
  RecalcLayout();
  if (active_ >= 0) EnsureVisible(active_);
  InvalidateAll();
}

// Before Create only the description changes; Create builds the fonts and lays out with it later.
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

// Each derived font is made from lf_font_ only when the matching flag is on; the rest stay empty
// and their getters fall back to VisualManager's fonts.
void CCtrlTabEx::BuildFonts() {
  font_normal_.reset();
  font_bold_.reset();
  font_underline_.reset();
  font_bold_underline_.reset();
  // Without a face name no font of the row's own is made, so all four getters use VisualManager's
  // fonts.
  if (lf_font_.lfFaceName[0] == '\0') return;
  font_normal_ = lf_font_;
  // The normal font is never underlined, whatever the description says; underlining is the hover
  // font's job.
  font_normal_->lfUnderline = 0;
  if (bold_selected_) {
    LOGFONT bold = *font_normal_;
    // 700 is the standard bold weight of a LOGFONT.
    bold.lfWeight = 700;
    font_bold_ = bold;
  }
  if (underline_flyby_) {
    LOGFONT underlined = *font_normal_;
    underlined.lfUnderline = 1;
    font_underline_ = underlined;
    // The bold and underlined font exists only when both switches are on.
    if (bold_selected_) {
      underlined.lfWeight = 700;
      font_bold_underline_ = underlined;
    }
  }
}

void CCtrlTabEx::GetTabFont(LOGFONT& font) const {
  // Without a font of its own the row reports VisualManager's regular font.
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
  // Without its own font this is BoldFont with underlining added, so it follows that getter's own
  // fallback.
  if (font_bold_underline_) return *font_bold_underline_;
  LOGFONT font = BoldFont();
  font.lfUnderline = 1;
  return font;
}

// Switching off keeps font_bold_; GetTextHeight and GetLabelWidth look at bold_selected_ before
// choosing BoldFont.
void CCtrlTabEx::SetBoldSelected(bool on) {
  if (on == bold_selected_) return;
  bold_selected_ = on;
  if (on && font_normal_) {
    LOGFONT bold = *font_normal_;
    bold.lfWeight = 700;
    font_bold_ = bold;
  }
  InvalidateAll();
}

// The bold and underlined font is refreshed only when it already exists, that is when bold
// selection was on while BuildFonts ran.
void CCtrlTabEx::SetUnderlineFlyby(bool on) {
  if (on == underline_flyby_) return;
  underline_flyby_ = on;
  if (on && font_normal_) {
    LOGFONT underlined = *font_normal_;
    underlined.lfUnderline = 1;
    font_underline_ = underlined;
    if (font_bold_underline_) {
      underlined.lfWeight = 700;
      font_bold_underline_ = underlined;
    }
  }
}

// The margin is the gap between the window's edge and the tabs, and it also adds to the row's
// thickness.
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
  // An unchanged colour returns early and causes no repaint.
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

// The second colour is always stored, but the window is repainted only when the gradient switch
// flips.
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

// The limit counts UTF-8 characters, and any negative limit keeps the label. Example: "Documents"
// (9) with limit 6 gives "Doc..."; limits of 3 or less give "..." alone.
std::string CCtrlTabEx::TruncateWithEllipsis(const std::string& label, int limit) {
  if (limit == -1 || limit < -1) return label;
  if (Utf8Length(label) <= static_cast<std::size_t>(limit)) return label;
  return Utf8Prefix(label, static_cast<std::size_t>(std::max(0, limit - 3))) + "...";
}

// ---------------------------------------------------------------------------------------------
// The geometry of a row

TabRowAxes::TabRowAxes(int location)
    : location_(location >= kTabLocationBottom && location <= kTabLocationRightVertical
                    ? location
                    : kTabLocationBottom),
      runs_down_(location_ >= kTabLocationLeft),
      page_lies_after_(location_ == kTabLocationTop || location_ == kTabLocationLeft ||
                       location_ == kTabLocationLeftVertical) {}

// The const overload works on a copy so it can reuse the overload that returns a reference.
int TabRowAxes::OuterEdge(const Rect& rect) const {
  Rect copy = rect;
  return OuterEdge(copy);
}

// The outer edge is the one at the window's edge, away from the page. Example: a bottom row
// neither runs down nor has the page after it, so its outer edge is rect.bottom.
int& TabRowAxes::OuterEdge(Rect& rect) const {
  if (runs_down_) return page_lies_after_ ? rect.left : rect.right;
  return page_lies_after_ ? rect.top : rect.bottom;
}

int TabRowAxes::InnerEdge(const Rect& rect) const {
  Rect copy = rect;
  return InnerEdge(copy);
}

// The inner edge faces the page: the top of a bottom row, the bottom of a top row.
int& TabRowAxes::InnerEdge(Rect& rect) const {
  if (runs_down_) return page_lies_after_ ? rect.right : rect.left;
  return page_lies_after_ ? rect.bottom : rect.top;
}

// "Along" is x for rows that run across and y for rows that run down; "across" is the other axis.
Rect TabRowAxes::FromAxes(int along_start, int along_end, int across_start, int across_end) const {
  return runs_down_ ? Rect{across_start, along_start, across_end, along_end}
                    : Rect{along_start, across_start, along_end, across_end};
}

Point TabRowAxes::ShapePoint(const Rect& frame, int along, int depth) const {
  // Rectangles end one pixel past their last pixel, so the mirrored outer pixel is one in.
  int across = page_lies_after_ ? OuterEdge(frame) + depth : OuterEdge(frame) - 1 - depth;
  along += AlongStart(frame);
  return runs_down_ ? Point{across, along} : Point{along, across};
}

Rect TabRowAxes::ShapeRect(const Rect& frame, int along_start, int along_end, int depth_start,
                           int depth_end) const {
  // Depth is measured from the outer edge into the row. Example: a bottom frame ending at 20 with
  // depths 0 to 3 gives across 17 to 20.
  int outer = OuterEdge(frame);
  int across_start = page_lies_after_ ? outer + depth_start : outer - depth_end;
  int across_end = page_lies_after_ ? outer + depth_end : outer - depth_start;
  return FromAxes(AlongStart(frame) + along_start, AlongStart(frame) + along_end, across_start,
                  across_end);
}

// ---------------------------------------------------------------------------------------------
// Layout

int CCtrlTabEx::ImagePositionOf(const CCtrlTabExInfo& tab) const {
  // 0 means the tab has no position of its own and takes the control's.
  return tab.image_position != 0 ? tab.image_position : image_position_;
}

int CCtrlTabEx::GetBorder() const {
  // A row with no height draws no frame; otherwise the frame is 2 pixels with managed pages and 1
  // without.
  if (tabs_height_ <= 0) return 0;
  return manage_pages_ ? 2 : 1;
}

// The common size is the largest width and the largest height over all tabs, taken separately.
// Example: a 16x16 icon and a 24x12 bitmap give 24x16. Owner-drawn tabs are measured with id 0,
// the size every such image gets room for.
void CCtrlTabEx::RecomputeImageSize() {
  Point size;
  for (const auto& tab : tabs_) {
    int width = 0, height = 0;
    switch (tab->image_kind) {
      case kTabImageIcon:
        if (tab->icon) width = tab->icon->get_width(), height = tab->icon->get_height();
        break;
      case kTabImageBitmap:
        if (tab->bitmap) width = tab->bitmap->get_width(), height = tab->bitmap->get_height();
        break;
      case kTabImageListIndex:
        if (image_list_) width = image_list_->width(), height = image_list_->height();
        break;
      case kTabImageOwnerDrawn:
        if (image_painter_) image_painter_->GetPageTabImageSize(*this, 0, false, &width, &height);
        break;
      default:
        break;
    }
    // A measure callback or a picture cannot make a row absurdly large.
    size.x = std::max(size.x, std::clamp(width, 0, 256));
    size.y = std::max(size.y, std::clamp(height, 0, 256));
  }
  image_size_ = size;
}

// A tab with something to draw gets the common size, not its own, so images line up; a tab with
// nothing gets 0x0.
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
      // An image-list index of -1 means the tab has no image.
      drawable = tab->image_index != -1 && image_list_;
      break;
    case kTabImageOwnerDrawn:
      drawable = image_painter_ != nullptr;
      break;
    default:
      break;
  }
  return drawable ? image_size_ : Point{};
}

int CCtrlTabEx::GetTextHeight() const {
  // Label widths and heights use the bold font whenever bold selection is on, so every tab is
  // measured in the same font whichever is selected; 2 pixels are added to the height.
  return metrics().TextHeight(bold_selected_ ? BoldFont() : NormalFont()) + 2;
}

int CCtrlTabEx::GetLabelWidth(const std::string& label) const {
  return metrics().TextWidth(bold_selected_ ? BoldFont() : NormalFont(), label);
}

// The row height fits the image and the text side by side, or stacked when any tab puts its image
// above or below (positions 3 and 4). Example with content margin M: a 16-pixel image over
// 16-pixel text gives 16 + 16 + 2M + 4; all icon-only tabs give 16 + 2M.
void CCtrlTabEx::UpdateTabsHeight() {
  const int text_height = GetTextHeight();
  const int image_height = image_size_.y;
  bool image_above_or_below = false;
  // An empty row never counts as all icon-only.
  bool all_icon_only = !tabs_.empty();
  for (const auto& tab : tabs_) {
    int position = ImagePositionOf(*tab);
    if (position == 3 || position == 4) image_above_or_below = true;
    if (!tab->icon_only) all_icon_only = false;
  }
  if (!image_above_or_below)
    tabs_height_ =
        std::max(image_height + 2 * kTabContentMargin, text_height + 2 * kTabContentMargin);
  else if (all_icon_only)
    tabs_height_ = image_height + 2 * kTabContentMargin;
  else
    tabs_height_ = image_height + text_height + kTabContentMargin * (image_height != 0 ? 2 : 1) + 4;
}

// Icon-only tabs take the image width plus the padding; stacked tabs the wider of image and label
// plus the padding; others image, a margin gap, label and a margin at each end.
int CCtrlTabEx::ContentWidth(int index, int stacked_padding) const {
  const CCtrlTabExInfo& tab = *tabs_[index];
  const Point image = GetTabImageSize(index);
  if (tab.icon_only) return image.x + stacked_padding;
  // The width is that of the label as it will be shown, cut to max_label_length_.
  int label_width = GetLabelWidth(TruncateWithEllipsis(tab.label, max_label_length_));
  int position = ImagePositionOf(tab);
  if (position == 3 || position == 4) return std::max(image.x, label_width) + stacked_padding;
  return (image.x != 0 ? image.x + kTabContentMargin : 0) + label_width + 2 * kTabContentMargin;
}

// One Note tabs add room for the slanted head, which is as long as the row is thick, plus 8
// pixels.
int CCtrlTabEx::FullExtent(int index, int one_note_thickness) const {
  int extent = ContentWidth(index, 2 * kTabContentMargin);
  if (IsOneNote()) extent += one_note_thickness + 8;
  return extent;
}

// Horizontal One Note rows use tab_area_ from the last layout, so the result depends on
// RecalcLayout having run.
int CCtrlTabEx::GetMaxTabWidth() const {
  const TabRowAxes axes = Axes();
  int widest = 0;
  for (int index = 0; index < GetTabsNum(); ++index) {
    int width = ContentWidth(index, 4);
    if (IsOneNote()) {
      if (axes.IsSideRow())
        width += 2;
      else if (axes.RunsDown())
        width += tabs_height_ + 2 * kTabContentMargin;
      else
        width += 2 * kTabContentMargin + tab_area_.Height();
    }
    widest = std::max(widest, width);
  }
  return widest;
}

// Example: tabs_height_ 24, margin 2 and managed pages give 24 + 2 + 2 + 3 = 31; without managed
// pages, 24 + 2 + 1 = 27. Side rows use the widest tab in place of the height.
int CCtrlTabEx::GetRowThickness() const {
  int tabs_thickness = Axes().IsSideRow() ? GetMaxTabWidth() : tabs_height_;
  return tabs_thickness + margin_ + GetBorder() + (manage_pages_ ? 3 : 0);
}

void CCtrlTabEx::RecalcLayout() {
  // Nothing is laid out before Create; Create runs this once the size is known.
  if (!created_) return;
  const TabRowAxes axes = Axes();
  const int tab_height = tabs_height_;
  const int border = GetBorder();
  const bool side_row = axes.IsSideRow();
  const Rect client = GetClientRect();

  // The row lies along the window's edge at its location, inside the border at both ends.
  tab_area_ = client;
  axes.AlongStart(tab_area_) += border;
  axes.AlongEnd(tab_area_) -= border;
  int button_size = 0, buttons_length = 0;
  if (has_buttons_) {
    // The button size follows the row height with a fixed cap. Example: tabs_height_ 24 gives
    // min(20, 15) = 15 and 30 pixels for both buttons; a height of 4 or less gives 0 and both
    // buttons are emptied below.
    button_size = std::max(0, std::min(tab_height - 4, kMenuImageWidth + kButtonExtraBorder + 6));
    buttons_length = 2 * button_size;
  }
  const int tabs_thickness = side_row ? GetMaxTabWidth() : tab_height;
  // The row's inner edge lies margin_ plus the tabs' thickness from the window's edge, towards the
  // page.
  axes.InnerEdge(tab_area_) =
      axes.OuterEdge(tab_area_) + axes.TowardsPage(margin_ + tabs_thickness);
  int& start = axes.AlongStart(tab_area_);
  int& end = axes.AlongEnd(tab_area_);
  // Tabs start 2 pixels in, except One Note tabs in a row along the top or bottom or the vertical
  // locations.
  if (!IsOneNote() || side_row) start += 2;

  if (has_buttons_) {
    // The back button stands before the tabs and the forward button after them, both centred
    // on the tabs across the row.
    end -= buttons_length;
    // Example with buttons of 15 and the area from 2 to 200: the end goes to 170, then start to 17
    // and end to 185, so the back button spans 0 to 15 and the forward button 185 to 200.
    start += button_size;
    end += button_size;
    int back_start = start - button_size - ((IsOneNote() && !side_row) ? 0 : 2);
    // Across the row the buttons are centred on the middle of the tabs' thickness.
    int across = axes.InnerEdge(tab_area_) - axes.TowardsPage(tabs_thickness / 2) - button_size / 2;
    if (button_size == 0) {
      back_.rect.SetEmpty();
      forward_.rect.SetEmpty();
    } else {
      back_.rect =
          axes.FromAxes(back_start, back_start + button_size, across, across + button_size);
      forward_.rect = axes.FromAxes(end, end + button_size, across, across + button_size);
    }
  }
  // The tab area stops short of the far border on both sides of the frame.
  end -= 2 * border;

  if (manage_pages_) {
    // The page begins past the frame line that runs along the row.
    page_area_ = client;
    // The page is inset by the border plus a pixel on every side, then its edge at the row is
    // moved to 2 borders past the row's inner edge.
    if (border > 0) page_area_.Inflate(-(border + 1), -(border + 1));
    axes.OuterEdge(page_area_) = axes.InnerEdge(tab_area_) + axes.TowardsPage(2 * border);
    // A page area that comes out empty is stored as an all-zero rectangle.
    if (page_area_.IsEmpty()) page_area_ = Rect{};
  } else {
    page_area_ = Rect{};
  }

  // Tabs are placed first, then a negative offset is corrected, then the buttons are enabled from
  // the final rectangles; the window is repainted only while drawing is on.
  LayoutTabs();
  ClampOffset();
  UpdateScrollButtons();
  if (redraw_lock_ < 1) InvalidateAll();
}

// Only a negative offset is corrected, with a fresh layout and a repaint of the tab area.
void CCtrlTabEx::ClampOffset() {
  if (scroll_offset_ < 0) {
    scroll_offset_ = 0;
    LayoutTabs();
    Invalidate(tab_area_);
  }
}

// Indices of the visible tabs in tab order; hidden tabs get no rectangle.
std::vector<int> CCtrlTabEx::VisibleTabs() const {
  std::vector<int> visible;
  for (int index = 0; index < GetTabsNum(); ++index)
    if (tabs_[index]->visible) visible.push_back(index);
  return visible;
}

void CCtrlTabEx::LayoutTabs() {
  // Every rectangle is emptied first, so hidden tabs keep empty rectangles and hit testing never
  // finds them.
  for (auto& tab : tabs_) {
    tab->rect.SetEmpty();
    tab->tooltip_rect.SetEmpty();
  }
  total_extent_ = 0;
  if (Axes().IsSideRow())
    LayoutSideRowTabs();
  else
    LayoutTabsAlongRow();
}

void CCtrlTabEx::LayoutTabsAlongRow() {
  const TabRowAxes axes = Axes();
  const std::vector<int> visible = VisibleTabs();
  if (visible.empty() || tabs_height_ == 0) return;
  const int area_start = axes.AlongStart(tab_area_);
  const int area_end = axes.AlongEnd(tab_area_);
  // A One Note head is as long as the row is thick, less the margin, and neighbours overlap by
  // that less 5. Example: across length 26 with margin 2 gives 24 and an overlap of 19.
  const int one_note_thickness = IsOneNote() ? axes.AcrossLength(tab_area_) - margin_ : 0;
  const int overlap = IsOneNote() ? one_note_thickness - 5 : 0;
  // Across the row the tabs keep the margin from the window's edge, and two pixels more
  // unless they are One Note tabs.
  Rect band = tab_area_;
  axes.OuterEdge(band) += axes.TowardsPage(margin_ + (IsOneNote() ? 0 : 2));
  const int across_start = axes.AcrossStart(band), across_end = axes.AcrossEnd(band);
  // Positions start before the area's start by the scroll offset, so scrolled-off tabs get
  // rectangles before it.
  int position = area_start - scroll_offset_;
  int total = 0;
  bool first = true;
  for (int index : visible) {
    CCtrlTabExInfo& tab = *tabs_[index];
    int extent = FullExtent(index, one_note_thickness);
    tab.full_extent = extent;
    tab.rect = axes.FromAxes(position, position + extent, across_start, across_end);
    tab.tooltip_rect = tab.rect;
    // A One Note tab's tooltip starts past its slanted head.
    if (IsOneNote()) axes.AlongStart(tab.tooltip_rect) += axes.AcrossLength(tab.rect);
    // Page tabs abut; other styles leave a pixel between tabs, and One Note tabs step back by the
    // overlap.
    position += extent - overlap + (style_ == kTabStylePageTab ? 0 : 1);
    // Example: two One Note tabs of 80 with an overlap of 19 total 81 + 62 = 143.
    total += extent + 1 - (first ? 0 : overlap);
    first = false;
  }
  total_extent_ = total;
  // Rows with buttons scroll instead of shrinking, and rows that fit keep their lengths; both get
  // half a tab height of room after the last tab.
  if (has_buttons_ || position < area_end) {
    total_extent_ += tabs_height_ / 2;
    return;
  }
  // Shrunk tabs at the top and at the left vertical location stand two pixels nearer the page.
  const int shift = axes.PageLiesAfter() ? 2 : 0;
  ShrinkTabsToFit(visible, across_start + shift, across_end + shift, image_size_.x);
}

void CCtrlTabEx::LayoutSideRowTabs() {
  const std::vector<int> visible = VisibleTabs();
  const int tab_height = tabs_height_;
  if (visible.empty() || tab_height == 0) return;
  const Rect& area = tab_area_;
  // Each tab spans the widest tab's width from the window's edge: at the left from two pixels
  // past the margin, at the right up to three pixels short of it.
  const int width = GetMaxTabWidth();
  int left, right;
  // Example with margin 2 and a widest tab of 60 from area.left 0: a left row spans 4 to 62, a
  // right row 0 to 57.
  if (location_ == kTabLocationLeft) {
    left = area.left + margin_ + 2;
    right = area.left + margin_ + width;
  } else {
    left = area.left;
    right = area.left + width - 3;
  }
  // Stacked tabs follow without a gap, while total counts one pixel more per tab.
  int top = area.top - scroll_offset_;
  int total = 0;
  for (int index : visible) {
    CCtrlTabExInfo& tab = *tabs_[index];
    tab.full_extent = tab_height;
    tab.rect = Rect{left, top, right, top + tab_height};
    tab.tooltip_rect = tab.rect;
    // A One Note tab's tooltip covers what the tab takes when it is selected.
    if (IsOneNote()) GrowSelectedTab(tab.tooltip_rect);
    top += tab_height;
    total += tab_height + 1;
  }
  total_extent_ = total;
  // The shrinking runs along y here, so the image's height is the length that must still fit.
  if (has_buttons_ || top < area.bottom) return;
  ShrinkTabsToFit(visible, left, right, image_size_.y);
}

void CCtrlTabEx::ShrinkTabsToFit(const std::vector<int>& visible, int across_start, int across_end,
                                 int image_length) {
  // The tabs do not fit and the row cannot scroll: they shrink to share the room. Tabs shorter
  // than an even share keep their length and leave the rest to the others; when even an image
  // does not fit, every tab takes an equal part.
  const TabRowAxes axes = Axes();
  const int area_start = axes.AlongStart(tab_area_);
  const int area_length = axes.AlongLength(tab_area_);
  const int count = static_cast<int>(visible.size());
  // Example: 300 pixels for tabs of 50, 200 and 180 gives a share of 100; the 50 tab leaves 50
  // spare, so the two longer tabs get 125 each, and the lengths are 50, 125 and 125.
  int share = area_length / count;
  int spare = 0;
  int longer_tabs = count;
  for (int index : visible) {
    if (tabs_[index]->full_extent < share) {
      spare += share - tabs_[index]->full_extent;
      --longer_tabs;
    }
  }
  // When every tab is shorter than an even share, the rectangles from the caller's layout stay as
  // they are.
  if (longer_tabs == 0) return;
  share += spare / longer_tabs;
  const int border = GetBorder();
  int position = area_start;
  for (int index : visible) {
    CCtrlTabExInfo& tab = *tabs_[index];
    int length;
    // If a share cannot hold an image and 4 pixels, every tab takes an equal part of the area with
    // both borders added.
    if (share < image_length + 4)
      length = (area_length + 2 * border) / count;
    else if (tab.label.empty() || tab.icon_only)
      length = image_length + 2 * kTabContentMargin;
    else
      length = std::min(share, tab.full_extent);
    tab.rect = axes.FromAxes(position, position + length, across_start, across_end);
    // A tooltip area is set only for a tab cut short or one that asks for it always; the others
    // get an empty one, so QueryTooltip shows nothing for them.
    tab.tooltip_rect = (length < tab.full_extent || tab.always_show_tooltip) ? tab.rect : Rect{};
    // The one-pixel gap between tabs is kept only when some tab left spare room.
    position += length + (spare > 0 ? 1 : 0);
  }
}

Rect CCtrlTabEx::GetTabRect(int index) const {
  const CCtrlTabExInfo* tab = GetTabInfo(index);
  return tab ? tab->rect : Rect{};
}

// A selected tab stands out of its row by two pixels on the side away from the page and one
// pixel along the row on either side.
void CCtrlTabEx::GrowSelectedTab(Rect& rect) const {
  const TabRowAxes axes = Axes();
  axes.OuterEdge(rect) -= axes.TowardsPage(2);
  axes.AlongStart(rect) -= 1;
  axes.AlongEnd(rect) += 1;
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int CCtrlTabEx::ScrollStep(int index) const {
  // Side-row tabs follow each other without overlap; others may overlap or leave a gap.
  const TabRowAxes axes = Axes();
  // Side-row tabs each take their own height; in other rows the step is the distance between two
  // tab starts, so it includes overlap or gaps. `index + 1` must exist, which every caller checks.
  if (axes.IsSideRow()) return tabs_[index]->rect.Height();
  return axes.AlongStart(tabs_[index + 1]->rect) - axes.AlongStart(tabs_[index]->rect);
}

bool CCtrlTabEx::EnsureVisible(int index) {
  if (index < 0 || index >= GetTabsNum()) return false;
  // A row without buttons never scrolls, so every tab counts as visible; true means only that the
  // index was valid.
  if (!has_buttons_ || tab_area_.IsEmpty()) return true;
  const TabRowAxes axes = Axes();
  const int count = GetTabsNum();
  const int area_start = axes.AlongStart(tab_area_);
  const int area_end = axes.AlongEnd(tab_area_);
  const Rect& rect = tabs_[index]->rect;
  bool changed = false;
  // A tab starting before the area becomes the first visible one and the offset moves back by the
  // gap. Example: area start 17 and tab start -45 change the offset by -62.
  if (axes.AlongStart(rect) < area_start) {
    first_visible_ = index;
    scroll_offset_ += axes.AlongStart(rect) - area_start;
    changed = true;
  } else {
    // The tab scrolls in one step at a time; a tab longer than the area stops as the first
    // visible one instead of being scrolled past.
    int tab_end = axes.AlongEnd(rect);
    // The loop stops at the last tab or at the tab itself, so a tab longer than the area ends up
    // first rather than past the start.
    while (tab_end > area_end && first_visible_ < count - 1 && first_visible_ != index) {
      int step = ScrollStep(first_visible_);
      scroll_offset_ += step;
      tab_end -= step;
      ++first_visible_;
      changed = true;
    }
  }
  // The layout and the buttons are redone only when the offset moved.
  if (changed) {
    LayoutTabs();
    ClampOffset();
    UpdateScrollButtons();
    InvalidateAll();
  }
  return true;
}

// Each call moves exactly one tab, using the step between the two tabs on either side of the row's
// start.
bool CCtrlTabEx::ScrollTabs(bool back) {
  const int count = GetTabsNum();
  if (count == 0) return false;
  if (back) {
    if (first_visible_ <= 0) return false;
    // Going back undoes the step that brought the previous tab past the start.
    scroll_offset_ -= ScrollStep(first_visible_ - 1);
    --first_visible_;
  } else {
    if (first_visible_ >= count - 1) return false;
    scroll_offset_ += ScrollStep(first_visible_);
    ++first_visible_;
  }
  // The offset never goes below 0, even if the steps do not add up exactly.
  if (scroll_offset_ < 0) scroll_offset_ = 0;
  LayoutTabs();
  UpdateScrollButtons();
  InvalidateAll();
  return true;
}

void CCtrlTabEx::UpdateScrollButtons() {
  if (!has_buttons_ || !created_) return;
  const TabRowAxes axes = Axes();
  const int count = GetTabsNum();
  bool back = false, forward = false;
  if (count > 0) {
    // Back is enabled once any tab is scrolled off; forward while the last tab ends past the area
    // and is not yet the first visible one.
    back = first_visible_ > 0;
    forward = axes.AlongEnd(tabs_[count - 1]->rect) > axes.AlongEnd(tab_area_) &&
              first_visible_ != count - 1;
  }
  for (auto [button, enabled] : {std::pair{&back_, back}, std::pair{&forward_, forward}}) {
    // A button is repainted only when it changes; a disabled one also loses its highlight and
    // pushed look.
    if (button->enabled != enabled) Invalidate(button->rect);
    button->enabled = enabled;
    if (!enabled) button->highlighted = button->pushed = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Hit testing

int CCtrlTabEx::HitTestTab(Point point) const {
  const TabRowAxes axes = Axes();
  const int count = GetTabsNum();
  // The lowest visible index whose rectangle holds the point, matching the order in which lower
  // tabs are painted over higher ones.
  auto first_containing = [&]() {
    for (int index = 0; index < count; ++index)
      if (tabs_[index]->visible && tabs_[index]->rect.Contains(point)) return index;
    return -1;
  };
  const CCtrlTabExInfo* active = GetTabInfo(active_);
  if (!axes.RunsDown()) {
    if (!IsOneNote()) return first_containing();
    // The active tab lies on top, except for the corner its slanted edge leaves to the tab
    // before it; then the lowest index wins, as lower tabs are painted over higher ones.
    if (active && active->visible && active->rect.Contains(point)) {
      const Rect& rect = active->rect;
      // The active tab keeps the point when it lies at least as far along from the tab's start as
      // from_page says it lies across, a diagonal from the corner of the slanted head; nearer the
      // corner the tab before wins.
      int along = axes.Along(point) - axes.AlongStart(rect);
      int from_page = axes.TowardsPage(axes.InnerEdge(rect) - axes.Across(point));
      if (along >= from_page) return active_;
    }
    return first_containing();
  }
  // Vertical and side rows first reject any point outside the tab area.
  if (!tab_area_.Contains(point)) return -1;
  if (!IsOneNote()) return first_containing();
  if (active && active->visible) {
    Rect rect = active->rect;
    // At the sides the active tab is tested with its grown rectangle, the one GrowSelectedTab
    // gives it when selected.
    if (axes.IsSideRow()) GrowSelectedTab(rect);
    if (rect.Contains(point)) {
      if (!axes.IsSideRow()) {
        // The slanted head is cut from the corner away from the page: the top-left one at the
        // left, the top-right one at the right, where the tab is drawn mirrored.
        int width = axes.AcrossLength(rect);
        int across = axes.Across(point) - axes.OuterEdge(rect);
        int along = axes.Along(point) - axes.AlongStart(rect);
        // The head is cut by a quarter circle of radius width divided by the square root of 2
        // around the outer corner. Example: width 24 and a point 5 across and 5 along gives 100 <
        // 576, so the nearest visible tab before the active one wins; with none, the active tab
        // keeps it.
        if (along < width && 2 * (across * across + along * along) < width * width && active_ > 0) {
          for (int index = active_ - 1; index >= 0; --index)
            if (tabs_[index]->visible) return index;
        }
      }
      return active_;
    }
  }
  return first_containing();
}

int CCtrlTabEx::HitTest(int x, int y, int* index) const {
  // 0 for points outside the client area; buttons are tested before tabs.
  if (!GetClientRect().Contains(x, y)) return 0;
  if (has_buttons_ && !back_.rect.IsEmpty() && back_.rect.Contains(x, y)) return 3;
  if (has_buttons_ && !forward_.rect.IsEmpty() && forward_.rect.Contains(x, y)) return 4;
  int tab = HitTestTab({x, y});
  // The point is checked again against the plain rectangle, since at the sides HitTestTab may take
  // the active tab's grown one; points only in that grown strip give 5.
  if (tab >= 0 && tabs_[tab]->rect.Contains(x, y)) {
    if (index) *index = tab;
    // 1 when the tab's state has the image-enabled bit, otherwise 2.
    return (tabs_[tab]->state & kTabStateImageEnabled) ? 1 : 2;
  }
  return 5;
}
