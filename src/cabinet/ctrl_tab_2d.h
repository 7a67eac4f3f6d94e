#pragma once

// The two-row tab control that shows one Cabinet: an outer row of Drawer tabs, an inner row with
// the Section tabs of the current Drawer, and the page area in which the current Section's window
// is shown. A hidden third row stores the Section tabs of every Drawer, Drawer by Drawer, and the
// Section row is refilled from it when the Drawer changes. The owner hears of every change
// through one callback; the two codes sent before a change can refuse it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cabinet/ctrl_tab_ex.h"
#include "platform/byte_archive.h"
#include "platform/drawing.h"
#include "platform/tab_window.h"

class CCtrlTab2DEx;

// The appearance record: 268 bytes when stored, in this field order.
struct CCtrlTab2DSettings {
  int32_t nFrameMarginH = 5;
  int32_t nFrameMarginV = 5;
  int32_t nFrameColorMode = 0;
  COLORREF clrFrame = kDefaultColor;
  int32_t nFrameOption = 0;
  COLORREF clrDrawerRowBk = kDefaultColor;
  COLORREF clrDrawerTabBk = kDefaultColor;
  COLORREF clrDrawerText = kDefaultColor;
  COLORREF clrDrawerSelTabBk = kDefaultColor;
  COLORREF clrDrawerSelText = kDefaultColor;
  COLORREF clrDrawerFlyby = kDefaultColor;
  int32_t bDrawerGradientBk = 0;
  int32_t bDrawerGradientTabs = 1;
  int32_t nDrawerStyle = 4;
  int32_t nDrawerPosition = 1;
  int32_t bDrawerVisible = 1;
  int32_t nDrawerMargin = 2;
  int32_t bDrawerBold = 1;
  int32_t bDrawerUnderline = 1;
  LOGFONT lfDrawerFont{};
  int32_t nDrawerImageMode = 0;
  int32_t nDrawerImagePosition = 1;
  COLORREF clrSectionRowBk = kDefaultColor;
  COLORREF clrSectionTabBk = kDefaultColor;
  COLORREF clrSectionText = kDefaultColor;
  COLORREF clrSectionSelTabBk = kDefaultColor;
  COLORREF clrSectionSelText = kDefaultColor;
  COLORREF clrSectionFlyby = kDefaultColor;
  int32_t bSectionGradientBk = 0;
  int32_t bSectionGradientTabs = 1;
  int32_t nSectionStyle = 4;
  int32_t nSectionPosition = 1;
  int32_t bSectionVisible = 1;
  int32_t nSectionMargin = 2;
  int32_t bSectionBold = 1;
  int32_t bSectionUnderline = 1;
  LOGFONT lfSectionFont{};
  int32_t nSectionImageMode = 0;
  int32_t nSectionImagePosition = 1;

  bool operator==(const CCtrlTab2DSettings&) const = default;
};
inline constexpr std::size_t kTab2DSettingsBytes = 268;

// The record's 268 bytes, little-endian, in field order.
void WriteTab2DSettingsRecord(ArchiveWriter& out, const CCtrlTab2DSettings& s);
// Reads 268 bytes into a record; throws ArchiveShortReadError, having changed nothing, when
// fewer are left.
CCtrlTab2DSettings ReadTab2DSettingsRecord(ArchiveReader& in);
// The archived form inside the saved state: a byte 1 and the record.
void ArchiveTab2DSettings(ArchiveWriter& out, const CCtrlTab2DSettings& s);
// Reads the archived form: a flag byte 0 reads nothing more and keeps `s`; any other flag is
// followed by the record, which replaces `s` only when it was read whole (then checked with
// SanitizeTab2DSettings). Returns whether a record was read; throws when short.
bool UnarchiveTab2DSettings(ArchiveReader& in, CCtrlTab2DSettings& s);
// Resets every stored value that lies outside what the control accepts to its default, and
// keeps values in range bit for bit: styles 4-7, positions 0-5, image positions 1-4, margins
// 0-64, the frame colour mode 0-2, switches 0 or 1, and fonts whose face name is terminated
// valid text with a height of at most 200 pixels (else "no font set").
void SanitizeTab2DSettings(CCtrlTab2DSettings& s);

// One Drawer's bookkeeping.
struct CCtrlTab2DItem {
  int first_store_index = 0;
  int section_count = 0;
  int current_section = -1;
  // The page windows of the Sections, not owned. Each entry forgets its window when the window
  // is destroyed by its owner, so no stale pointer is ever used.
  using Page = WeakWidget;
  std::vector<std::unique_ptr<Page>> pages;
};

// What the control tells its owner. The two "changing" events come before a change, and an
// answer of 0 refuses it.
enum Tab2DEvent : int {
  kTab2DDrawerChanging = 1,
  kTab2DDrawerChanged = 2,
  kTab2DSectionChanging = 3,
  kTab2DSectionChanged = 4,
  // A context menu was asked for at `point`, in the control's coordinates.
  kTab2DContextMenu = 5,
};

// The owner of the control (the cabinet controller) hears of its events through this: the
// event, the Drawer, the Section and the point of a context menu. An answer of 0 to a "changing"
// event refuses the change. The owner outlives the control's use, or takes itself off
// (SetOwner(nullptr)) when it lets go of the control.
class CCtrlTab2DOwner {
 public:
  virtual int OnTabEvent(CCtrlTab2DEx& control, Tab2DEvent event, int drawer, int section,
                         Point point) = 0;

 protected:
  ~CCtrlTab2DOwner() = default;
};

// The second tab colour of the current visual style, or the button face.
COLORREF GetVisualStyleTabColor(bool second);

// The face of every Section tab without a colour of its own under the 2003 style.
inline constexpr COLORREF kVisualStyleSectionTabColor = 0xD3D1D3;
// The colours that the current visual style gives a Section tab without colours of its own:
// under the 2003 style every such tab has the same face, and the selected one the style's own
// selected colour; the result is then true. Under any other style the result is false, and the
// caller takes the next colours of its colour cycle.
bool GetVisualStyleSectionColors(COLORREF* normal, COLORREF* selected);

// The rectangles of one layout.
struct Tab2DLayout {
  Rect drawer;
  Rect section;
  Rect page;
  Rect corner;
};
// Places the Drawer band (thickness d), the Section band (thickness s) and the page in a
// client area of w x h. `corner` is the Section band's thickness when the frame option is 0.
Tab2DLayout ComputeTab2DLayout(int drawer_position, int section_position, int w, int h, int d,
                               int s, int corner);

class CCtrlTab2DEx final : private TabRowOwner, private TabRowBackgroundPainter {
 public:
  explicit CCtrlTab2DEx(bool auto_delete = false);
  ~CCtrlTab2DEx();
  CCtrlTab2DEx(const CCtrlTab2DEx&) = delete;
  CCtrlTab2DEx& operator=(const CCtrlTab2DEx&) = delete;

  // Creates the control and its three rows. Headless without a display or when asked.
  bool Create(const Rect& rect, int id, bool headless = false);
  bool HasWindow() const { return created_; }
  // The auto-delete flag given at construction; the owner deletes the object (see CCtrlTabEx).
  bool AutoDelete() const { return auto_delete_; }
  Gtk::Widget* widget() const { return container_.get(); }
  void MoveWindow(const Rect& rect);
  Rect GetClientRect() const { return Rect{0, 0, client_w_, client_h_}; }
  void SetRedraw(bool on);
  void SetTextMetrics(TextMetrics* metrics);

  // ---- content ----
  int InsertItem(int position, const CtrlTabExItem& item);
  int InsertSubItem(int drawer, int position, const CtrlTabExItem& item, Gtk::Widget* page);
  Gtk::Widget* SetPageWindow(int drawer, int section, Gtk::Widget* window);
  Gtk::Widget* GetPageWindow(int drawer, int section) const;
  int RemoveAll(bool destroy_pages, bool redraw);
  intptr_t GetSectionData(int drawer, int section) const;
  int GetDrawerSection(int drawer) const;
  int IsSectionEnabled(int drawer, int section) const;
  COLORREF GetDrawerTabColor(int drawer, unsigned which, bool use_default) const;
  int GetDrawerCount() const { return drawer_row_.GetTabsNum(); }
  int GetSectionCount(int drawer) const;
  int GetCurrentDrawer() const { return current_drawer_; }
  int GetCurrentSection() const { return current_section_; }

  // ---- selection ----
  int SelectDrawer(int drawer);
  int SelectSection(int drawer, int section, bool keep_drawer = false);
  // 0 outside; else 1 with the area code in `area` and a tab index or -1 in `tab`.
  int HitTest(int x, int y, int* tab, int* area) const;

  // ---- layout of the rows ----
  int SetDrawerPosition(int position);
  int SetSectionPosition(int position);
  // Where each row lies now (0..5, the values the setters take).
  int GetDrawerPosition() const { return drawer_position_; }
  int GetSectionPosition() const { return section_position_; }
  void SetDrawerStyle(int style);
  void SetSectionStyle(int style);
  void ShowDrawerRow(bool show);
  void ShowSectionRow(bool show);
  void SetDrawerMargin(int pixels);
  void SetSectionMargin(int pixels);
  void SetFrameOption(int value);
  void SetFrameJoinsRow(bool on);
  void RecalcLayout(int width = -1, int height = -1);
  int GetSectionRowThickness() const;
  const Rect& DrawerRect() const { return drawer_rect_; }
  const Rect& SectionRect() const { return section_rect_; }
  const Rect& PageRect() const { return page_rect_; }
  const Rect& CornerRect() const { return corner_rect_; }
  Rect PageWindowRect() const;

  // ---- appearance ----
  void SetDrawerRowBkColor(COLORREF colour);
  void SetSectionRowBkColor(COLORREF colour);
  void SetDrawerTabBkColor(COLORREF colour);
  void SetSectionTabBkColor(COLORREF colour);
  void SetSectionBold(bool on);
  void SetSectionUnderline(bool on);
  void SetSectionFont(const LOGFONT& font);
  void SetSectionImageMode(int mode);
  void SetSectionImagePosition(int position);
  void SetFrameColor(COLORREF colour);
  void SetFrameColorMode(int mode);
  void SetSectionTabSelColor(int drawer, int section, COLORREF colour);
  void GetSettings(CCtrlTab2DSettings& s) const;
  void SetSettings(const CCtrlTab2DSettings& s, bool keep_styles_and_positions = false,
                   bool keep_visibility = false);

  // Paints the control's own background, page frame and corner (client coordinates).
  void Paint(Canvas& dc);
  // The painter the control installs into the Section row while its background gradient is on.
  void PaintSectionRowBackground(CCtrlTabEx& row, Canvas& dc, const Rect& rect);

  CCtrlTabEx& DrawerRow() { return drawer_row_; }
  CCtrlTabEx& SectionRow() { return section_row_; }
  CCtrlTabEx& Store() { return store_; }
  int RedrawOffCount() const { return redraw_off_; }
  int FrameJoinsRow() const { return frame_joins_row_; }
  int FrameOption() const { return frame_option_; }

  // The owner, set before use; null for none.
  void SetOwner(CCtrlTab2DOwner* owner) { owner_ = owner; }
  CCtrlTab2DOwner* Owner() const { return owner_; }
  // Focus flags (low byte: a left click focuses the control; 0x10000000: a right click too),
  // the keep-focus switch and where vertical Section rows are measured.
  uint32_t focus_flags = 0;
  int keep_focus = 0;
  int measure_vertical_on_store = 1;

 private:
  // The Drawer and Section rows' changes.
  bool OnTabChanging(CCtrlTabEx& row, int index) override;
  void OnTabChanged(CCtrlTabEx& row, int index, int previous) override;
  void PaintRowBackground(CCtrlTabEx& row, Canvas& dc, const Rect& rect) override {
    PaintSectionRowBackground(row, dc, rect);
  }
  int OnDrawerChanging(int drawer);
  void OnDrawerChanged(int drawer, int old_drawer);
  int OnSectionChanging(int drawer, int section);
  void OnSectionChanged(int drawer, int section);
  int Notify(Tab2DEvent event, int drawer, int section, Point point = {});
  void CopySectionTab(int store_index, int row_position);
  void ShowPage(Gtk::Widget* page, bool show);
  void PlacePage(Gtk::Widget* page, const Rect& rect);
  void InvalidatePage();
  void RecomputeFirstIndices();
  void OnContextMenu(int x, int y);
  // Gives the focus to the control, or to its Drawer row, as a click that focuses it does.
  void TakeClickFocus();
  COLORREF DrawerTabColour() const;
  // Calls visit(field, kind, read, apply) for each field of the appearance record, in its stored
  // order: where GetSettings reads it in the control and how SetSettings applies it.
  template <typename Visit>
  static constexpr void ForEachSettingPlace(Visit&& visit);

  bool created_ = false;
  bool auto_delete_;
  int id_ = 0;
  int drawer_events_ = 1;
  int section_events_ = 1;
  CCtrlTabEx drawer_row_;
  CCtrlTabEx section_row_;
  CCtrlTabEx store_;
  int drawer_style_ = 4, drawer_position_ = 1, drawer_visible_ = 1;
  int section_style_ = 4, section_position_ = 1, section_visible_ = 1;
  std::vector<std::unique_ptr<CCtrlTab2DItem>> drawers_;
  int default_thickness_ = 20;
  CCtrlTab2DOwner* owner_ = nullptr;
  int current_drawer_ = -1;
  int current_section_ = -1;
  int frame_margin_h_ = 5, frame_margin_v_ = 5;
  int frame_option_ = 0;
  int frame_joins_row_ = 0;
  COLORREF drawer_row_bk_ = kDefaultColor;
  COLORREF drawer_tab_bk_ = kDefaultColor;
  int frame_colour_mode_ = 0;
  COLORREF frame_colour_ = kDefaultColor;
  Rect drawer_rect_, section_rect_, page_rect_, corner_rect_;
  COLORREF section_row_bk_ = kDefaultColor, section_text_ = kDefaultColor,
           section_tab_bk_ = kDefaultColor, section_sel_tab_bk_ = kDefaultColor,
           section_sel_text_ = kDefaultColor, section_flyby_ = kDefaultColor;
  int nc_border_h_ = 1, nc_border_v_ = 1;
  int redraw_off_ = 0;
  int client_w_ = 0, client_h_ = 0;
  std::unique_ptr<PlacementContainer> container_;
  // The row the user clicked last, whose menu the keyboard opens while the control keeps the
  // focus; null before any click.
  CCtrlTabEx* keyboard_row_ = nullptr;
  // The button of the click that focused the control, until its release; 0 for none.
  unsigned focus_button_ = 0;
  std::vector<Rect> invalidated_;

 public:
  // Rectangles the control asked to repaint (for tests).
  std::vector<Rect> TakeInvalidated() {
    std::vector<Rect> out;
    out.swap(invalidated_);
    return out;
  }

 private:
  void Invalidate(const Rect& r);
};
