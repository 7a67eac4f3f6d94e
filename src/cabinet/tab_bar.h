#pragma once

// A thin strip that hosts one tab row along a side of its parent, and the Page-Tab bar built on
// it, which shows the Page-Tabs of the current Section. The bar's widget belongs to the bar
// object (it is never handed to GTK's ownership), so a host window that is destroyed while the
// bar sits inside it can only take the bar out, never destroy it.

#include <gtkmm/container.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cabinet/ctrl_tab_ex.h"
#include "cabinet/drop_target.h"
#include "cabinet/section_pages_entry.h"
#include "platform/tab_window.h"

class CQV_WEBView;

// Sides of the parent a bar can sit on.
enum TabBarSide : int { kBarTop = 1, kBarRight = 2, kBarBottom = 3, kBarLeft = 4 };

// Owner callback codes.
enum TabBarCode : int { kBarContextMenu = 1, kBarChanging = 2, kBarChanged = 3 };

class CCtrlTabBar;

// The Section that holds a bar hears through this what the user does with it: the code, the tab
// index, after a change the new Page-Tab's view (or null), and for the context menu its point in
// the tab row's coordinates. A Section sets itself as the owner while it holds the bar and takes
// itself off (SetOwner(nullptr)) when it lets go, before either goes.
class CCtrlTabBarOwner {
 public:
  virtual void OnBarEvent(CCtrlTabBar& bar, int code, int index, CQV_WEBView* view,
                          Point point) = 0;

 protected:
  ~CCtrlTabBarOwner() = default;
};

inline constexpr int kTabBarId = 102;
inline constexpr int kTabBarRowId = 100;
inline constexpr int kMinTabBarThickness = 23;

class CCtrlTabBar {
 public:
  CCtrlTabBar();
  virtual ~CCtrlTabBar();
  CCtrlTabBar(const CCtrlTabBar&) = delete;
  CCtrlTabBar& operator=(const CCtrlTabBar&) = delete;

  // Makes the bar's hidden 10 x 10 widget; with a parent it is parked there. False when it
  // exists already.
  virtual bool Create(Gtk::Container* parent, int id);
  bool HasWindow() const { return widget_ != nullptr; }
  PlacementContainer* widget() const { return widget_.get(); }
  int id() const { return id_; }

  virtual CQV_WEBView* GetActiveItemWindow() const { return nullptr; }
  virtual int GetSide() const { return side_; }
  virtual int GetItemCount() const { return 0; }
  // Works out where the bar goes in a parent of the given client size and returns that strip
  // (empty when the bar cannot place itself). The caller puts the widget there.
  virtual Rect PlaceInParent(int width, int height);
  virtual void ApplyTabSettings(const CtrlTabExSettings&) {}
  virtual void PlaceTabWindow(int width, int height);

  // The height for the top and bottom sides, the width for the others.
  int GetThickness() const;
  bool HasFocus() const;
  bool IsVisible() const;
  void Show(bool show);
  // The widget's client size as last placed.
  int Width() const { return width_; }
  int Height() const { return height_; }

  CCtrlTabEx& TabWindow() { return tab_; }
  CtrlTabExSettings& Settings() { return settings_; }

  // Moves the widget into `container` (or out of any, for null), keeping it alive on the way.
  void Reparent(Gtk::Container* container);
  // The parked parent given to Create.
  Gtk::Container* Home() const { return home_; }

  // The Section holding the bar, or null.
  void SetOwner(CCtrlTabBarOwner* owner) { owner_ = owner; }
  CCtrlTabBarOwner* Owner() const { return owner_; }
  // Set by the host window holding the bar: lays the host out again.
  std::function<void()> relayout_parent;

 protected:
  void Report(int code, int index, CQV_WEBView* view, Point point = {});
  virtual void OnContextMenu(int x, int y, bool from_tab_window);

  CCtrlTabEx tab_;
  CCtrlTabBarOwner* owner_ = nullptr;
  int side_ = kBarBottom;
  CtrlTabExSettings settings_;
  std::unique_ptr<PlacementContainer> widget_;
  Gtk::Container* home_ = nullptr;
  int id_ = 0;
  int thickness_ = 0;
  int width_ = 10;
  int height_ = 10;
};

class CCtrlWEBBar : public CCtrlTabBar, private TabRowOwner {
 public:
  CCtrlWEBBar();
  ~CCtrlWEBBar() override;

  bool Create(Gtk::Container* parent, int id) override;
  CQV_WEBView* GetActiveItemWindow() const override;
  int GetItemCount() const override;
  Rect PlaceInParent(int width, int height) override;
  void PlaceTabWindow(int width, int height) override;

  // Keeps the handler of what is dropped on the bar; the bar takes drops from its creation on.
  // Only the first call counts.
  void EnableDrop(CQV_TabDropHandler* handler);
  CQV_TabDropHandler* DropOwner() const { return drop_owner_; }
  CQV_DropTarget& DropTarget() { return drop_target_; }
  void SetImageCallbacks(TabImagePainter* painter);
  // Makes the tab row and fills it from the held list; true when there are Page-Tabs.
  bool BuildTabs();
  // Takes `list` and `current` and changes only the tabs that differ. Does nothing while
  // updates are suspended. The owner hears nothing of the tabs this inserts, removes or
  // activates.
  int SetItems(const PageTabList* list, int current);
  void ClearItems();
  void UpdateItemImage(int index);
  void UpdateItemLabel(int index);
  void UpdateItemTip(int index);
  void RefreshItemTexts();
  std::string GetItemLabel(int index) const;
  std::string GetItemTip(int index) const;
  // A point in the bar's coordinates: -2 outside the bar, -1 on no tab, else the tab index.
  int HitTestTab(int x, int y) const;
  int GetCurrentIndex() const { return current_; }
  const PageTabList* GetItems() const { return list_; }
  // The Page-Tab id that the tab at `index` stands for (0 for none).
  uint64_t GetTabEntryId(int index) const;

  // Suspends (nested) and resumes SetItems.
  void SuspendUpdates() { ++suspended_; }
  void ResumeUpdates() {
    if (suspended_ > 0) --suspended_;
  }
  bool UpdatesSuspended() const { return suspended_ > 0; }

 protected:
  void OnContextMenu(int x, int y, bool from_tab_window) override;

 private:
  bool OnTabChanging(CCtrlTabEx& row, int index) override;
  void OnTabChanged(CCtrlTabEx& row, int index, int previous) override;
  void OnTabChanged(int index);
  int InsertEntryTab(int position, const PageTabEntry& entry);
  bool TabMatches(int tab, const PageTabEntry& entry) const;
  bool IconsInTabs() const;

  TabImagePainter* image_painter_ = nullptr;
  const PageTabList* list_ = nullptr;
  int current_ = -1;
  int suspended_ = 0;
  // Set while the bar itself changes its tabs, which the owner must not hear of.
  int syncing_ = 0;
  CQV_TabDropHandler* drop_owner_ = nullptr;
  CQV_DropTarget drop_target_;
};

// The page-state picture of a Page-Tab icon kind (16 x 16, or 32 x 32 when large); null for a
// kind without one. Made once per process and shared.
Glib::RefPtr<Gdk::Pixbuf> GetPageStateIcon(int state, bool large);

// The Page-Tab label for a title and address with a tab text length (-1 for no limit).
std::string PageTabLabel(const std::string& title, const std::string& address, int length);
// The tooltip for a label, title and address; a "file:" address of this computer becomes its
// local path, which is why it is taken by reference.
std::string PageTabTip(const std::string& label, const std::string& title, std::string& address);
