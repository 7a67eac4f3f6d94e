#pragma once

// The two modal lists the user picks what to close from: the open Sections of the shown Cabinet
// and the Page-Tabs of a Section. Both show a check box per row, check all rows with Num + or
// "Select All", uncheck them with Num - or "Deselect All", toggle the selected row with Space,
// and offer their close button only while some row is checked.
//
// Pages and Sections may close on their own while a list is open (a page script closing its
// window, a queue dropping the oldest Page-Tab or Section), so the rows hold references to what
// they show and look it up again once the user has chosen.

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <string>
#include <vector>

#include "cabinet/section_pages.h"

class CQV_CabinetController;

class CQV_CheckListDlg : public Gtk::Dialog {
 public:
  ~CQV_CheckListDlg() override;

  // Shows the list until the user closes something (true) or cancels (false). A close that the
  // user does not confirm leaves the list open with its checks.
  bool RunModal();

  int RowCount() const;
  bool IsChecked(int row) const;
  // As a click on the row's check box.
  void ToggleRow(int row);
  void CheckAll(bool on);
  bool CloseEnabled() const;
  std::string RowText(int row, int column) const;
  // Whether the row is drawn bold in dark green (the current Section).
  bool RowHighlighted(int row) const;
  // A key pressed in the list; true when it was taken (it then goes no further).
  bool OnListKey(guint keyval, guint state);
  Gtk::TreeView& List() { return list_; }
  Gtk::ToolButton& SelectAllButton() { return select_all_; }
  Gtk::ToolButton& DeselectAllButton() { return deselect_all_; }
  Gtk::Button* CloseButton();

 protected:
  CQV_CheckListDlg(Gtk::Window* parent, const std::string& title, const std::string& caption,
                   const std::string& close_label);
  // A text column; `centred` centres its text; a width of -1 takes the rest of the row.
  void AddColumn(const std::string& title, bool centred, int width);
  void AddRow(const Glib::RefPtr<Gdk::Pixbuf>& icon, const std::vector<std::string>& texts,
              bool highlight);
  // The user chose to close the checked rows; false keeps the list open.
  virtual bool OnOK() = 0;
  std::vector<bool> Checks() const;
  // The width the columns share: the list's width without its scroll bar.
  static int ListWidth();

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns();
    Gtk::TreeModelColumn<bool> checked;
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> icon;
    Gtk::TreeModelColumn<Glib::ustring> text[4];
    Gtk::TreeModelColumn<int> weight;
    Gtk::TreeModelColumn<bool> highlight;
  };
  Gtk::TreeModel::Row RowAt(int row) const;
  void UpdateCloseButton();

  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::Label caption_;
  Gtk::Toolbar toolbar_;
  Gtk::ToolButton select_all_;
  Gtk::ToolButton deselect_all_;
  Gtk::TreeView list_;
  int text_columns_ = 0;
};

// The open Sections of the shown Cabinet; closes the checked ones.
class CQV_SectionTabsDlg : public CQV_CheckListDlg {
 public:
  CQV_SectionTabsDlg(Gtk::Window* parent, CQV_CabinetController& controller,
                     const std::vector<SectionRef>& sections);

 protected:
  bool OnOK() override;

 private:
  CQV_CabinetController& controller_;
  std::vector<std::weak_ptr<CQV_SectionPages>> sections_;
};

// The Page-Tabs of a Section but its first; marks the checked ones for closing and clears the
// mark of the others.
class CQV_PageTabsDlg : public CQV_CheckListDlg {
 public:
  CQV_PageTabsDlg(Gtk::Window* parent, CQV_CabinetController& controller, CQV_SectionPages& section,
                  const PageTabList& pages);

 protected:
  bool OnOK() override;

 private:
  CQV_CabinetController& controller_;
  std::weak_ptr<CQV_SectionPages> section_;
  PageTabList pages_;
};
