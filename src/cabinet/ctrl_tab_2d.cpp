/*
 * Implements a two-level tab control: a Drawer row of top-level tabs, and a Section row showing
 * the Sections of the current Drawer above or beside a page area. Every Section tab of every
 * Drawer lives in one hidden row, store_, in Drawer order. Each Drawer record holds its
 * `first_store_index`, `section_count`, remembered `current_section` and page widgets, and
 * switching Drawers copies that range of store tabs into the visible Section row. The rows report
 * clicks through OnTabChanging and OnTabChanged, and `drawer_events_` and `section_events_` are
 * cleared while the control itself moves a row's selection, so that those moves are not routed
 * back. The owner is asked and told about every change through Notify. The appearance record is
 * written, read and sanitized in one fixed field order, which GetSettings checks at compile time
 * against the control's own list of setting places.
 */
#include "cabinet/ctrl_tab_2d.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Ids passed to the rows at creation; the hidden store row is created with the Section row's id as
// well.
constexpr int kDrawerRowId = 0xF000;
constexpr int kSectionRowId = 0xF001;

// Positions 2 and 4 place like 2 (left), 3 and 5 like 3 (right).
enum Side { kBottom = 0, kTop = 1, kLeft = 2, kRight = 3 };
// Any value other than 0, 1, 2 or 4 falls to the default case and places on the right, including
// negative and out-of-range positions.
Side SideOf(int position) {
  switch (position) {
    case 0:
      return kBottom;
    case 1:
      return kTop;
    case 2:
    case 4:
      return kLeft;
    default:
      return kRight;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The appearance record

namespace {

// The record's fields in stored order, each with what the control accepts; a value outside it
// goes back to the default record's. Colours, the frame option and the image modes are taken as
// stored: every value of them can be shown.
template <typename Visit>
constexpr void ForEachStoredTabField(Visit&& visit) {
  using S = CCtrlTab2DSettings;
  constexpr StoredRange kAny = kAnyStoredValue;
  constexpr StoredRange kSwitch = kStoredSwitch;
  // Margins of the frame and of each row are held to 0 through 64. Styles are held to 4 through 7,
  // the same bounds SetDrawerStyle and SetSectionStyle accept. Positions cover the six values
  // SideOf maps.
  constexpr StoredRange kMargin{0, 64};
  constexpr StoredRange kStyle{4, 7};
  constexpr StoredRange kPosition{0, 5};
  constexpr StoredRange kImagePosition{1, 4};
  // The order of these visits is the byte order of the stored record. ForEachSettingPlace must
  // visit the same fields in the same order, and the static_assert in GetSettings enforces that.
  visit(&S::nFrameMarginH, kMargin);
  visit(&S::nFrameMarginV, kMargin);
  visit(&S::nFrameColorMode, StoredRange{0, 2});
  visit(&S::clrFrame);
  visit(&S::nFrameOption, kAny);
  visit(&S::clrDrawerRowBk);
  visit(&S::clrDrawerTabBk);
  visit(&S::clrDrawerText);
  visit(&S::clrDrawerSelTabBk);
  visit(&S::clrDrawerSelText);
  visit(&S::clrDrawerFlyby);
  visit(&S::bDrawerGradientBk, kSwitch);
  visit(&S::bDrawerGradientTabs, kSwitch);
  visit(&S::nDrawerStyle, kStyle);
  visit(&S::nDrawerPosition, kPosition);
  visit(&S::bDrawerVisible, kSwitch);
  visit(&S::nDrawerMargin, kMargin);
  visit(&S::bDrawerBold, kSwitch);
  visit(&S::bDrawerUnderline, kSwitch);
  visit(&S::lfDrawerFont);
  visit(&S::nDrawerImageMode, kAny);
  visit(&S::nDrawerImagePosition, kImagePosition);
  visit(&S::clrSectionRowBk);
  visit(&S::clrSectionTabBk);
  visit(&S::clrSectionText);
  visit(&S::clrSectionSelTabBk);
  visit(&S::clrSectionSelText);
  visit(&S::clrSectionFlyby);
  visit(&S::bSectionGradientBk, kSwitch);
  visit(&S::bSectionGradientTabs, kSwitch);
  visit(&S::nSectionStyle, kStyle);
  visit(&S::nSectionPosition, kPosition);
  visit(&S::bSectionVisible, kSwitch);
  visit(&S::nSectionMargin, kMargin);
  visit(&S::bSectionBold, kSwitch);
  visit(&S::bSectionUnderline, kSwitch);
  visit(&S::lfSectionFont);
  visit(&S::nSectionImageMode, kAny);
  visit(&S::nSectionImagePosition, kImagePosition);
}

// Sums the stored size from the same visit list: 24 integers and 13 colours at four bytes each
// (148 bytes), plus two fonts. Because it runs at compile time, adding a field here without
// changing kTab2DSettingsBytes fails the build.
constexpr std::size_t StoredRecordBytes() {
  using S = CCtrlTab2DSettings;
  std::size_t bytes = 0;
  // Overloaded dispatches on the member-pointer type. Integer fields arrive with their range,
  // while colours and fonts arrive alone.
  ForEachStoredTabField(Overloaded{
      [&](int32_t S::*, StoredRange) { bytes += 4; },
      [&](COLORREF S::*) { bytes += 4; },
      [&](LOGFONT S::*) { bytes += kLogFontBytes; },
  });
  return bytes;
}
static_assert(StoredRecordBytes() == kTab2DSettingsBytes, "the stored record is 268 bytes");

// A font whose face name is terminated valid text with a sensible size is kept; any other is
// "no font set".
void SanitizeFont(LOGFONT& font) {
  // Checks three things: a NUL within the LF_FACESIZE characters of the face name, valid UTF-8
  // text, and height and width each within -200 through 200 with weight within 0 through 1000. For
  // example, lfHeight -12 with weight 400 is kept, but lfHeight 500 fails.
  std::string face = FaceNameOf(font);
  bool terminated = std::memchr(font.lfFaceName, '\0', LF_FACESIZE) != nullptr;
  bool valid = g_utf8_validate(face.data(), static_cast<gssize>(face.size()), nullptr);
  bool sized = font.lfHeight >= -200 && font.lfHeight <= 200 && font.lfWidth >= -200 &&
               font.lfWidth <= 200 && font.lfWeight >= 0 && font.lfWeight <= 1000;
  // A failing font is replaced by a value-initialized LOGFONT as a whole; no field of it is kept.
  if (!terminated || !valid || !sized) font = LOGFONT{};
}

}  // namespace

// Writes every field in visit order: integers as signed 32-bit values, colours as unsigned 32-bit
// values, and fonts through WriteLogFont. It writes no marker byte; ArchiveTab2DSettings adds
// that.
void WriteTab2DSettingsRecord(ArchiveWriter& out, const CCtrlTab2DSettings& s) {
  using S = CCtrlTab2DSettings;
  ForEachStoredTabField(Overloaded{
      [&](int32_t S::*field, StoredRange) { out.WriteInt32(s.*field); },
      [&](COLORREF S::*field) { out.WriteUInt32(s.*field); },
      [&](LOGFONT S::*field) { out.WriteLogFont(s.*field); },
  });
}

// Reads the same fields in the same order and returns them exactly as stored. Range checks are
// left to SanitizeTab2DSettings.
CCtrlTab2DSettings ReadTab2DSettingsRecord(ArchiveReader& in) {
  // The length is checked first, so a short record consumes nothing.
  if (in.remaining() < kTab2DSettingsBytes)
    throw ArchiveShortReadError(kTab2DSettingsBytes, in.remaining());
  using S = CCtrlTab2DSettings;
  // Every field of this default-constructed record is overwritten by the loop below.
  S s;
  ForEachStoredTabField(Overloaded{
      [&](int32_t S::*field, StoredRange) { s.*field = in.ReadInt32(); },
      [&](COLORREF S::*field) { s.*field = in.ReadUInt32(); },
      [&](LOGFONT S::*field) { s.*field = in.ReadLogFont(); },
  });
  return s;
}

// The leading byte 1 marks that a record follows. UnarchiveTab2DSettings reads any nonzero byte as
// that mark.
void ArchiveTab2DSettings(ArchiveWriter& out, const CCtrlTab2DSettings& s) {
  out.WriteByte(1);
  WriteTab2DSettingsRecord(out, s);
}

// A zero marker returns false and leaves `s` untouched. Otherwise the record is read and
// sanitized, and only then copied out.
bool UnarchiveTab2DSettings(ArchiveReader& in, CCtrlTab2DSettings& s) {
  if (in.ReadByte() == 0) return false;
  // The record is read into a local, so a short archive that throws leaves the caller's settings
  // unchanged.
  CCtrlTab2DSettings read = ReadTab2DSettingsRecord(in);
  SanitizeTab2DSettings(read);
  s = read;
  return true;
}

// Each integer outside its field's range takes the value of a default-constructed record. Colours
// are never changed, and fonts go through SanitizeFont. For example, a stored nDrawerStyle of 9
// falls outside 4..7 and becomes the default style, while nDrawerStyle 6 stays.
void SanitizeTab2DSettings(CCtrlTab2DSettings& s) {
  using S = CCtrlTab2DSettings;
  const S defaults;
  ForEachStoredTabField(Overloaded{
      [&](int32_t S::*field, StoredRange range) {
        if (!range.Holds(s.*field)) s.*field = defaults.*field;
      },
      [](COLORREF S::*) {},
      [&](LOGFONT S::*field) { SanitizeFont(s.*field); },
  });
}

// The Office 2003 visual style supplies two tab colours, and `second` picks which one. Any other
// style gives its face colour for both.
COLORREF GetVisualStyleTabColor(bool second) {
  const VisualManager& vm = VisualManager::Current();
  if (vm.IsOffice2003()) return vm.Office2003TabColour(second);
  return vm.Face();
}

// Returns false and writes nothing when the style is not Office 2003. Either output pointer may be
// null, and only the non-null one is written.
bool GetVisualStyleSectionColors(COLORREF* normal, COLORREF* selected) {
  const VisualManager& vm = VisualManager::Current();
  if (!vm.IsOffice2003()) return false;
  // The 2003 style has no highlight colour of its own for a selected tab, so the selected tab
  // takes the style's face with red, green and blue each at 85 %.
  auto scaled = [](int channel) { return std::min(255, channel * 85 / 100); };
  // Example: a face channel of 200 becomes 200 * 85 / 100 = 170, and 255 becomes 216.
  const COLORREF face = vm.Face();
  if (normal) *normal = kVisualStyleSectionTabColor;
  if (selected) {
    *selected = RGB(scaled(GetRValue(face)), scaled(GetGValue(face)), scaled(GetBValue(face)));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Layout computation

Tab2DLayout ComputeTab2DLayout(int drawer_position, int section_position, int W, int H, int D,
                               int S, int K) {
  // Rects are {left, top, right, bottom}, filled in the order drawer, section, page, corner. When
  // both rows lie on the same axis they stack from the outer edge and leave no corner. When the
  // rows are perpendicular, the Drawer row is shortened by K at the Section row's end and the
  // corner fills that K by D block. Example: Drawer on top, Section on the left, W=400, H=300,
  // D=24, S=30, K=30 gives drawer {30,0,400,24}, section {0,24,30,300}, page {30,24,400,300} and
  // corner {0,0,30,24}.
  Side d = SideOf(drawer_position), s = SideOf(section_position);
  Tab2DLayout l;
  auto R = [](int a, int b, int c, int e) { return Rect{a, b, c, e}; };
  switch (d) {
    case kTop:
      switch (s) {
        case kTop:
          // Both rows on top: the Drawer row is outermost at 0..D and the Section row sits under
          // it at D..D+S. Both on the bottom (below) mirrors this, with the Drawer row on the very
          // bottom edge.
          l = {R(0, 0, W, D), R(0, D, W, D + S), R(0, D + S, W, H), {}};
          break;
        case kBottom:
          l = {R(0, 0, W, D), R(0, H - S, W, H), R(0, D, W, H - S), {}};
          break;
        case kLeft:
          // With K=0 this gives drawer {0,0,W,D} and corner {0,0,0,D}, whose width is zero.
          l = {R(K, 0, W, D), R(0, D, S, H), R(S, D, W, H), R(0, 0, K, D)};
          break;
        case kRight:
          l = {R(0, 0, W - K, D), R(W - S, D, W, H), R(0, D, W - S, H), R(W - K, 0, W, D)};
          break;
      }
      break;
    case kBottom:
      switch (s) {
        case kTop:
          l = {R(0, H - D, W, H), R(0, 0, W, S), R(0, S, W, H - D), {}};
          break;
        case kBottom:
          l = {R(0, H - D, W, H), R(0, H - D - S, W, H - D), R(0, 0, W, H - D - S), {}};
          break;
        case kLeft:
          l = {R(K, H - D, W, H), R(0, 0, S, H - D), R(S, 0, W, H - D), R(0, H - D, K, H)};
          break;
        case kRight:
          l = {R(0, H - D, W - K, H), R(W - S, 0, W, H - D), R(0, 0, W - S, H - D),
               R(W - K, H - D, W, H)};
          break;
      }
      break;
    case kLeft:
      switch (s) {
        case kTop:
          l = {R(0, K, D, H), R(D, 0, W, S), R(D, S, W, H), R(0, 0, D, K)};
          break;
        case kBottom:
          l = {R(0, 0, D, H - K), R(D, H - S, W, H), R(D, 0, W, H - S), R(0, H - K, D, H)};
          break;
        case kLeft:
          l = {R(0, 0, D, H), R(D, 0, D + S, H), R(D + S, 0, W, H), {}};
          break;
        case kRight:
          l = {R(0, 0, D, H), R(W - S, 0, W, H), R(D, 0, W - S, H), {}};
          break;
      }
      break;
    case kRight:
      switch (s) {
        case kTop:
          l = {R(W - D, K, W, H), R(0, 0, W - D, S), R(0, S, W - D, H), R(W - D, 0, W, K)};
          break;
        case kBottom:
          l = {R(W - D, 0, W, H - K), R(0, H - S, W - D, H), R(0, 0, W - D, H - S),
               R(W - D, H - K, W, H)};
          break;
        case kLeft:
          l = {R(W - D, 0, W, H), R(0, 0, S, H), R(S, 0, W - D, H), {}};
          break;
        case kRight:
          l = {R(W - D, 0, W, H), R(W - D - S, 0, W - D, H), R(0, 0, W - D - S, H), {}};
          break;
      }
      break;
  }
  // A zero-width or zero-height corner, from K=0 or from a same-axis case, is normalized to an
  // empty Rect so that Invalidate and Paint skip it.
  if (l.corner.IsEmpty()) l.corner = Rect{};
  return l;
}

// ---------------------------------------------------------------------------------------------
// Construction

CCtrlTab2DEx::CCtrlTab2DEx(bool auto_delete) : auto_delete_(auto_delete) {}

CCtrlTab2DEx::~CCtrlTab2DEx() = default;

// The same metrics go to all three rows, so the thickness the hidden store reports agrees with
// what the visible rows draw.
void CCtrlTab2DEx::SetTextMetrics(TextMetrics* metrics) {
  drawer_row_.SetTextMetrics(metrics);
  section_row_.SetTextMetrics(metrics);
  store_.SetTextMetrics(metrics);
}

// A second call returns false. Without a default GDK display the control is always headless. The
// visible rows start with empty rects and are placed by the MoveWindow at the end.
bool CCtrlTab2DEx::Create(const Rect& rect, int id, bool headless) {
  if (created_) return false;
  headless = headless || gdk_display_get_default() == nullptr;
  id_ = id;
  LOGFONT font = VisualManager::Current().RegularFont();
  // The store row is always created headless; it holds the tabs and is never shown.
  if (!drawer_row_.Create(drawer_style_, Rect{}, kDrawerRowId, drawer_position_, headless) ||
      !section_row_.Create(section_style_, Rect{}, kSectionRowId, section_position_, headless) ||
      !store_.Create(section_style_, Rect{}, kSectionRowId, section_position_, true))
    return false;
  // Each row gets its own copy of the font, since SetTabFont takes a non-const reference. Page
  // widgets are placed by this control (PlacePage), not by the rows.
  for (CCtrlTabEx* row : {&drawer_row_, &section_row_, &store_}) {
    LOGFONT f = font;
    row->SetTabFont(f);
    row->SetManagePageWindows(false);
  }
  store_.ShowWindow(false);
  drawer_row_.SetCallbacks(this);
  section_row_.SetCallbacks(this);
  // The rows report points relative to their own window. Adding the row's origin gives the client
  // coordinates that HitTest expects.
  drawer_row_.signal_context_menu().connect([this](int x, int y) {
    OnContextMenu(x + drawer_row_.WindowRect().left, y + drawer_row_.WindowRect().top);
  });
  section_row_.signal_context_menu().connect([this](int x, int y) {
    OnContextMenu(x + section_row_.WindowRect().left, y + section_row_.WindowRect().top);
  });
  // Everything below builds real widgets, so a headless control has no container_, and every
  // container_ check elsewhere skips drawing and placement.
  if (!headless) {
    Gtk::Main::init_gtkmm_internals();
    container_ = std::make_unique<PlacementContainer>();
    container_->set_name("CorvantaTab2DControl");
    container_->Place(*drawer_row_.widget(), Rect{});
    container_->Place(*section_row_.widget(), Rect{});
    container_->paint_background = [this](Canvas& dc) {
      const VisualManager& vm = VisualManager::Current();
      // The outer rect covers the client plus a border on each side. Example: client 400x300 with
      // one-pixel borders gives {0,0,402,302}, outlined along its last pixel row and column.
      Rect outer{0, 0, client_w_ + 2 * nc_border_h_, client_h_ + 2 * nc_border_v_};
      if (nc_border_h_ || nc_border_v_) {
        dc.FillRect(outer, vm.Face());
        Point o[4] = {{0, 0},
                      {outer.right - 1, 0},
                      {outer.right - 1, outer.bottom - 1},
                      {0, outer.bottom - 1}};
        dc.PolygonOutline(o, vm.Shadow());
      }
      // The translation lets Paint draw in client coordinates. Paint runs only on a Cairo canvas.
      if (auto* cairo = dynamic_cast<CairoCanvas*>(&dc)) {
        cairo->context()->translate(nc_border_h_, nc_border_v_);
        Paint(dc);
      }
    };
    // The widget's size minus both borders becomes the client size, never below zero. Example:
    // 402x302 with one-pixel borders gives 400x300.
    container_->on_resize = [this](int w, int h) {
      RecalcLayout(std::max(0, w - 2 * nc_border_h_), std::max(0, h - 2 * nc_border_v_));
    };
    container_->set_can_focus(true);
    // A click in the control focuses it when the focus flags ask for that, and the focus goes
    // on to the Drawer row unless the control keeps it. The owner greys the control while a
    // click changes the Drawer or the Section shown, which takes the focus away from it, so the
    // release of that click gives the focus back when nothing else has taken it meanwhile.
    for (CCtrlTabEx* row : {&drawer_row_, &section_row_}) {
      static_cast<TabRowWidget*>(row->widget())
          ->signal_button_prefilter()
          .connect([this, row](GdkEventButton* event) {
            // Click focus is on only when the low byte of focus_flags is nonzero. It applies to
            // the left button, and to the right button only when bit 0x10000000 is also set.
            const bool focusing =
                (focus_flags & 0xFF) != 0 &&
                (event->button == 1 || (event->button == 3 && (focus_flags & 0x10000000u) != 0));
            if (event->type == GDK_BUTTON_PRESS) {
              keyboard_row_ = row;
              // The button is remembered so that only the release of that same button restores the
              // focus; 0 matches no release.
              focus_button_ = focusing ? event->button : 0;
              if (focusing) TakeClickFocus();
            } else if (event->type == GDK_BUTTON_RELEASE && event->button == focus_button_) {
              focus_button_ = 0;
              auto* top = dynamic_cast<Gtk::Window*>(container_->get_toplevel());
              if (top && !top->get_focus()) TakeClickFocus();
            }
            // Returning false lets the row handle the click as usual.
            return false;
          });
    }
    // The menu key and Shift+F10 go to the widget that has the keyboard. While the control
    // keeps the focus itself, they ask for the menu of the active tab of the row the user
    // clicked last (the Drawer row before any click), as they do on a row that has the focus.
    container_->signal_popup_menu().connect(
        [this] {
          (keyboard_row_ ? *keyboard_row_ : drawer_row_).OnContextMenu(-1, -1);
          // Returning true marks the key handled. The false passed to connect runs this handler
          // before the widget's default one.
          return true;
        },
        false);
    container_->show();
  }
  created_ = true;
  MoveWindow(rect);
  return true;
}

// With keep_focus the container itself takes the focus; otherwise the Drawer row's widget does.
// Headless, both are null and nothing happens.
void CCtrlTab2DEx::TakeClickFocus() {
  Gtk::Widget* target = keep_focus ? container_.get() : drawer_row_.widget();
  if (target) target->grab_focus();
}

// Only the rect's size is used; its origin is ignored. Both borders are taken off each dimension,
// clamped at zero.
void CCtrlTab2DEx::MoveWindow(const Rect& rect) {
  RecalcLayout(std::max(0, rect.Width() - 2 * nc_border_h_),
               std::max(0, rect.Height() - 2 * nc_border_v_));
}

// Empty rects, and any call while drawing is off, are ignored. The queued area is shifted by the
// border because the widget includes it.
void CCtrlTab2DEx::Invalidate(const Rect& r) {
  if (r.IsEmpty() || redraw_off_ > 0) return;
  // At most 256 rects are recorded; later ones are still queued for drawing but not kept.
  if (invalidated_.size() < 256) invalidated_.push_back(r);
  if (container_)
    container_->queue_draw_area(r.left + nc_border_h_, r.top + nc_border_v_, r.Width(), r.Height());
}

void CCtrlTab2DEx::InvalidatePage() { Invalidate(page_rect_); }

// The control's off state nests as a counter, while the rows just receive the flag. Example: off,
// off, on leaves the counter at 1 and no layout runs; the second on brings it to 0 and recomputes
// the layout. An extra on stays at 0 and lays out again.
void CCtrlTab2DEx::SetRedraw(bool on) {
  for (CCtrlTabEx* row : {&drawer_row_, &store_, &section_row_}) row->SetRedraw(on);
  if (on)
    redraw_off_ = std::max(0, redraw_off_ - 1);
  else
    ++redraw_off_;
  if (redraw_off_ <= 0) RecalcLayout();
}

// With no owner every question counts as allowed, returning 1.
int CCtrlTab2DEx::Notify(Tab2DEvent event, int drawer, int section, Point point) {
  if (!owner_) return 1;
  return owner_->OnTabEvent(*this, event, drawer, section, point);
}

// ---------------------------------------------------------------------------------------------
// Routing of the rows' changes

bool CCtrlTab2DEx::OnTabChanging(CCtrlTabEx& row, int index) {
  // Row callback: a nonzero result lets the row change its selection. Only the Drawer and Section
  // rows are given callbacks, so any other row is treated as the Section row.
  if (&row == &drawer_row_) return OnDrawerChanging(index) != 0;
  return OnSectionChanging(current_drawer_, index) != 0;
}

void CCtrlTab2DEx::OnTabChanged(CCtrlTabEx& row, int index, int previous) {
  if (&row == &drawer_row_)
    OnDrawerChanged(index, previous);
  else
    OnSectionChanged(current_drawer_, index);
}

// With no Drawers a change is refused. While the control moves the row itself, or with no owner,
// it is allowed. Otherwise the owner decides, with section -1.
int CCtrlTab2DEx::OnDrawerChanging(int drawer) {
  if (drawers_.empty()) return 0;
  if (!drawer_events_ || !owner_) return 1;
  return Notify(kTab2DDrawerChanging, drawer, -1);
}

int CCtrlTab2DEx::OnSectionChanging(int drawer, int section) {
  if (!section_events_ || !owner_) return 1;
  return Notify(kTab2DSectionChanging, drawer, section);
}

// Returns null for -1 or any out-of-range index, so callers may pass current_section_ while it is
// -1.
Gtk::Widget* CCtrlTab2DEx::GetPageWindow(int drawer, int section) const {
  if (drawer < 0 || drawer >= static_cast<int>(drawers_.size())) return nullptr;
  const CCtrlTab2DItem& item = *drawers_[drawer];
  if (section < 0 || section >= static_cast<int>(item.pages.size())) return nullptr;
  return item.pages[section]->get();
}

void CCtrlTab2DEx::ShowPage(Gtk::Widget* page, bool show) {
  if (page) page->set_visible(show);
}

// A page already in this container is moved, and one in another PlacementContainer is moved
// across. One with no parent is placed, and one with a parent of any other kind is left where it
// is. Headless, nothing is placed.
void CCtrlTab2DEx::PlacePage(Gtk::Widget* page, const Rect& client_rect) {
  if (!page) return;
  // Children sit inside the one-pixel border around the client area.
  Rect rect = client_rect;
  rect.Offset(nc_border_h_, nc_border_v_);
  if (container_) {
    // The rect is in widget coordinates, since it was offset by the border above.
    if (page->get_parent() == container_.get()) {
      container_->Place(*page, rect);
    } else if (auto* other = dynamic_cast<PlacementContainer*>(page->get_parent())) {
      other->MoveTo(*page, *container_, rect);
    } else if (!page->get_parent()) {
      container_->Place(*page, rect);
    }
  }
}

// Copies the store tab's text, tooltip, image, state, data and all five colours into the visible
// Section row.
void CCtrlTab2DEx::CopySectionTab(int store_index, int row_position) {
  CtrlTabExItem item;
  item.uMask = CTIF_TEXT | CTIF_TOOLTIP | CTIF_IMAGE | CTIF_STATE | CTIF_PARAM | CTIF_CLRTAB |
               CTIF_CLRTEXT | CTIF_CLRSELTAB | CTIF_CLRSELTEXT | CTIF_CLRFLYBY;
  // Only the disabled and image-enabled state bits are copied.
  item.uStateMask = kTabStateDisabled | kTabStateImageEnabled;
  store_.GetItem(store_index, item);
  section_row_.InsertItem(row_position, item);
}

// Switches the visible Section row to a new Drawer's Sections. It rebuilds the row from the store,
// restores the Drawer's remembered Section, and swaps page widgets. It then writes the old
// Drawer's Section back and asks the owner about the restored Section. It runs only from the
// Drawer row's change callback or SelectDrawer, and does nothing while drawer events are
// suppressed or when the Drawer is already current.
void CCtrlTab2DEx::OnDrawerChanged(int drawer, int old_drawer) {
  if (!drawer_events_ || drawer == current_drawer_) return;
  // current_section_ belongs to the Drawer being left; it is saved so that it can be stored back
  // into that Drawer's record further down.
  int old_section = current_section_;
  current_drawer_ = drawer;
  current_section_ = -1;
  section_row_.SetRedraw(false);
  section_row_.RemoveAllTabs();
  // Drawer -1 keeps the row empty.
  if (drawer != -1 && drawer < static_cast<int>(drawers_.size())) {
    CCtrlTab2DItem& item = *drawers_[drawer];
    // Section events are off while the tabs are copied and the remembered tab is made active, so
    // OnSectionChanged is not triggered by this rebuild.
    section_events_ = 0;
    for (int i = 0; i < item.section_count; ++i) CopySectionTab(item.first_store_index + i, i);
    current_section_ = item.current_section;
    // The row shows no tab as selected while the Drawer has no current Section, so that a
    // click on its first tab still selects it.
    section_row_.SetActiveTab(current_section_);
    section_events_ = 1;
    // A remembered Section whose store tab lacks kTabStateImageEnabled, which IsSectionEnabled
    // treats as disabled, is dropped. The Drawer then has no current Section and no page is shown.
    if (current_section_ != -1 &&
        !(store_.GetTabState(item.first_store_index + current_section_, kTabStateImageEnabled))) {
      current_section_ = -1;
      item.current_section = -1;
      section_events_ = 0;
      section_row_.SetActiveTab(-1);
      section_events_ = 1;
    }
    Gtk::Widget* page = GetPageWindow(drawer, current_section_);
    if (current_section_ != -1 && page) {
      // The old page is hidden here only when a new page replaces it. Otherwise the block after
      // this one hides it.
      if (old_drawer != -1 && old_section != -1)
        ShowPage(GetPageWindow(old_drawer, old_section), false);
      PlacePage(page, PageWindowRect());
      ShowPage(page, true);
    }
    // Frame colour mode 1 repaints the page when the Drawer changes. When the frame joins the
    // Section row, the row's strip is also repainted, widened by the margin that RecalcLayout took
    // off its ends.
    if (frame_colour_mode_ == 1) {
      InvalidatePage();
      if (frame_joins_row_) {
        Rect r = section_rect_;
        // Positions 0 and 1 are horizontal rows, widened left and right by the horizontal margin;
        // vertical rows are widened at the top and bottom by the vertical margin.
        int m = section_position_ <= 1 ? frame_margin_h_ : frame_margin_v_;
        if (section_position_ <= 1)
          r.Inflate(m, 0);
        else
          r.Inflate(0, m);
        Invalidate(r);
      }
    }
    if (frame_joins_row_) section_row_.SetBackgroundColor(DrawerTabColour());
    // A vertical Section row is measured from its visible tabs unless measure_vertical_on_store is
    // set, so its thickness can change with the Drawer and the layout must be recomputed.
    if (!measure_vertical_on_store && (section_position_ == 2 || section_position_ == 3))
      RecalcLayout();
  }
  // The old page is hidden unless it is the page now shown. The old Drawer's record then gets back
  // the Section that was current in it.
  if (old_drawer != -1) {
    if (Gtk::Widget* old_page = GetPageWindow(old_drawer, old_section);
        old_page && old_page != GetPageWindow(drawer, current_section_))
      ShowPage(old_page, false);
    // The bound check keeps a stale old_drawer from indexing past the list.
    if (old_drawer < static_cast<int>(drawers_.size()))
      drawers_[old_drawer]->current_section = old_section;
  }
  // The owner learns of the Drawer change first and is then asked about the restored Section. A
  // refusal hides that page and clears the Section in the record, the row and current_section_.
  if (drawer_events_ && owner_) {
    Notify(kTab2DDrawerChanged, drawer, -1);
    if (Notify(kTab2DSectionChanging, drawer, current_section_) != 0) {
      Notify(kTab2DSectionChanged, drawer, current_section_);
    } else {
      // The refused Section is neither shown nor remembered.
      ShowPage(GetPageWindow(drawer, current_section_), false);
      if (drawer >= 0 && drawer < static_cast<int>(drawers_.size()))
        drawers_[drawer]->current_section = -1;
      section_events_ = 0;
      section_row_.SetActiveTab(-1);
      section_events_ = 1;
      current_section_ = -1;
    }
  }
  // Drawing on the row was turned off at the start of this method.
  section_row_.SetRedraw(true);
  // Switching drawing back on also shows the row, now that there is a Drawer to show.
  section_row_.ShowWindow(section_visible_ && current_drawer_ != -1);
}

// Ignored while section events are suppressed. For the current Drawer, the new page is placed and
// shown and the old one hidden. Frame colour mode 0 repaints the page on a Section change,
// mirroring mode 1 for a Drawer change.
void CCtrlTab2DEx::OnSectionChanged(int drawer, int section) {
  if (!section_events_) return;
  if (drawer == current_drawer_ && section != current_section_) {
    int old = current_section_;
    current_section_ = section;
    if (Gtk::Widget* page = GetPageWindow(drawer, section)) {
      PlacePage(page, PageWindowRect());
      ShowPage(page, true);
    }
    ShowPage(GetPageWindow(drawer, old), false);
    if (frame_colour_mode_ == 0) InvalidatePage();
  }
  // The record and the owner are updated even when the Section did not change or the Drawer is not
  // the current one. SelectSection relies on this to set a Drawer's Section before switching to
  // it.
  if (drawer >= 0 && drawer < static_cast<int>(drawers_.size())) {
    drawers_[drawer]->current_section = section;
    if (owner_) Notify(kTab2DSectionChanged, drawer, section);
  }
}

// ---------------------------------------------------------------------------------------------
// Content

int CCtrlTab2DEx::GetSectionCount(int drawer) const {
  if (drawer < 0 || drawer >= static_cast<int>(drawers_.size())) return 0;
  return drawers_[drawer]->section_count;
}

// Rebuilds each Drawer's start in the store as the sum of the Section counts before it. Example:
// counts 2, 0, 3 give starts 0, 2, 2.
void CCtrlTab2DEx::RecomputeFirstIndices() {
  int sum = 0;
  for (auto& d : drawers_) {
    d->first_store_index = sum;
    sum += d->section_count;
  }
}

// Inserts a Drawer tab with no Sections. An out-of-range position appends. Returns the position
// used, or -1 when the row or the allocation fails.
int CCtrlTab2DEx::InsertItem(int p, const CtrlTabExItem& item) {
  int count = static_cast<int>(drawers_.size());
  if (p < 0 || p > count) p = count;
  // Drawer events are off so that any selection the row makes while inserting is not routed as a
  // user change.
  drawer_events_ = 0;
  int index = drawer_row_.InsertItem(p, item);
  if (index < 0) {
    drawer_events_ = 1;
    return -1;
  }
  try {
    auto rec = std::make_unique<CCtrlTab2DItem>();
    // A new Drawer starts right after the previous Drawer's range. With zero Sections it shifts no
    // later start, so RecomputeFirstIndices is not needed here.
    rec->first_store_index =
        p == 0 ? 0 : drawers_[p - 1]->first_store_index + drawers_[p - 1]->section_count;
    drawers_.insert(drawers_.begin() + p, std::move(rec));
  } catch (const std::bad_alloc&) {
    drawer_row_.RemoveTab(index, false);
    drawer_events_ = 1;
    return -1;
  }
  // A current Drawer at or after the insertion point moves up one, and the row is pointed back at
  // it. current_drawer_ of -1 never matches, because p is at least 0.
  if (current_drawer_ >= p) {
    ++current_drawer_;
    drawer_row_.SetActiveTab(current_drawer_);
  } else if (current_drawer_ == -1 && drawer_row_.GetActiveTab() != -1) {
    // The row selected its first tab by itself; with no current Drawer it shows none.
    drawer_row_.SetActiveTab(-1);
  }
  drawer_events_ = 1;
  RecalcLayout();
  return p;
}

// Inserts a Section into Drawer `d` at position `p`; an out-of-range `p` appends. Returns `p`, or
// -1 for a bad Drawer or a failed insertion. The page widget may be null.
int CCtrlTab2DEx::InsertSubItem(int d, int p, const CtrlTabExItem& item, Gtk::Widget* page) {
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return -1;
  CCtrlTab2DItem& rec = *drawers_[d];
  if (p < 0 || p > rec.section_count) p = rec.section_count;
  // The tab goes into the store at the Drawer's start plus `p`, which keeps the store ordered
  // Drawer by Drawer.
  int store_index = store_.InsertItem(rec.first_store_index + p, item);
  if (store_index < 0) return -1;
  try {
    // If the page record cannot be allocated, the store tab is removed again, so the store and the
    // page list stay in step.
    rec.pages.insert(rec.pages.begin() + p, std::make_unique<CCtrlTab2DItem::Page>(page));
  } catch (const std::bad_alloc&) {
    store_.RemoveTab(store_index, false);
    return -1;
  }
  ++rec.section_count;
  if (page) {
    PlacePage(page, PageWindowRect());
    ShowPage(page, false);
  }
  // A Drawer's first Section becomes its remembered Section. Otherwise a remembered Section at or
  // after `p` shifts up. Example: remembered 1 and an insertion at 0 gives 2.
  if (rec.section_count == 1)
    rec.current_section = 0;
  else if (rec.current_section >= p)
    ++rec.current_section;
  // Every later Drawer's start moves up by one.
  RecomputeFirstIndices();
  // The visible row mirrors the insertion only for the current Drawer. With no current Section,
  // any selection the row made by itself is cleared, so current_section_ stays -1 even though the
  // record now remembers Section 0.
  if (d == current_drawer_) {
    section_row_.InsertItem(p, item);
    if (current_section_ >= p && current_section_ != -1) {
      section_events_ = 0;
      section_row_.SetActiveTab(rec.current_section);
      section_events_ = 1;
      ++current_section_;
    } else if (current_section_ == -1 && section_row_.GetActiveTab() != -1) {
      section_events_ = 0;
      section_row_.SetActiveTab(-1);
      section_events_ = 1;
    }
  }
  RecalcLayout();
  return p;
}

// Replaces the page of Section `s` in Drawer `d` and returns the previous widget, hidden. It
// returns null, changing nothing, for a bad index. The new widget is shown only when it is the
// current Drawer's current Section.
Gtk::Widget* CCtrlTab2DEx::SetPageWindow(int d, int s, Gtk::Widget* w) {
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return nullptr;
  CCtrlTab2DItem& rec = *drawers_[d];
  if (s < 0 || s >= static_cast<int>(rec.pages.size())) return nullptr;
  Gtk::Widget* previous = rec.pages[s]->get();
  if (previous) previous->hide();
  rec.pages[s]->Set(w);
  if (w) {
    // The window goes where every layout puts it, on the joined side too: the layouts that
    // follow leave it there, and the page does not move when the next one comes.
    PlacePage(w, PageWindowRect());
    if (d == current_drawer_ && s == current_section_)
      w->show();
    else
      w->hide();
  }
  return previous;
}

// Returns 0 and removes nothing when the owner refuses to clear the current selection. Otherwise
// every page is detached from its record and hidden, all three rows and every Drawer record are
// emptied, and the method returns 1.
int CCtrlTab2DEx::RemoveAll(bool destroy_pages, bool redraw) {
  if (current_drawer_ != -1 && !SelectSection(-1, -1, false)) return 0;
  // Both event flags stay off for the whole teardown, so no row callback is routed while tabs
  // disappear.
  drawer_events_ = section_events_ = 0;
  for (auto& d : drawers_) {
    for (auto& page : d->pages) {
      Gtk::Widget* w = page->get();
      if (!w) continue;
      page->Set(nullptr);
      if (destroy_pages) {
        // The control owns no page window; "destroying" takes it out of the control and hides
        // it, and its owner ends its life.
        if (container_ && w->get_parent() == container_.get()) container_->remove(*w);
        w->hide();
      } else {
        w->hide();
      }
    }
  }
  if (redraw) SetRedraw(false);
  drawer_row_.RemoveAllTabs();
  section_row_.RemoveAllTabs();
  store_.RemoveAllTabs();
  if (redraw) SetRedraw(true);
  drawers_.clear();
  current_drawer_ = current_section_ = -1;
  RecalcLayout();
  drawer_events_ = section_events_ = 1;
  return 1;
}

// Returns the store tab's data, or 0 for a bad index, which cannot be told apart from stored data
// of 0.
intptr_t CCtrlTab2DEx::GetSectionData(int d, int s) const {
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return 0;
  const CCtrlTab2DItem& rec = *drawers_[d];
  if (s < 0 || s >= rec.section_count) return 0;
  return store_.GetTabData(rec.first_store_index + s);
}

// The Section remembered for Drawer `d`, or -1 for a bad index.
int CCtrlTab2DEx::GetDrawerSection(int d) const {
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return -1;
  return drawers_[d]->current_section;
}

// A Section counts as enabled when its store tab has kTabStateImageEnabled; a bad index gives 0.
int CCtrlTab2DEx::IsSectionEnabled(int d, int s) const {
  if (d < 0 || d >= static_cast<int>(drawers_.size()) || s < 0) return 0;
  const CCtrlTab2DItem& rec = *drawers_[d];
  if (s >= rec.section_count) return 0;
  return store_.GetTabState(rec.first_store_index + s, kTabStateImageEnabled) ? 1 : 0;
}

// kDefaultColor for a bad Drawer index; otherwise the row's colour for `which`.
COLORREF CCtrlTab2DEx::GetDrawerTabColor(int d, unsigned which, bool use_default) const {
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return kDefaultColor;
  return drawer_row_.GetTabColor(d, which, use_default);
}

// ---------------------------------------------------------------------------------------------
// Selection

int CCtrlTab2DEx::SelectDrawer(int d) {
  // Accepts -1 through count-1 and returns 0 for anything else or when the owner refuses. For d >=
  // 0 the row's selection does the work through its callbacks.
  int count = static_cast<int>(drawers_.size());
  if (d < -1 || d >= count) return 0;
  // With no current Drawer, the row may already show `d` as active, so setting it again would
  // change nothing. The change is therefore routed directly.
  if (current_drawer_ == -1 && d != -1 && d == drawer_row_.GetActiveTab()) {
    if (!OnDrawerChanging(d)) return 0;
    OnDrawerChanged(d, -1);
    return 1;
  }
  if (d >= 0) {
    drawer_row_.SetActiveTab(d);
    return 1;
  }
  // Clearing goes in order: ask the owner, hide the current page, empty the Section row and clear
  // the Drawer row's selection with events off, lay out, and notify.
  if (current_drawer_ == -1) return 1;
  if (!OnDrawerChanging(-1)) return 0;
  // The shown page is found before the Section row is emptied, so it is really hidden.
  ShowPage(GetPageWindow(current_drawer_, current_section_), false);
  section_events_ = 0;
  section_row_.RemoveAllTabs();
  section_events_ = 1;
  current_section_ = -1;
  drawer_events_ = 0;
  drawer_row_.SetActiveTab(-1);
  drawer_events_ = 1;
  RecalcLayout();
  current_drawer_ = -1;
  if (drawer_events_) Notify(kTab2DDrawerChanged, -1, -1);
  return 1;
}

// `d`=-1 with `s`=-1 clears both selections. `s`=-2 stands for the Drawer's remembered Section,
// and `s`=-1 clears the Section. Returns 0 only for bad arguments or a refused full clear; a
// refusal on the other paths still returns 1.
int CCtrlTab2DEx::SelectSection(int d, int s, bool keep_drawer) {
  if (d == -1 && s == -1) {
    if (current_drawer_ == -1) return 1;
    if (current_section_ != -1) {
      if (owner_ && Notify(kTab2DSectionChanging, -1, -1) == 0) return 0;
      ShowPage(GetPageWindow(current_drawer_, current_section_), false);
      OnSectionChanged(-1, -1);
    }
    SelectDrawer(-1);
    return 1;
  }
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return 0;
  CCtrlTab2DItem& rec = *drawers_[d];
  // Example: with the Drawer remembering Section 2, s=-2 becomes 2 and is then checked against the
  // Section count.
  if (s == -2) s = rec.current_section;
  if (s < -1 || s >= rec.section_count) return 0;
  // Choosing the remembered Section changes nothing here, but the Drawer switch below still runs.
  if (s != rec.current_section) {
    // For another Drawer, or when the row already shows `s` without it being current, no row
    // change would fire. The record is updated directly instead, so the Drawer switch that follows
    // restores `s`.
    if (d != current_drawer_ || (rec.current_section == -1 && s == section_row_.GetActiveTab())) {
      if (OnSectionChanging(d, s)) {
        rec.current_section = s;
        OnSectionChanged(d, s);
      }
      if (!keep_drawer && d != current_drawer_) SelectDrawer(d);
    } else if (s == -1) {
      // Clearing the current Drawer's Section hides its page and clears the row with section
      // events off. The owner is then told directly, since no row callback fires.
      if (OnSectionChanging(d, -1)) {
        ShowPage(GetPageWindow(d, rec.current_section), false);
        rec.current_section = -1;
        if (d == current_drawer_) {
          current_section_ = -1;
          section_events_ = 0;
          section_row_.SetActiveTab(-1);
          section_events_ = 1;
        }
        if (section_events_) Notify(kTab2DSectionChanged, d, -1);
      }
    } else {
      // The row's change goes through OnTabChanging, where the owner may refuse. The record is
      // updated only when the row really ends on `s`.
      if (section_row_.SetActiveTab(s) && section_row_.GetActiveTab() == s) rec.current_section = s;
    }
  }
  // Moves the Drawer row only; the switch itself arrives through the row's callbacks.
  if (!keep_drawer && d != current_drawer_) drawer_row_.SetActiveTab(d);
  return 1;
}

// Takes client coordinates. Returns 0 outside the client rect and 1 otherwise. `tab` gets a tab
// index only for the enabled and disabled tab codes, and -1 in every other case.
int CCtrlTab2DEx::HitTest(int x, int y, int* tab, int* area) const {
  if (tab) *tab = -1;
  if (!GetClientRect().Contains(x, y)) return 0;
  struct RowCase {
    const CCtrlTabEx* row;
    const Rect* rect;
    int enabled, disabled, back, forward, empty;
  };
  // Maps the row's codes 1 through 4 to each row's area values. The last value is reported only
  // for codes above 4, since code 0 moves on to the next row.
  RowCase rows[2] = {{&drawer_row_, &drawer_rect_, 2, 1, 0x100, 0x200, 8},
                     {&section_row_, &section_rect_, 4, 0x1004, 0x400, 0x800, 0x10}};
  for (int i = 0; i < 2; ++i) {
    // The Section row is tested only while a Drawer is current, and the Drawer row always first.
    if (i == 1 && current_drawer_ == -1) break;
    const RowCase& rc = rows[i];
    if (!rc.row->IsWindowVisible()) continue;
    const Rect& wr = rc.row->WindowRect();
    if (!wr.Contains(x, y)) continue;
    int index = -1;
    int code = rc.row->HitTest(x - wr.left, y - wr.top, &index);
    int result;
    switch (code) {
      case 1:
        result = rc.enabled;
        break;
      case 2:
        result = rc.disabled;
        break;
      case 3:
        result = rc.back;
        break;
      case 4:
        result = rc.forward;
        break;
      default:
        result = rc.empty;
        index = -1;
        break;
    }
    if (code == 0) continue;
    if (tab) *tab = (code == 1 || code == 2) ? index : -1;
    if (area) *area = result;
    return 1;
  }
  // Outside both rows the point is in the page area (0x20) or elsewhere in the client (0x40), such
  // as the corner.
  if (area) *area = page_rect_.Contains(x, y) ? 0x20 : 0x40;
  return 1;
}

// Points outside the client are dropped; the owner receives the client point with Drawer and
// Section -1.
void CCtrlTab2DEx::OnContextMenu(int x, int y) {
  int tab = -1, area = 0;
  if (!HitTest(x, y, &tab, &area)) return;
  Notify(kTab2DContextMenu, -1, -1, Point{x, y});
}

// ---------------------------------------------------------------------------------------------
// Layout of the rows

int CCtrlTab2DEx::GetSectionRowThickness() const {
  // Horizontal rows, or any row when measure_vertical_on_store is set, are measured on the store,
  // which holds every Drawer's Sections, so the thickness stays the same across Drawer switches.
  // Otherwise the visible row is measured.
  int t;
  if (section_position_ <= 1 || measure_vertical_on_store)
    t = store_.HasWindow() ? store_.GetRowThickness() : 0;
  else
    t = section_row_.HasWindow() ? section_row_.GetRowThickness() : 0;
  // A row without a window, or one measuring zero, falls back to default_thickness_.
  return t > 0 ? t : default_thickness_;
}

// The page rect shrunk by the frame margins. Example: page {30,24,400,300} with margins 4 and 3
// gives {34,27,396,297}; with a joined Section row on the left it gives {30,27,396,297}.
Rect CCtrlTab2DEx::PageWindowRect() const {
  Rect r = page_rect_;
  // The frame's margins on the four sides; a frame that joins the Section row has none on the
  // row's side.
  Rect margins{frame_margin_h_, frame_margin_v_, frame_margin_h_, frame_margin_v_};
  if (frame_joins_row_ && section_visible_) TabRowAxes(section_position_).OuterEdge(margins) = 0;
  r.left += margins.left;
  r.right -= margins.right;
  r.top += margins.top;
  r.bottom -= margins.bottom;
  // Margins larger than the page collapse it to zero size instead of inverting it.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Recomputes every region from the client size and places the rows and the current page. A
// negative argument keeps the stored size.
void CCtrlTab2DEx::RecalcLayout(int width, int height) {
  if (width >= 0) client_w_ = width;
  if (height >= 0) client_h_ = height;
  // The size is recorded even when layout is skipped, that is, while drawing is off or before the
  // rows have windows.
  if (redraw_off_ > 0 || !drawer_row_.HasWindow()) return;
  // Frame option 0 never joins the frame to the row, whatever SetFrameJoinsRow set.
  if (frame_option_ == 0) frame_joins_row_ = 0;
  const int W = client_w_, H = client_h_;
  int D = 0;
  if (drawer_visible_) {
    D = drawer_row_.GetRowThickness();
    if (D == 0) D = default_thickness_;
  }
  int S = section_visible_ ? GetSectionRowThickness() : 0;
  // Only frame option 0 reserves a corner, as large as the Section row is thick.
  int K = frame_option_ == 0 ? S : 0;
  drawer_row_.ShowWindow(drawer_visible_ != 0);
  section_row_.ShowWindow(section_visible_ != 0 && current_drawer_ != -1);
  Tab2DLayout l = ComputeTab2DLayout(drawer_position_, section_position_, W, H, D, S, K);
  drawer_rect_ = l.drawer;
  section_rect_ = l.section;
  page_rect_ = l.page;
  corner_rect_ = l.corner;
  Invalidate(corner_rect_);
  Invalidate(page_rect_);
  // A joined row is shortened by the margin at both ends, and a strip at each end is repainted.
  // Example: a left row {0,24,30,300} with vertical margin 3 becomes {0,27,30,297}, repainting
  // {0,24,30,30} and {0,294,30,300}.
  if (frame_joins_row_) {
    bool horizontal = section_position_ <= 1;
    int m = horizontal ? frame_margin_h_ : frame_margin_v_;
    Rect before = section_rect_, after = section_rect_;
    if (horizontal) {
      section_rect_.left += m;
      section_rect_.right -= m;
      before.right = section_rect_.left + m;
      after.left = section_rect_.right - m;
    } else {
      section_rect_.top += m;
      section_rect_.bottom -= m;
      before.bottom = section_rect_.top + m;
      after.top = section_rect_.bottom - m;
    }
    Invalidate(before);
    Invalidate(after);
  }
  auto clamp = [](Rect r) {
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
  };
  // The widget is placed with the border offset. The row keeps the plain client rect, against
  // which HitTest and OnContextMenu compare points.
  auto place = [&](CCtrlTabEx& row, const Rect& r) {
    Rect c = clamp(r);
    if (container_ && row.widget()) {
      Rect outer = c;
      outer.Offset(nc_border_h_, nc_border_v_);
      container_->Place(*row.widget(), outer);
    }
    // The row keeps client coordinates of the control for hit testing.
    Rect keep = c;
    row.MoveWindow(keep);
  };
  place(drawer_row_, drawer_rect_);
  place(section_row_, section_rect_);
  // The current page follows the new page rect.
  if (Gtk::Widget* page = GetPageWindow(current_drawer_, current_section_))
    PlacePage(page, PageWindowRect());
}

// Accepts positions 0 through 5 that differ from the current one and returns 1. Re-enabling
// drawing recomputes the layout once the counter returns to zero.
int CCtrlTab2DEx::SetDrawerPosition(int position) {
  if (position < 0 || position > 5 || position == drawer_position_) return 0;
  drawer_position_ = position;
  SetRedraw(false);
  drawer_row_.SetLocation(position);
  SetRedraw(true);
  Invalidate(GetClientRect());
  return 1;
}

int CCtrlTab2DEx::SetSectionPosition(int position) {
  if (position < 0 || position > 5 || position == section_position_) return 0;
  section_position_ = position;
  SetRedraw(false);
  section_row_.SetLocation(position);
  store_.SetLocation(position);
  SetRedraw(true);
  Invalidate(GetClientRect());
  return 1;
}

// Styles outside 4 through 7, or unchanged, are ignored without a result.
void CCtrlTab2DEx::SetDrawerStyle(int style) {
  if (style < 4 || style > 7 || style == drawer_style_) return;
  drawer_style_ = style;
  drawer_row_.SetTabStyle(style);
  RecalcLayout();
}

void CCtrlTab2DEx::SetSectionStyle(int style) {
  if (style < 4 || style > 7 || style == section_style_) return;
  section_style_ = style;
  section_row_.SetTabStyle(style);
  store_.SetTabStyle(style);
  RecalcLayout();
}

void CCtrlTab2DEx::ShowDrawerRow(bool show) {
  drawer_visible_ = show;
  RecalcLayout();
}

void CCtrlTab2DEx::ShowSectionRow(bool show) {
  section_visible_ = show;
  section_row_.ShowWindow(show && current_drawer_ != -1);
  RecalcLayout();
}

// The Drawer margin is compared with the row. The Section margin is compared with the store and
// applied to both Section rows.
void CCtrlTab2DEx::SetDrawerMargin(int pixels) {
  if (pixels == drawer_row_.GetMargin()) return;
  drawer_row_.SetMargin(pixels);
  RecalcLayout();
}

void CCtrlTab2DEx::SetSectionMargin(int pixels) {
  if (pixels == store_.GetMargin()) return;
  section_row_.SetMargin(pixels);
  store_.SetMargin(pixels);
  RecalcLayout();
}

void CCtrlTab2DEx::SetFrameOption(int value) {
  if (value == frame_option_) return;
  frame_option_ = value;
  RecalcLayout();
}

// Joining forces frame option 1, since option 0 would undo the join in RecalcLayout, and frame
// colour mode 1. Turning joining off restores neither.
void CCtrlTab2DEx::SetFrameJoinsRow(bool on) {
  frame_joins_row_ = on;
  if (on) {
    frame_option_ = 1;
    frame_colour_mode_ = 1;
  }
  RecalcLayout();
}

// ---------------------------------------------------------------------------------------------
// Appearance

void CCtrlTab2DEx::SetDrawerRowBkColor(COLORREF colour) {
  // kDefaultColor is kept as given, so Paint fills the corner with the face colour, while the row
  // itself gets the visual style's tab colour.
  drawer_row_bk_ = colour;
  Invalidate(corner_rect_);
  drawer_row_.SetBackgroundColor(colour == kDefaultColor ? GetVisualStyleTabColor(false) : colour);
}

void CCtrlTab2DEx::SetSectionRowBkColor(COLORREF colour) {
  section_row_bk_ = colour;
  section_row_.SetBackgroundColor(colour);
  store_.SetBackgroundColor(colour);
}

// Frame colour mode 1 repaints the page on a Drawer tab colour change; mode 0 does so for the
// Section tab colour.
void CCtrlTab2DEx::SetDrawerTabBkColor(COLORREF colour) {
  drawer_tab_bk_ = colour;
  if (frame_colour_mode_ == 1) InvalidatePage();
  drawer_row_.SetTabBkColor(colour);
}

void CCtrlTab2DEx::SetSectionTabBkColor(COLORREF colour) {
  if (colour == section_tab_bk_) return;
  section_tab_bk_ = colour;
  if (frame_colour_mode_ == 0) InvalidatePage();
  section_row_.SetTabBkColor(colour);
  store_.SetTabBkColor(colour);
}

void CCtrlTab2DEx::SetSectionBold(bool on) {
  section_row_.SetBoldSelected(on);
  store_.SetBoldSelected(on);
}

void CCtrlTab2DEx::SetSectionUnderline(bool on) {
  if (on == section_row_.GetUnderlineFlyby()) return;
  section_row_.SetUnderlineFlyby(on);
  store_.SetUnderlineFlyby(on);
}

// Compares the whole LOGFONT bytewise with the visible row's font and returns on a match.
// Otherwise each Section row gets its own copy, and the layout is redone because the row thickness
// may change.
void CCtrlTab2DEx::SetSectionFont(const LOGFONT& font) {
  LOGFONT current;
  section_row_.GetTabFont(current);
  if (std::memcmp(&current, &font, sizeof(LOGFONT)) == 0) return;
  LOGFONT a = font, b = font;
  section_row_.SetTabFont(a);
  store_.SetTabFont(b);
  RecalcLayout();
}

// Both Section rows change their image mode with drawing off, so neither repaints halfway.
void CCtrlTab2DEx::SetSectionImageMode(int mode) {
  if (mode == section_row_.GetImageMode()) return;
  section_row_.SetRedraw(false);
  store_.SetRedraw(false);
  section_row_.SetImageMode(mode);
  store_.SetImageMode(mode);
  store_.SetRedraw(true);
  section_row_.SetRedraw(true);
  RecalcLayout();
}

void CCtrlTab2DEx::SetSectionImagePosition(int position) {
  if (position == section_row_.GetImagePosition()) return;
  section_row_.SetImagePosition(position);
  store_.SetImagePosition(position);
  RecalcLayout();
}

void CCtrlTab2DEx::SetFrameColor(COLORREF colour) {
  if (colour == frame_colour_) return;
  frame_colour_ = colour;
  InvalidatePage();
}

void CCtrlTab2DEx::SetFrameColorMode(int mode) {
  if (mode == frame_colour_mode_) return;
  frame_colour_mode_ = mode;
  InvalidatePage();
}

// The colour is stored on the store tab, which CopySectionTab copies, so it survives Drawer
// switches. The visible row is updated only for the current Drawer.
void CCtrlTab2DEx::SetSectionTabSelColor(int d, int s, COLORREF colour) {
  if (d < 0 || d >= static_cast<int>(drawers_.size())) return;
  const CCtrlTab2DItem& rec = *drawers_[d];
  if (s < 0 || s >= rec.section_count) return;
  store_.SetTabSelectedBkColor(rec.first_store_index + s, colour);
  if (d == current_drawer_) section_row_.SetTabSelectedBkColor(s, colour);
}

namespace {

// What SetSettings may keep as the control has it.
enum class SettingKind { kPlain, kStyleOrPosition, kVisibility };

// Where a field of the appearance record lives in the control: how it is read, and how a value
// is applied.
template <typename Read, typename Apply>
struct SettingPlace {
  // Reads the field's value from a const control.
  Read read;
  // Applies a value to the control.
  Apply apply;
};
// Deduces both lambda types so that each place can keep its own closures.
template <typename Read, typename Apply>
constexpr SettingPlace<Read, Apply> PlaceOf(Read read, Apply apply) {
  return {read, apply};
}

// Whether two fields of the appearance record are the same field.
template <typename Field>
constexpr bool SameField(Field a, Field b) {
  return a == b;
}
// Fields of different types are never the same field.
template <typename A, typename B>
constexpr bool SameField(A, B) {
  return false;
}

}  // namespace

// Visits every record field with its kind and its place, in the order of ForEachStoredTabField.
// GetSettings reads through the places, and SetSettings applies through them.
template <typename Visit>
constexpr void CCtrlTab2DEx::ForEachSettingPlace(Visit&& visit) {
  using S = CCtrlTab2DSettings;
  using C = CCtrlTab2DEx;
  using R = CtrlTabExSettings;
  using K = SettingKind;
  // A member of the control, set as it is.
  auto member = []<typename T>(T C::*kept) {
    // Writes the member directly, with no repaint or layout of its own; SetSettings' final
    // RecalcLayout applies it.
    return PlaceOf([kept](const C& c) { return c.*kept; },
                   [kept](C& c, T value) { c.*kept = value; });
  };
  // A member of the control, set through the control's setter.
  auto member_set_by = []<typename T, typename Set>(T C::*kept, Set set) {
    // Goes through the control's setter, which does that setting's own equality check, repaint and
    // layout.
    return PlaceOf([kept](const C& c) { return c.*kept; },
                   [set](C& c, T value) { (c.*set)(value); });
  };
  // A value of one row's settings, read from the row and set by `apply`.
  auto in_row = []<typename T, typename Apply>(CCtrlTabEx C::*row, T R::*value, Apply apply) {
    // Reads a full settings snapshot from the row and returns one value from it.
    return PlaceOf(
        [row, value](const C& c) {
          R settings;
          (c.*row).GetTabSettings(&settings);
          return settings.*value;
        },
        apply);
  };
  // A value of the Drawer row, set through the row's setter.
  auto drawer = [in_row]<typename T, typename Set>(T R::*value, Set set) {
    return in_row(&C::drawer_row_, value, [set](C& c, T v) { (c.drawer_row_.*set)(v); });
  };
  // A Section text colour: kept by the control and given to both Section rows, which repaint
  // the page's frame with it.
  auto section_colour = [member]<typename Set>(COLORREF C::*kept, Set set) {
    // Does nothing for an unchanged colour. Otherwise both Section rows get it and the page is
    // repainted.
    return PlaceOf(member(kept).read, [kept, set](C& c, COLORREF value) {
      if (value == c.*kept) return;
      c.*kept = value;
      (c.section_row_.*set)(value);
      (c.store_.*set)(value);
      c.InvalidatePage();
    });
  };
  auto font_of = [](CCtrlTabEx C::*row) {
    return [row](const C& c) {
      LOGFONT font;
      (c.*row).GetTabFont(font);
      return font;
    };
  };
  // Frame margins, colour mode, colour and option are set raw and take effect at SetSettings'
  // final RecalcLayout.
  visit(&S::nFrameMarginH, K::kPlain, member(&C::frame_margin_h_));
  visit(&S::nFrameMarginV, K::kPlain, member(&C::frame_margin_v_));
  visit(&S::nFrameColorMode, K::kPlain, member(&C::frame_colour_mode_));
  visit(&S::clrFrame, K::kPlain, member(&C::frame_colour_));
  visit(&S::nFrameOption, K::kPlain, member(&C::frame_option_));
  visit(&S::clrDrawerRowBk, K::kPlain, member_set_by(&C::drawer_row_bk_, &C::SetDrawerRowBkColor));
  visit(&S::clrDrawerTabBk, K::kPlain, member_set_by(&C::drawer_tab_bk_, &C::SetDrawerTabBkColor));
  visit(&S::clrDrawerText, K::kPlain, drawer(&R::clrText, &CCtrlTabEx::SetTextColor));
  visit(&S::clrDrawerSelTabBk, K::kPlain,
        drawer(&R::clrSelectedTab, &CCtrlTabEx::SetSelectedTabBkColor));
  visit(&S::clrDrawerSelText, K::kPlain,
        drawer(&R::clrSelectedText, &CCtrlTabEx::SetSelectedTextColor));
  visit(&S::clrDrawerFlyby, K::kPlain, drawer(&R::clrFlyby, &CCtrlTabEx::SetFlybyTextColor));
  visit(&S::bDrawerGradientBk, K::kPlain,
        in_row(&C::drawer_row_, &R::bGradientBackground, [](C& c, int value) {
          // The gradient uses the visual style's second tab colour.
          c.drawer_row_.SetGradient(value != 0, GetVisualStyleTabColor(true));
        }));
  visit(&S::bDrawerGradientTabs, K::kPlain, drawer(&R::bGradientTabs, &CCtrlTabEx::SetTabGradient));
  visit(&S::nDrawerStyle, K::kStyleOrPosition,
        member_set_by(&C::drawer_style_, &C::SetDrawerStyle));
  visit(&S::nDrawerPosition, K::kStyleOrPosition,
        member_set_by(&C::drawer_position_, &C::SetDrawerPosition));
  // Visibility is set raw; RecalcLayout shows or hides the row.
  visit(&S::bDrawerVisible, K::kVisibility, member(&C::drawer_visible_));
  visit(&S::nDrawerMargin, K::kPlain, drawer(&R::nMargin, &CCtrlTabEx::SetMargin));
  visit(&S::bDrawerBold, K::kPlain, drawer(&R::bBoldSelected, &CCtrlTabEx::SetBoldSelected));
  visit(&S::bDrawerUnderline, K::kPlain,
        drawer(&R::bUnderlineFlyby, &CCtrlTabEx::SetUnderlineFlyby));
  // No layout here; the final RecalcLayout measures the row with its new font.
  visit(&S::lfDrawerFont, K::kPlain, PlaceOf(font_of(&C::drawer_row_), [](C& c, LOGFONT font) {
    c.drawer_row_.SetTabFont(font);
  }));
  visit(&S::nDrawerImageMode, K::kPlain,
        in_row(&C::drawer_row_, &R::nImageMode, [](C& c, int mode) {
          if (mode == c.drawer_row_.GetImageMode()) return;
          c.drawer_row_.SetImageMode(mode);
          c.drawer_row_.RecalcLayout();
        }));
  visit(&S::nDrawerImagePosition, K::kPlain,
        in_row(&C::drawer_row_, &R::nImagePosition, [](C& c, int position) {
          if (position != c.drawer_row_.GetImagePosition())
            c.drawer_row_.SetImagePosition(position);
        }));
  visit(&S::clrSectionRowBk, K::kPlain,
        member_set_by(&C::section_row_bk_, &C::SetSectionRowBkColor));
  visit(&S::clrSectionTabBk, K::kPlain,
        member_set_by(&C::section_tab_bk_, &C::SetSectionTabBkColor));
  visit(&S::clrSectionText, K::kPlain,
        section_colour(&C::section_text_, &CCtrlTabEx::SetTextColor));
  visit(&S::clrSectionSelTabBk, K::kPlain,
        section_colour(&C::section_sel_tab_bk_, &CCtrlTabEx::SetSelectedTabBkColor));
  visit(&S::clrSectionSelText, K::kPlain,
        section_colour(&C::section_sel_text_, &CCtrlTabEx::SetSelectedTextColor));
  visit(&S::clrSectionFlyby, K::kPlain,
        section_colour(&C::section_flyby_, &CCtrlTabEx::SetFlybyTextColor));
  visit(&S::bSectionGradientBk, K::kPlain,
        in_row(&C::section_row_, &R::bGradientBackground, [](C& c, int value) {
          // With a gradient background the Section row asks the control to paint it
          // (PaintSectionRowBackground); without one the callback is removed.
          c.section_row_.SetGradient(value != 0, kDefaultColor);
          c.section_row_.SetBackgroundCallback(value ? &c : nullptr);
        }));
  visit(&S::bSectionGradientTabs, K::kPlain,
        in_row(&C::section_row_, &R::bGradientTabs,
               [](C& c, int value) { c.section_row_.SetTabGradient(value != 0); }));
  visit(&S::nSectionStyle, K::kStyleOrPosition,
        member_set_by(&C::section_style_, &C::SetSectionStyle));
  visit(&S::nSectionPosition, K::kStyleOrPosition,
        member_set_by(&C::section_position_, &C::SetSectionPosition));
  visit(&S::bSectionVisible, K::kVisibility, member(&C::section_visible_));
  // The Section rows keep their margin, bold and underline in the row that stores every tab.
  visit(&S::nSectionMargin, K::kPlain,
        in_row(&C::store_, &R::nMargin, [](C& c, int margin) { c.SetSectionMargin(margin); }));
  visit(&S::bSectionBold, K::kPlain,
        in_row(&C::store_, &R::bBoldSelected, [](C& c, int on) { c.SetSectionBold(on != 0); }));
  visit(&S::bSectionUnderline, K::kPlain, in_row(&C::store_, &R::bUnderlineFlyby, [](C& c, int on) {
    c.SetSectionUnderline(on != 0);
  }));
  visit(&S::lfSectionFont, K::kPlain,
        PlaceOf(font_of(&C::section_row_), [](C& c, LOGFONT font) { c.SetSectionFont(font); }));
  visit(&S::nSectionImageMode, K::kPlain,
        in_row(&C::section_row_, &R::nImageMode,
               [](C& c, int mode) { c.SetSectionImageMode(mode); }));
  visit(&S::nSectionImagePosition, K::kPlain,
        in_row(&C::section_row_, &R::nImagePosition,
               [](C& c, int position) { c.SetSectionImagePosition(position); }));
}

void CCtrlTab2DEx::GetSettings(CCtrlTab2DSettings& s) const {
  // The control holds every field of the stored record, and only those, in their order.
  static_assert([] {
    // For each stored field, the place at the same index must be the same field, and the two lists
    // must be equally long. Swapping two visits in either list fails the build.
    int stored = 0, matched = 0;
    ForEachStoredTabField([&](auto stored_field, auto...) {
      int place = 0;
      ForEachSettingPlace([&](auto field, auto...) {
        if (place++ == stored && SameField(field, stored_field)) ++matched;
      });
      ++stored;
    });
    int places = 0;
    ForEachSettingPlace([&](auto...) { ++places; });
    return matched == stored && places == stored;
  }());
  // Each field is read from wherever the control keeps it.
  ForEachSettingPlace([&](auto field, SettingKind, auto place) { s.*field = place.read(*this); });
}

void CCtrlTab2DEx::SetSettings(const CCtrlTab2DSettings& s, bool keep_styles,
                               bool keep_visibility) {
  // Drawing is off on all three rows while fields are applied, and one layout follows at the end.
  drawer_row_.SetRedraw(false);
  store_.SetRedraw(false);
  section_row_.SetRedraw(false);
  // Styles and positions are kept when keep_styles is set, and visibility when keep_visibility is
  // set. Every other field is applied.
  ForEachSettingPlace([&](auto field, SettingKind kind, auto place) {
    if (kind == SettingKind::kStyleOrPosition && keep_styles) return;
    if (kind == SettingKind::kVisibility && keep_visibility) return;
    place.apply(*this, s.*field);
  });
  drawer_row_.SetRedraw(true);
  store_.SetRedraw(true);
  section_row_.SetRedraw(true);
  RecalcLayout();
}

// ---------------------------------------------------------------------------------------------
// Painting

COLORREF CCtrlTab2DEx::DrawerTabColour() const {
  // The selected-tab colour of the current Drawer, falling back to the row's selected-tab colour.
  COLORREF c = drawer_row_.GetTabSelectedBkColor(current_drawer_);
  if (c == kDefaultColor) c = drawer_row_.colours().clrSelectedTab;
  // Without a current Drawer or any colour the background matches a default selected face.
  if (c == kDefaultColor) c = 0xFFFFFF;
  // Only the low 24 bits are kept, so any high byte is dropped.
  return c & 0xFFFFFF;
}

void CCtrlTab2DEx::Paint(Canvas& dc) {
  const Rect client = GetClientRect();
  COLORREF c = DrawerTabColour();
  COLORREF light = Lighten(c, 120);
  // Top and bottom Drawer rows get a gradient at angle 270, and side rows one at angle 180.
  // Positions 1, 3 and 5 start with the full colour, and the others with the lightened one.
  int angle = drawer_position_ <= 1 ? 270 : 180;
  bool tab_first = drawer_position_ == 1 || drawer_position_ == 3 || drawer_position_ == 5;
  dc.FillGradient(client, tab_first ? c : light, tab_first ? light : c, angle);
  if (!page_rect_.IsEmpty()) {
    Rect pw = PageWindowRect();
    // The outline lies one pixel outside the page window rect on the left and top, and on its
    // right and bottom edges.
    Point frame[4] = {{pw.left - 1, pw.top - 1},
                      {pw.right, pw.top - 1},
                      {pw.right, pw.bottom},
                      {pw.left - 1, pw.bottom}};
    dc.PolygonOutline(frame, VisualManager::Current().TabFrame().dark);
  }
  // The corner uses the Drawer row background, or the face colour when that is kDefaultColor.
  if (!corner_rect_.IsEmpty())
    dc.FillRect(corner_rect_, drawer_row_bk_ == kDefaultColor ? VisualManager::Current().Face()
                                                              : (drawer_row_bk_ & 0xFFFFFF));
}

void CCtrlTab2DEx::PaintSectionRowBackground(CCtrlTabEx& row, Canvas& dc, const Rect& rect) {
  // Everything of the control beyond the Drawer row.
  const TabRowAxes drawer_axes(drawer_position_);
  Rect band = GetClientRect();
  // The band is the client rect with the Drawer row's side cut back to the row's inner edge, that
  // is, all of the control beyond the Drawer row.
  drawer_axes.OuterEdge(band) = drawer_axes.InnerEdge(drawer_rect_);
  const Rect& origin = row.WindowRect();
  // Converted to the row's own coordinates, so the gradient lines up with the one Paint draws
  // across the control.
  band.Offset(-origin.left, -origin.top);
  COLORREF c = DrawerTabColour();
  dc.Save();
  dc.ClipRect(rect);
  // Drawn with the same colours and angle as Paint, clipped to the requested rect, so the row
  // blends into the control behind it.
  if (row.colours().bGradientBackground) {
    COLORREF light = Lighten(c, 120);
    int p = drawer_position_;
    bool tab_first = p == 1 || p == 3 || p == 5;
    dc.FillGradient(band, tab_first ? c : light, tab_first ? light : c, p <= 1 ? 270 : 180);
  } else {
    dc.FillRect(band, c);
  }
  dc.Restore();
}
