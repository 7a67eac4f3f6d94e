#pragma once

// The main window's side bar: a task pane docked at the left of the main frame. Its first page,
// "Desktop Manager", offers the most used commands as groups of text links; the desktop adds
// the Favorites, History and Cabinets pages after the first Library load, each holding one
// window that fills the pane. The pane sizes those windows to its height, forwards the
// rows the user chooses in the trees on its pages to the desktop and shows no context menu.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/image_lists.h"

class CQVO_Desktop;
class CQV_SideBar;
namespace Gtk {
class TreeView;
}  // namespace Gtk

// A side-bar page object that owns its window (the History page is one).
class ISideBarPage {
 public:
  virtual ~ISideBarPage() = default;
  // Brings the page's content up to date in place.
  virtual void Refresh(CQV_SideBar* pane) = 0;
  // Removes every item of the page's window.
  virtual void Clear() = 0;
  // Clears the page's window and fills it from its source.
  virtual bool Fill() = 0;
  // Makes the page's window, to be shown in `parent`; false when that failed.
  virtual bool Create(CQV_SideBar& parent) = 0;
  // The window the side bar shows for the page.
  virtual Gtk::Widget* GetWindow() = 0;
  virtual std::string GetCaption() const = 0;
  // Opens an address chosen on the page.
  virtual void OpenLink(const std::string& address) = 0;
};

class CQV_SideBar : public Gtk::Box {
 public:
  // The height a page window is added with, and what the layout keeps free above the first
  // page window (the Favorites tree, under its two tasks) and above every other one.
  static constexpr int kPageWindowHeight = 300;
  static constexpr int kFirstWindowMargin = 95;
  static constexpr int kOtherWindowMargin = 70;
  // The task picture of the Favorites tasks in the task image list.
  static constexpr int kFavoritesTaskImage = 5;

  CQV_SideBar();
  ~CQV_SideBar() override;
  CQV_SideBar(const CQV_SideBar&) = delete;
  CQV_SideBar& operator=(const CQV_SideBar&) = delete;

  // Builds the caption, the task pictures and the Desktop Manager page. Runs once, from the
  // constructor; false when the pictures could not be had (the page is built without them).
  bool OnCreate();

  // ---- pages, groups, tasks ----
  // Adds a page with `caption`; returns its index.
  int AddPage(const std::string& caption);
  // Adds a group to page `page`, titled `caption` (an untitled group has no title row and
  // cannot be collapsed); the special group is drawn apart. Returns the group's index, -1 for
  // a page that does not exist.
  int AddGroup(int page, const std::string& caption, bool special = false);
  // Adds a task to group `group` that sends command `command` to the main frame; `image` is an
  // index in the task image list, -1 for none. Returns the task's index in its group, -1 for a
  // group that does not exist.
  int AddTask(int group, const std::string& label, int image, unsigned command);
  // Places `window` inside group `group`, `height` pixels high until the layout sizes it. With
  // `auto_destroy` the pane owns the window; otherwise the caller does and the pane only lets
  // go of it. Returns the window's index among the page windows, or -1 (nothing added) for a group
  // that does not exist or no window; a refused window given with `auto_destroy` is destroyed.
  int AddPageWindow(int group, Gtk::Widget* window, int height, bool auto_destroy,
                    unsigned user_data = 0);
  void CollapseGroup(int group, bool collapse);
  bool IsGroupCollapsed(int group) const;

  // Sets the height of every page window to the pane's client height less 95 pixels for the
  // first one and 70 for the others, never below 0. Returns how many page windows there are.
  int LayoutPageWindows();
  // The height the layout gives page window `index` in a pane `client_height` pixels high.
  static int PageWindowHeight(int index, int client_height);

  // The height of the pane's page area, as last laid out.
  int ClientHeight() const { return client_height_; }
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  int GetActivePage() const { return active_; }
  // Makes page `page` current; false (nothing changes) when there is no such page.
  bool SetActivePage(int page);
  std::string GetPageCaption(int page) const;

  // ---- what the program sees of the pane ----
  // Where tree selections go (the desktop, which sets itself when it adds its pages).
  void SetDesktop(CQVO_Desktop* desktop) { desktop_ = desktop; }
  // Hands the row the user chooses in `tree` (a click of the first button on the row, not on its
  // expander arrow, that selects it, or Enter on the selected row) to the desktop's
  // OnSideBarTreeNotify with `tree_id` and the row's path. A selection that the tree or the
  // program makes, or that the arrow keys move, is handed to nobody.
  void WatchTree(Gtk::TreeView& tree, unsigned tree_id);
  // While one of these lives, no tree selection reaches the desktop: the program is filling
  // or emptying a tree, and the selections that causes are nobody's choice.
  class QuietTrees {
   public:
    explicit QuietTrees(CQV_SideBar* pane);
    ~QuietTrees();
    QuietTrees(const QuietTrees&) = delete;
    QuietTrees& operator=(const QuietTrees&) = delete;

   private:
    CQV_SideBar* pane_;
  };
  // Runs after the current page changed (by the program or by the user).
  sigc::signal<void(int)>& signal_active_page_changed() { return active_page_changed_; }

  // For tests and the layout: the page windows in the order added, the tasks of a group, the
  // group's title row.
  std::vector<Gtk::Widget*> PageWindows() const;
  std::vector<Gtk::Button*> GroupTasks(int group) const;
  std::string GroupCaption(int group) const;
  bool IsSpecialGroup(int group) const;
  int GroupPage(int group) const;
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  Gtk::Button& PreviousPageButton() { return previous_; }
  Gtk::Button& NextPageButton() { return next_; }
  const CImageList& TaskImages() const { return task_images_; }

 private:
  struct Page;
  struct Group;
  void OnStackAllocated(Gtk::Allocation& allocation);
  void UpdateNavigation();
  void OnTreeSelectionChanged(Gtk::TreeView* tree, unsigned tree_id);

  Gtk::Label caption_;
  Gtk::Box navigation_{Gtk::ORIENTATION_HORIZONTAL, 2};
  Gtk::Button previous_;
  Gtk::Button next_;
  Gtk::Label page_caption_;
  Gtk::Stack stack_;
  std::vector<std::unique_ptr<Page>> pages_;
  std::vector<std::unique_ptr<Group>> groups_;
  // The windows placed through AddPageWindow, in the order added. Each is watched with a weak
  // pointer, since a window the pane does not own may go before the pane does.
  struct PageWindow;
  std::vector<std::unique_ptr<PageWindow>> page_windows_;
  CImageList task_images_;
  CQVO_Desktop* desktop_ = nullptr;
  int active_ = 0;
  int quiet_ = 0;
  int client_height_ = 0;
  sigc::connection layout_idle_;
  sigc::signal<void(int)> active_page_changed_;
};
