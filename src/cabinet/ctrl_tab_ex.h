#pragma once

// The program's tab window: one row of tabs at any of six sides of its window, in one of four
// styles, with its own layout, scrolling, hit testing, painting and scroll buttons. Every row of
// tabs in the program is one of these. The core works without a display ("headless"), which is
// how the layout and the painters are tested; with a display it owns a TabRowWidget.
//
// Its code lies in three files, one concern each: ctrl_tab_ex_layout.cpp holds the model (the
// tabs, their records and the appearance) with the layout, scrolling and hit testing;
// ctrl_tab_ex_paint.cpp the painters; ctrl_tab_ex.cpp the window, its widget and its events.
// Where the row lies is mapped to x and y by TabRowAxes alone.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cabinet/ctrl_tab_ex_layout.h"
#include "cabinet/ctrl_tab_ex_paint.h"
#include "platform/drawing.h"
#include "platform/tab_window.h"

class CCtrlTabEx;

// The owner of a tab row hears of changes of the active tab: it may refuse a change before it
// is made, and is told of it once it is made. An owner outlives the row it owns, or takes itself
// off (SetCallbacks(nullptr)) before it goes.
class TabRowOwner {
 public:
  // False refuses the change to `new_index`.
  virtual bool OnTabChanging(CCtrlTabEx& row, int new_index) = 0;
  virtual void OnTabChanged(CCtrlTabEx& row, int new_index, int previous) = 0;

 protected:
  ~TabRowOwner() = default;
};

// Measures and draws the images of the tabs whose image is drawn by someone else than the row
// (kTabImageOwnerDrawn). It outlives the row, or is taken off before it goes.
class TabImagePainter {
 public:
  // The size of the image of `image_id` (0: the size every such image is given room for);
  // `large` asks for the large form.
  virtual void GetPageTabImageSize(CCtrlTabEx& row, intptr_t image_id, bool large, int* width,
                                   int* height) = 0;
  virtual void DrawPageTabImage(CCtrlTabEx& row, intptr_t image_id, Canvas& dc, int left, int top,
                                unsigned enabled, int image_mode) = 0;

 protected:
  ~TabImagePainter() = default;
};

// Paints the background of a tab row in place of the row's own. It outlives the row, or is
// taken off before it goes.
class TabRowBackgroundPainter {
 public:
  virtual void PaintRowBackground(CCtrlTabEx& row, Canvas& dc, const Rect& rect) = 0;

 protected:
  ~TabRowBackgroundPainter() = default;
};

class CCtrlTabEx : public TabRowHandler {
 public:
  explicit CCtrlTabEx(bool delete_on_destroy = false);
  ~CCtrlTabEx() override;
  CCtrlTabEx(const CCtrlTabEx&) = delete;
  CCtrlTabEx& operator=(const CCtrlTabEx&) = delete;

  // ---- creation and window ----
  // Creates the window with a creation style (which fixes for the window's life whether it has
  // scroll buttons, styles 1-4, and hover highlighting, style 4) at a location. With `headless`
  // no widget is made; so it is too when there is no display.
  bool Create(int style, const Rect& rect, int id, int location, bool headless = false);
  bool HasWindow() const { return created_; }
  // Whether the owner asked the object to end with its window. Widgets here are owned by their
  // owners, so the owner deletes the object itself; the flag is kept for it to read.
  bool DeletesOnDestroy() const { return delete_on_destroy_; }
  Gtk::Widget* widget() const { return widget_.get(); }
  int id() const { return id_; }
  // Moves the window to a rectangle of its parent, and runs the size handling.
  void MoveWindow(const Rect& rect);
  const Rect& WindowRect() const { return window_rect_; }
  Rect GetClientRect() const { return Rect{0, 0, client_w_, client_h_}; }
  void ShowWindow(bool show);
  bool IsWindowVisible() const { return visible_; }
  // Drawing on (true) or off (false); counted, and a count back at 0 lays out again.
  void SetRedraw(bool on);
  int RedrawLock() const { return redraw_lock_; }
  void SetTextMetrics(TextMetrics* metrics) { metrics_ = metrics; }
  TextMetrics& metrics() const;

  // ---- owner notification ----
  // The owner hears of changes of the active tab through these two functions: the first may
  // refuse a change (0) before it is made, the second is told of it once it is made. Every
  // owner of a tab row in the program installs both.
  void SetCallbacks(TabRowOwner* owner) { owner_ = owner; }
  sigc::signal<void(int, int)>& signal_context_menu() { return context_menu_; }

  // ---- tabs ----
  int InsertTab(Gtk::Widget* page, const std::string& label, int position, int image_index = -1,
                bool detachable = false);
  int AddTab(Gtk::Widget* page, const std::string& label, int image_index = -1,
             bool detachable = false);
  int InsertItem(int position, const CtrlTabExItem& item);
  bool RemoveTab(int index, bool recalc = true);
  void RemoveAllTabs();
  bool SetActiveTab(int index);
  int GetActiveTab() const { return active_; }
  int GetTabsNum() const { return static_cast<int>(tabs_.size()); }
  const CCtrlTabExInfo* GetTabInfo(int index) const;
  bool GetItem(int index, CtrlTabExItem& item) const;
  bool SetItem(int index, const CtrlTabExItem& item);
  bool SetTabImage(int index, int kind, intptr_t value, int position,
                   Glib::RefPtr<Gdk::Pixbuf> image = {});
  bool SetTabLabel(int index, const std::string& label);
  std::string GetTabLabel(int index) const;
  std::string GetTabTooltip(int index) const;
  bool SetTabTooltip(int index, const std::string& text);
  unsigned GetTabState(int index, unsigned mask) const;
  intptr_t GetTabData(int index) const;
  int GetTabImagePosition(int index) const;
  COLORREF GetTabSelectedBkColor(int index) const;
  COLORREF GetTabSelectedTextColor(int index) const;
  COLORREF GetTabFlybyColor(int index) const;
  bool SetTabSelectedBkColor(int index, COLORREF colour);
  COLORREF GetTabColor(int index, unsigned which, bool use_default) const;
  void SetImageList(std::shared_ptr<TabImageList> list);
  const std::shared_ptr<TabImageList>& GetImageList() const { return image_list_; }
  void SetImageCallbacks(TabImagePainter* painter);
  void SetBackgroundCallback(TabRowBackgroundPainter* painter);
  bool HasBackgroundCallback() const { return background_painter_ != nullptr; }
  void SetManagePageWindows(bool on);

  // ---- appearance ----
  bool GetTabSettings(CtrlTabExSettings* settings) const;
  bool SetTabSettings(const CtrlTabExSettings* settings);
  bool SetTabStyle(int style);
  int GetTabStyle() const { return style_; }
  int GetCreationStyle() const { return creation_style_; }
  void SetLocation(int location);
  int GetLocation() const { return location_; }
  bool SetTabFont(LOGFONT& font);
  void GetTabFont(LOGFONT& font) const;
  void SetBoldSelected(bool on);
  bool GetBoldSelected() const { return bold_selected_; }
  void SetUnderlineFlyby(bool on);
  bool GetUnderlineFlyby() const { return underline_flyby_; }
  void SetMargin(int pixels);
  int GetMargin() const { return margin_; }
  void SetBackgroundColor(COLORREF colour);
  void SetTabBkColor(COLORREF colour);
  void SetSelectedTabBkColor(COLORREF colour);
  void SetTextColor(COLORREF colour);
  void SetSelectedTextColor(COLORREF colour);
  void SetFlybyTextColor(COLORREF colour);
  void SetGradient(bool on, COLORREF second);
  void SetTabGradient(bool on);
  bool SetImagePosition(int position);
  int GetImagePosition() const { return image_position_; }
  void SetImageMode(int mode) { image_mode_ = mode; }
  int GetImageMode() const { return image_mode_; }
  const CtrlTabExSettings& colours() const { return look_; }
  // The label cut to `limit` characters with "..." (unchanged for -1 or a short label).
  static std::string TruncateWithEllipsis(const std::string& label, int limit);

  // ---- layout, scrolling and hit testing ----
  void UpdateTabsHeight();
  int GetTabsHeight() const { return tabs_height_; }
  int GetTextHeight() const;
  int GetLabelWidth(const std::string& label) const;
  int GetMaxTabWidth() const;
  int GetRowThickness() const;
  Point GetTabImageSize(int index) const;
  Point GetCommonImageSize() const { return image_size_; }
  void RecalcLayout();
  bool EnsureVisible(int index);
  bool ScrollTabs(bool back);
  void UpdateScrollButtons();
  int HitTestTab(Point point) const;
  // 0 outside, 1 a tab whose image is enabled, 2 another tab, 3 the back button, 4 the forward
  // button, 5 elsewhere; the tab's index goes to `index` for 1 and 2.
  int HitTest(int x, int y, int* index) const;
  Rect GetTabRect(int index) const;
  const Rect& GetTabArea() const { return tab_area_; }
  const Rect& GetPageArea() const { return page_area_; }
  const CCtrlTabExButton& BackButton() const { return back_; }
  const CCtrlTabExButton& ForwardButton() const { return forward_; }
  bool HasScrollButtons() const { return has_buttons_; }
  int GetFirstVisibleTab() const { return first_visible_; }
  int GetScrollOffset() const { return scroll_offset_; }
  int GetHotTab() const { return hot_; }
  // The geometry of the row at its current location.
  TabRowAxes Axes() const { return TabRowAxes(location_); }
  int GetBorder() const;

  // ---- painting ----
  void Paint(Canvas& dc);
  void FillTabRowBackground(Canvas& dc, const Rect& rect);
  bool FillPageFrame(Canvas& dc, const Rect& rect);
  // The rectangle of the tab row inside the client area (used behind the buttons too).
  Rect RowRect() const;
  // Rectangles invalidated since the last call (for tests and for the widget).
  std::vector<Rect> TakeInvalidated();

  // ---- event handlers (also called by tests) ----
  void OnPaint(Canvas& canvas) override { Paint(canvas); }
  void OnSize(int width, int height) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void OnLeftButtonDown(int x, int y) override;
  void OnLeftButtonUp(int x, int y) override;
  void OnContextMenu(int x, int y) override;
  bool QueryTooltip(int x, int y, std::string& text, Rect& area) override;

  // Drag reordering (off unless switched on).
  void SetTabSwapping(bool on) { swap_tabs_ = on; }

 private:
  // ---- model and layout (ctrl_tab_ex_layout.cpp) ----
  bool IsOneNote() const { return style_ == kTabStyleOneNote; }
  int ImagePositionOf(const CCtrlTabExInfo& tab) const;
  // The length of a tab's image and label side by side, or of the longer one with
  // `stacked_padding` when the image stands above or below the label.
  int ContentWidth(int index, int stacked_padding) const;
  int FullExtent(int index, int one_note_thickness) const;
  LOGFONT NormalFont() const;
  LOGFONT BoldFont() const;
  LOGFONT UnderlineFont() const;
  LOGFONT BoldUnderlineFont() const;
  void BuildFonts();
  void RecomputeImageSize();
  std::vector<int> VisibleTabs() const;
  void LayoutTabs();
  // Tabs whose labels run along the row: at the top, the bottom and the two vertical locations.
  void LayoutTabsAlongRow();
  // Tabs stacked down a row at the left or the right, all as high as the row is thick.
  void LayoutSideRowTabs();
  void ShrinkTabsToFit(const std::vector<int>& visible, int across_start, int across_end,
                       int image_length);
  // Widens a selected tab's rectangle out of its row.
  void GrowSelectedTab(Rect& rect) const;
  void ApplyButtonGlyphs();
  void ResetScroll();
  void ClampOffset();
  // How far the row scrolls to move tab `index + 1` to where tab `index` is.
  int ScrollStep(int index) const;

  // ---- painters (ctrl_tab_ex_paint.cpp) ----
  COLORREF LabelColour(int index, bool selected) const;
  COLORREF FaceColour(int index, bool selected) const;
  // Joins a selected tab to the page area with a strip of its face colour.
  void DrawSelectedBridge(Canvas& dc, COLORREF face, const Rect& tab, const Rect& area,
                          int top_inset) const;
  // Fills a tab's face, the whole rectangle or only the polygon inside it.
  void FillFace(Canvas& dc, const Rect& face, COLORREF colour,
                std::span<const Point> polygon = {}) const;
  // The outline of a tab from points in shape coordinates of `frame` (see TabRowAxes), none
  // past the end of the row.
  std::vector<Point> ShapeOutline(const Rect& frame, std::initializer_list<Point> shape) const;
  // The client area from one pixel before the row's start on.
  Rect FromRowStart() const;
  void DrawTab(Canvas& dc, int index, bool selected);
  // Fills, outlines and labels a tab of a shaped style and joins a selected one to the page.
  struct ShapedTab;
  void PaintShapedTab(Canvas& dc, int index, bool selected, const ShapedTab& shape);
  void DrawTabOneNote(Canvas& dc, int index, bool selected);
  void DrawTabPageTab(Canvas& dc, int index, bool selected);
  void DrawTabRectangle(Canvas& dc, int index, bool selected);
  void DrawTabContent(Canvas& dc, const Rect& rect, int index, COLORREF colour);
  void DrawButton(Canvas& dc, const CCtrlTabExButton& button);

  // ---- window and events (ctrl_tab_ex.cpp) ----
  void Invalidate(const Rect& rect);
  void InvalidateAll() { Invalidate(GetClientRect()); }
  void RedrawTab(int index);

  // Window.
  bool created_ = false;
  bool delete_on_destroy_;
  int id_ = 0;
  int creation_style_ = 0;
  bool has_buttons_ = false;
  bool hover_highlight_ = false;
  Rect window_rect_;
  int client_w_ = 0;
  int client_h_ = 0;
  bool visible_ = true;
  std::unique_ptr<TabRowWidget> widget_;
  TextMetrics* metrics_ = nullptr;
  std::vector<Rect> invalidated_;
  sigc::signal<void(int, int)> context_menu_;

  // Tabs.
  std::vector<std::unique_ptr<CCtrlTabExInfo>> tabs_;
  int active_ = -1;
  int hot_ = -1;
  int pressed_ = -1;
  int next_id_ = 1;
  bool dragging_ = false;
  bool swap_tabs_ = false;
  std::shared_ptr<TabImageList> image_list_;

  // Own members.
  int redraw_lock_ = 0;
  int scroll_offset_ = 0;  // along the row
  CCtrlTabExButton back_;
  CCtrlTabExButton forward_;
  TabImagePainter* image_painter_ = nullptr;
  TabRowBackgroundPainter* background_painter_ = nullptr;
  LOGFONT lf_font_{};
  std::optional<LOGFONT> font_normal_, font_bold_, font_underline_, font_bold_underline_;
  CtrlTabExSettings look_;  // the colours and gradient switches
  int image_position_ = 1;
  int style_ = kTabStyleOneNote;
  int location_ = kTabLocationBottom;
  TabRowOwner* owner_ = nullptr;
  bool bold_selected_ = true;
  bool underline_flyby_ = true;
  bool manage_pages_ = true;
  int image_mode_ = 0;
  bool rounded_corners_ = false;
  int margin_ = 2;
  int text_align_ = TA_CENTER;
  int max_label_length_ = -1;

  // Layout state.
  Rect tab_area_;
  Rect page_area_;
  int tabs_height_ = 0;
  Point image_size_;
  int total_extent_ = 0;
  int first_visible_ = 0;
};
