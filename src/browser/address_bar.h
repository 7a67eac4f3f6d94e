#pragma once

// The address bar: a toolbar with a text label "A&ddress:" and the address combo, a drop-down
// list whose entry is the program's address edit. The edit shows the current page's icon at its
// left, marks text the user typed, and turns Enter into the address command, which goes to the
// frame through the command chain; the frame then reads the edit's text through the combo
// button.

#include <gdkmm/pixbuf.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolitem.h>

#include <string>

#include "browser/url_history.h"

class CXBCGPToolbarComboBoxButton_Address;

class CQV_AddressEdit : public Gtk::Entry {
 public:
  static constexpr int kIconStripWidth = 16;

  explicit CQV_AddressEdit(CXBCGPToolbarComboBoxButton_Address* button);

  // The page icon shown in the strip at the left; null shows none.
  void SetPageIcon(const Glib::RefPtr<Gdk::Pixbuf>& icon);
  bool HasPageIcon() const { return static_cast<bool>(icon_); }

  // Set when the user types a printable character; cleared by whoever records the text.
  bool IsTyped() const { return typed_ != 0; }
  void ClearTyped() { typed_ = 0; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  CXBCGPToolbarComboBoxButton_Address* button_;
  Glib::RefPtr<Gdk::Pixbuf> icon_;
  int typed_ = 0;
};

class CXBCGPToolbarComboBoxButton_Address : public Gtk::ToolItem, public AddressComboItems {
 public:
  static constexpr int kDefaultWidth = 400;

  explicit CXBCGPToolbarComboBoxButton_Address(unsigned id = 32823, int width = kDefaultWidth);

  unsigned GetCommandId() const { return id_; }
  Gtk::ComboBox& GetComboBox() { return combo_; }
  CQV_AddressEdit& GetEditCtrl() { return edit_; }
  // The edit text of the last notification (what the frame reads for the address command).
  const std::string& GetText() const { return text_; }

  // Shows the current page's address (local files as paths) and icon; not marked as typed.
  void SetAddress(const std::string& uri, const Glib::RefPtr<Gdk::Pixbuf>& icon);

  void SetHistory(CQV_URLHistory* history) { history_ = history; }
  CQV_URLHistory* GetHistory() const { return history_; }
  bool IsDroppedDown() const { return dropped_down_ != 0; }
  // Closes the list.
  void CloseUp();
  // Refills the list from the history with icons and drops it down; true. The bar never
  // stands vertical, so there is no vertical form in which the list would stay closed.
  bool OnClick();
  // The drop-down command: opens the list when closed, closes it when open.
  void ToggleDropDown();

  // Posts the address command to the frame (through the command chain).
  void PostAddressCommand();
  // How many address commands this button has posted (for the frame's diagnostics and tests).
  int PostedCommands() const { return posted_; }

  // AddressComboItems.
  void DeleteAllItems() override;
  void InsertItem(int position, const std::string& text,
                  const Glib::RefPtr<Gdk::Pixbuf>& icon) override;

 private:
  friend class CQV_AddressEdit;
  class Columns : public Gtk::TreeModelColumnRecord {
   public:
    Columns() {
      add(icon);
      add(text);
    }
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> icon;
    Gtk::TreeModelColumn<Glib::ustring> text;
  };

  void OnComboChanged();
  void OnPopupShown();

  unsigned id_;
  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> model_;
  Gtk::ComboBox combo_{true};
  CQV_AddressEdit edit_{this};
  std::string text_;
  CQV_URLHistory* history_ = nullptr;
  int dropped_down_ = 0;
  int posted_ = 0;
  bool filling_ = false;
};

class CXBCGPToolbarLabel : public Gtk::ToolItem {
 public:
  CXBCGPToolbarLabel(unsigned id, const std::string& text);
  Gtk::Label& label() { return label_; }
  unsigned GetCommandId() const { return id_; }

 private:
  unsigned id_;
  Gtk::Label label_;
};

class CXBCGPAddressBar : public Gtk::Toolbar {
 public:
  static constexpr int kRightGap = 5;

  // A bar made with `fill` false stays empty until ResetAddressBar, for a window that may never
  // show it.
  explicit CXBCGPAddressBar(bool fill = true);
  // Puts the label and the address combo into the bar (again, when asked again).
  void ResetAddressBar();
  // The combo button (the bar's button at index 1), or null.
  CXBCGPToolbarComboBoxButton_Address* GetAddressButton() { return combo_button_; }
  CXBCGPToolbarLabel* GetLabel() { return label_; }

  // The toolbar may not switch text labels on, nor be reset to a resource's buttons.
  bool AllowShowTextLabels() const { return false; }
  bool CanBeRestored() const { return false; }

 private:
  CXBCGPToolbarLabel* label_ = nullptr;
  CXBCGPToolbarComboBoxButton_Address* combo_button_ = nullptr;
};
