#pragma once

// The Customize sheet of the main window (View > Customize...): a modeless window with two
// pages. "Toolbars" shows and hides the bars, makes, renames and deletes the user's own
// toolbars, and switches the text labels; "Commands" puts any command a toolbar can hold on the
// chosen toolbar, takes buttons off it, moves them, and gives the web toolbar its default
// buttons back. While it is open the main frame is in customize mode.

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <string>

class CQV_MainFrame;

class CQV_CustomizeSheet : public Gtk::Dialog {
 public:
  explicit CQV_CustomizeSheet(CQV_MainFrame& frame);
  ~CQV_CustomizeSheet() override;

  // Shows the frame's bars and toolbars as they are now (after a change made elsewhere, such as
  // an Alt+drag on a toolbar), keeping what is chosen where it still exists.
  void Refresh();

  // The toolbar the Commands page edits: kWebToolbarIndex or a user toolbar's index.
  int ChosenToolbar() const;
  void ChooseToolbar(int toolbar);

  // The widgets, for the program's own tests of the sheet.
  Gtk::Notebook& Pages() { return pages_; }
  Gtk::TreeView& BarList() { return bars_; }
  Gtk::TreeView& CommandList() { return commands_; }
  Gtk::TreeView& ButtonList() { return buttons_; }
  Gtk::ComboBoxText& ToolbarChoice() { return toolbar_choice_; }
  Gtk::Button& NewButton() { return new_; }
  Gtk::Button& RenameButton() { return rename_; }
  Gtk::Button& DeleteButton() { return delete_; }
  Gtk::Button& AddButton() { return add_; }
  Gtk::Button& RemoveButton() { return remove_; }
  Gtk::Button& MoveUpButton() { return up_; }
  Gtk::Button& MoveDownButton() { return down_; }
  Gtk::Button& ResetButton() { return reset_; }
  Gtk::CheckButton& TextLabels() { return labels_; }

  // Rows of the bar list: the bar's switch command and, for a user toolbar, its index.
  struct BarColumns : Gtk::TreeModelColumnRecord {
    BarColumns() {
      add(shown);
      add(name);
      add(command);
      add(user_index);
    }
    Gtk::TreeModelColumn<bool> shown;
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<unsigned> command;
    Gtk::TreeModelColumn<int> user_index;  // -1 for the frame's own bars
  };
  // Rows of the command and button lists: a name and a command (0 for a separator; a group
  // title of the command list has the command kGroupRow), and whether the button shows on its
  // toolbar.
  struct ItemColumns : Gtk::TreeModelColumnRecord {
    ItemColumns() {
      add(name);
      add(command);
      add(shown);
    }
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<unsigned> command;
    Gtk::TreeModelColumn<bool> shown;
  };
  static constexpr unsigned kGroupRow = 0xFFFFFFFF;
  const BarColumns& BarColumnsOf() const { return bar_columns_; }
  const ItemColumns& ItemColumnsOf() const { return item_columns_; }

 private:
  Gtk::Widget& MakeToolbarsPage();
  Gtk::Widget& MakeCommandsPage();
  void FillBars();
  void FillButtons();
  void FillToolbarChoice();
  void UpdateSensitivity();
  // The user toolbar index of the bar list's chosen row, or -1.
  int ChosenUserBar() const;
  // The chosen row of the button list, or -1.
  int ChosenButton() const;
  void SelectButton(int row);
  void SelectUserBar(int index);

  void OnNewToolbar();
  void OnRenameToolbar();
  void OnDeleteToolbar();
  void OnAdd();
  void OnRemove();
  void OnMove(int step);
  void OnReset();
  // Asks for a toolbar's name in a small modal window; false when the user cancelled.
  bool AskToolbarName(const std::string& title, std::string& name);

  CQV_MainFrame& frame_;
  // Expires with the sheet: a question the sheet asks runs a loop of its own, inside which the
  // main window may close and take the sheet with it.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  Gtk::Dialog* asking_ = nullptr;  // the name window while it is open
  bool filling_ = false;  // set while the lists are filled, so that their signals change nothing
  Gtk::Notebook pages_;

  BarColumns bar_columns_;
  Glib::RefPtr<Gtk::ListStore> bar_store_;
  Gtk::TreeView bars_;
  Gtk::Button new_;
  Gtk::Button rename_;
  Gtk::Button delete_;
  Gtk::CheckButton labels_;

  ItemColumns item_columns_;
  Glib::RefPtr<Gtk::TreeStore> command_store_;
  Glib::RefPtr<Gtk::ListStore> button_store_;
  Gtk::ComboBoxText toolbar_choice_;
  Gtk::TreeView commands_;
  Gtk::TreeView buttons_;
  Gtk::Button add_;
  Gtk::Button remove_;
  Gtk::Button up_;
  Gtk::Button down_;
  Gtk::Button reset_;
};
