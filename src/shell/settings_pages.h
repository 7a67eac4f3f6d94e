#pragma once

// The pages of the settings sheet. Each page holds one whole number per setting, filled by the
// host before the sheet runs; the page shows its values in its controls when it is first shown
// and takes them back from the controls when it is left or applied.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/treerowreference.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/settings_sheet.h"

// Reads the text of a number edit: optional blanks around an optional sign and at least one
// decimal digit, nothing else, within the range of a 32-bit integer. `allow_sign` false refuses
// any sign (the queue size is a positive number).
std::optional<int32_t> ParseWholeNumber(std::string_view text, bool allow_sign);

// A number edit with arrows beside it. The arrows step the value within their range; what is
// typed is taken by the page as it is, checked there.
class CQV_NumberEdit : public Gtk::Box {
 public:
  CQV_NumberEdit(int low, int high, bool allow_sign);
  Gtk::Entry& entry() { return entry_; }
  Gtk::Button& up() { return up_; }
  Gtk::Button& down() { return down_; }
  void SetNumber(int value) { entry_.set_text(std::to_string(value)); }
  std::optional<int32_t> Number() const { return ParseWholeNumber(entry_.get_text().raw(), sign_); }
  // Called after an arrow moved the value.
  sigc::signal<void> signal_stepped;

 private:
  void Step(int delta);
  int low_, high_;
  bool sign_;
  Gtk::Entry entry_;
  Gtk::Box arrows_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Button up_, down_;
};

// Shared building blocks of the pages.
class CQV_SettingsPage : public CXBCGPPropertyPage {
 public:
  using CXBCGPPropertyPage::CXBCGPPropertyPage;

 protected:
  // A group caption: the text with a line after it, in the theme's highlight colour.
  void AddGroupCaption(Gtk::Box& into, const std::string& text);
  void AddText(Gtk::Box& into, const std::string& text);
  // A check box whose clicks mark the page modified.
  Gtk::CheckButton* AddCheck(Gtk::Box& into, const std::string& text);
  // Two radio buttons of one group whose clicks mark the page modified.
  std::array<Gtk::RadioButton*, 2> AddRadioPair(Gtk::Box& into, const std::string& first,
                                                const std::string& second);
  // A drop-down list of `entries`; a confirmed choice that differs from `*value` marks the page
  // modified.
  Gtk::ComboBoxText* AddList(Gtk::Box& into, std::initializer_list<const char*> entries,
                             const int* value);
  // A label and a number edit on one line.
  CQV_NumberEdit* AddNumber(Gtk::Box& into, const std::string& label, int low, int high,
                            bool allow_sign, const std::string& after = {});
  // Reads a number edit; when it cannot be read the user is told (string `message`), the focus
  // goes back into it and false is returned.
  bool TakeNumber(CQV_NumberEdit& edit, unsigned message, int32_t* value);
  // Reads a number edit that has a range, clamps it into the range, writes the clamped value
  // back, and marks the page modified when the value differs from `*value`, which it updates.
  // `quiet` (leaving the edit) takes nothing from a text that cannot be read.
  bool TakeClamped(CQV_NumberEdit& edit, int low, int high, int* value, bool quiet);

  // Set while the page shows its values in its controls: those changes are not the user's.
  bool loading_ = false;
};

class CPP_Startup : public CQV_SettingsPage {
 public:
  CPP_Startup() : CQV_SettingsPage(27120, 44111) {}
  bool OnKillActive() override;

  int m_nOpenLastLibrary = 1;   // 0 none, 1 the last Library
  int m_nOpenLastPage = 0;      // 0 first Cabinet, Drawer and Section, 1 the last used
  int m_nHomeChoice = 1;        // 0 the home address, 1 a blank page
  int m_nTreeNavigation = 1;    // 0 show the Page here, 1 switch to the Section
  std::string m_strStartPage;   // the home address
  std::string m_strSearchPage;  // the search page

  std::array<Gtk::RadioButton*, 2> startRadios{}, cabinetRadios{}, homeRadios{}, treeRadios{};
  Gtk::Entry* startPageEdit = nullptr;
  Gtk::Entry* searchPageEdit = nullptr;

 protected:
  void OnInitDialog() override;

 private:
  void EnableCabinetChoice();
};

class CPP_SectionsQueue : public CQV_SettingsPage {
 public:
  CPP_SectionsQueue() : CQV_SettingsPage(602, 44110) {}
  bool OnKillActive() override;

  int m_nQueueSize = 10;
  CQV_NumberEdit* queueEdit = nullptr;

 protected:
  void OnInitDialog() override;
};

class CPP_DefaultBrowser : public CQV_SettingsPage {
 public:
  CPP_DefaultBrowser() : CQV_SettingsPage(189, 44102) {}
  bool OnKillActive() override;

  // The flags the check boxes show (ask bit and the five class bits).
  uint32_t Flags() const;
  void SetFlags(uint32_t flags);

  int m_nAsk = 0, m_nHtml = 0, m_nShortcut = 0, m_nMhtml = 0, m_nHttp = 0, m_nHttps = 0;
  // Whether the program can change the associations here; without it the class check boxes
  // only show the state.
  bool m_bCanChangeClasses = false;
  Gtk::CheckButton *askCheck = nullptr, *htmlCheck = nullptr, *shortcutCheck = nullptr,
                   *mhtmlCheck = nullptr, *httpCheck = nullptr, *httpsCheck = nullptr;

 protected:
  void OnInitDialog() override;
};

class CPP_Miscellaneous : public CQV_SettingsPage {
 public:
  CPP_Miscellaneous() : CQV_SettingsPage(27113, 44103) {}
  bool OnKillActive() override;

  int m_nScriptErrors = 0;
  int m_nPopupContent = 0;  // 0 blank, 1 home
  Gtk::CheckButton* scriptCheck = nullptr;
  Gtk::ComboBoxText* popupList = nullptr;

 protected:
  void OnInitDialog() override;
};

class CPP_PageZoom : public CQV_SettingsPage {
 public:
  static constexpr int kMinZoom = 10, kMaxZoom = 1000;
  CPP_PageZoom() : CQV_SettingsPage(27119, 44104) {}
  bool OnKillActive() override;

  int m_nZoom = 100;
  int m_nUsePrevious = 0;
  CQV_NumberEdit* zoomEdit = nullptr;
  Gtk::CheckButton* previousCheck = nullptr;

 protected:
  void OnInitDialog() override;
};

class CPP_PageTabsSettings : public CQV_SettingsPage {
 public:
  CPP_PageTabsSettings() : CQV_SettingsPage(27106, 44106) {}
  bool OnKillActive() override;

  int m_nEnabled = 1;
  int m_nInsertNext = 0, m_nSwitchToNew = 0, m_nShowIcons = 1, m_nShowSiteIcons = 1;
  int m_nCloseOnHide = 0;
  int m_nMaxPageTabs = 10;
  int m_nTabTextLength = 16;
  Gtk::ComboBoxText* enabledList = nullptr;
  Gtk::CheckButton *insertCheck = nullptr, *switchCheck = nullptr, *iconsCheck = nullptr,
                   *siteIconsCheck = nullptr, *closeOnHideCheck = nullptr;
  CQV_NumberEdit* maxEdit = nullptr;
  CQV_NumberEdit* textEdit = nullptr;

 protected:
  void OnInitDialog() override;

 private:
  bool TakeChecks();
};

class CPP_PageNewTab : public CQV_SettingsPage {
 public:
  static constexpr int kSwitchCount = 10;
  CPP_PageNewTab() : CQV_SettingsPage(27105, 44107) {}
  bool OnKillActive() override;

  // In the order of the new-page causes 0x1 ... 0x200.
  std::array<int, kSwitchCount> m_nSwitches{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::array<Gtk::CheckButton*, kSwitchCount> checks{};

 protected:
  void OnInitDialog() override;
};

class CPP_PageTabsMouse : public CQV_SettingsPage {
 public:
  CPP_PageTabsMouse() : CQV_SettingsPage(27108, 44108) {}
  bool OnKillActive() override;

  int m_nLeftDouble = 0, m_nCtrlLeft = 0, m_nMiddle = 0, m_nCtrlRight = 0;
  Gtk::ComboBoxText *leftDoubleList = nullptr, *ctrlLeftList = nullptr, *middleList = nullptr,
                    *ctrlRightList = nullptr;

 protected:
  void OnInitDialog() override;
};

// The confirmation switches: a grid of seven Yes/No items under "Confirmation Dialogs",
// showing the switches as they are when the page is first shown. A question answered with
// "don't show this dialog again" while the sheet is open, as turning Page-Tabs off may ask,
// has changed its switch by then.
class CPP_Options : public CQV_SettingsPage {
 public:
  static constexpr int kItemCount = 7;
  CPP_Options() : CQV_SettingsPage(27122, 44135) {}
  bool OnKillActive() override;

  // Called when the page is first shown, to fill m_nValues with the switches as they are then.
  std::function<void()> m_fnReadValues;
  // The switches in the order of the items, 1 for "Yes".
  std::array<int, kItemCount> m_nValues{1, 1, 1, 1, 1, 1, 1};

  // 1 when item `index` shows "Yes", else 0.
  int GetValue(int index) const;
  // An item's choice was committed.
  void OnItemChanged(int index);

  Gtk::TreeView& grid() { return grid_; }
  Gtk::CellRendererCombo& valueRenderer() { return value_renderer_; }
  Gtk::Label& description() { return description_; }
  // The grid row of item `index` as a tree path text ("0:<index>").
  static std::string ItemPath(int index) { return "0:" + std::to_string(index); }

 protected:
  void OnInitDialog() override;

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(name);
      add(value);
      add(description);
      add(item);
      add(editable);
    }
    Gtk::TreeModelColumn<Glib::ustring> name, value, description;
    Gtk::TreeModelColumn<int> item;  // -1 for the group row
    Gtk::TreeModelColumn<bool> editable;
  };
  struct ChoiceColumns : Gtk::TreeModelColumnRecord {
    ChoiceColumns() { add(text); }
    Gtk::TreeModelColumn<Glib::ustring> text;
  };

  Columns columns_;
  ChoiceColumns choice_columns_;
  Glib::RefPtr<Gtk::TreeStore> store_;
  Glib::RefPtr<Gtk::ListStore> choices_;
  Gtk::TreeView grid_;
  Gtk::TreeViewColumn name_column_, value_column_;
  Gtk::CellRendererText name_renderer_;
  Gtk::CellRendererCombo value_renderer_;
  Gtk::Label description_;
  std::array<Gtk::TreeRowReference, kItemCount> items_;
};
