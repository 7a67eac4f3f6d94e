#pragma once

// The settings sheet: a modal dialog whose pages are chosen from a navigation column on its
// left rather than from tabs. The column holds one category header per group of settings; the
// open category shows a column of large page buttons. The sheet knows nothing of the settings:
// a host builds the categories and buttons when the sheet opens and takes each changed page
// when the user applies.

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/revealer.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <string>
#include <vector>

class CXBCGPPropertySheet;
class CXBCGPPropertyPage;

// What the sheet asks of the object that knows the settings.
class ISettingsSheetHost {
 public:
  virtual ~ISettingsSheetHost() = default;
  // Called once as the sheet opens: adds the categories and page buttons and activates the
  // page to show first.
  virtual void BuildCategories(CXBCGPPropertySheet& sheet) = 0;
  // Takes the values of one page into the program.
  virtual bool ApplyPage(CXBCGPPropertyPage& page) = 0;
};

// One category of the navigation column: its header and its column of page buttons, one per
// page in button order. The pages are not owned.
class CQV_SheetCategoryPane {
 public:
  CQV_SheetCategoryPane(CXBCGPPropertySheet& sheet, const std::string& name,
                        const Glib::RefPtr<Gdk::Pixbuf>& image);

  Gtk::Button& header() { return header_; }
  Gtk::Revealer& body() { return revealer_; }
  const std::vector<CXBCGPPropertyPage*>& pages() const { return pages_; }
  Gtk::ToggleButton* button(int index);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }

  void AddButton(const std::string& name, const Glib::RefPtr<Gdk::Pixbuf>& icon,
                 CXBCGPPropertyPage* page);
  // A button of the pane was pressed: its page becomes the sheet's active page.
  bool OnPageButton(int index);
  // Gives the checked mark to the buttons of `active` and takes it from every other.
  void MarkActiveButton(const CXBCGPPropertyPage* active);
  // The page of the last button that carries the checked mark, else the first page, else null.
  CXBCGPPropertyPage* PageToReopen() const;

 private:
  CXBCGPPropertySheet& sheet_;
  Gtk::Box header_box_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button header_;
  Gtk::Revealer revealer_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::unique_ptr<Gtk::ToggleButton>> buttons_;
  std::vector<CXBCGPPropertyPage*> pages_;
  // Set while the pane changes the marks itself, so that the toggles it sets run no page.
  bool marking_ = false;
};

// The base of every settings page: a page widget built the first time it is shown, with the
// modified flag and the link to the host that applies it.
class CXBCGPPropertyPage : public Gtk::Box {
 public:
  CXBCGPPropertyPage(unsigned template_id, unsigned caption_id);
  ~CXBCGPPropertyPage() override;

  unsigned TemplateId() const { return template_id_; }
  unsigned CaptionId() const { return caption_id_; }
  // Whether the page's controls exist: a page is built the first time it is shown.
  bool HasWindow() const { return created_; }
  // Builds the controls from the page's values when they do not exist yet.
  void Create();

  // Moves the controls' values into the page's values before the page is left or applied.
  // False, after telling the user and putting the focus into the control, when a value cannot
  // be read; then the page stays.
  virtual bool OnKillActive() { return true; }
  // Hands the page to its host when it was modified; the host never refuses.
  virtual bool OnApply();
  // The user changed something: the page counts as modified and Apply is offered.
  void SetModified();

  CQV_SheetCategoryPane* m_pPane = nullptr;
  // Set once the user changed anything on the page; it stays set while the page lives, so
  // every Apply applies every page that was ever changed.
  bool m_bModified = false;
  ISettingsSheetHost* m_pHost = nullptr;
  CXBCGPPropertySheet* m_pSheet = nullptr;

 protected:
  // Makes the page's controls and shows the page's values in them.
  virtual void OnInitDialog() = 0;
  // Tells the user that the text of a number edit cannot be taken (string id `message`) and
  // puts the focus back into it.
  void RefuseNumber(Gtk::Widget& edit, unsigned message);

 private:
  unsigned template_id_;
  unsigned caption_id_;
  bool created_ = false;
};

class CXBCGPPropertySheet : public Gtk::Dialog {
 public:
  // The answer of the Apply button (OK and Cancel answer Gtk::RESPONSE_OK and _CANCEL).
  static constexpr int kApplyResponse = 1;

  // `nav_width` is the width of the navigation column in pixels. The pages reach `host`
  // themselves; the sheet has nothing to ask of it.
  CXBCGPPropertySheet(ISettingsSheetHost* host, int nav_width, Gtk::Window* owner);
  ~CXBCGPPropertySheet() override;

  // Pages are shown in the order they are added; the first one added is the active page until
  // the host activates another.
  void AddPage(CXBCGPPropertyPage& page);
  // Adds a category at the end of the navigation column and returns its index.
  int AddCategory(const std::string& name, int image_index);
  // Adds a button for `page` at the end of the category's column; nothing for a bad index.
  void AddPage(int category, const std::string& name, CXBCGPPropertyPage& page, int icon_index);

  // Makes `page` the active page. The page being left first gives its controls' values to
  // its members; when it cannot, the switch does not happen and false is returned.
  bool SetActivePage(CXBCGPPropertyPage& page);
  CXBCGPPropertyPage* GetActivePage() const { return active_; }
  // Opens category `index`; it shows the page last shown in it, or its first page.
  void OnCategoryTabChanged(int index);
  int OpenCategory() const { return open_category_; }
  int CategoryCount() const { return static_cast<int>(panes_.size()); }
  CQV_SheetCategoryPane& Category(int index) { return *panes_.at(index); }

  // Apply: the active page takes its values, then every page that has its controls is applied
  // in the order the pages were added. False when the active page refused its values.
  bool Apply();
  // Runs the sheet modally until OK (after a successful apply) or Cancel closes it; returns
  // Gtk::RESPONSE_OK or Gtk::RESPONSE_CANCEL.
  int DoModal();

  // Offers the Apply button (a page was modified).
  void EnableApply() { apply_->set_sensitive(true); }
  Gtk::Button& ok_button() { return *ok_; }
  Gtk::Button& cancel_button() { return *cancel_; }
  Gtk::Button& apply_button() { return *apply_; }

 private:
  void ShowInStack(CXBCGPPropertyPage& page);
  void OpenCategoryView(int index);

  Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box navigation_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Stack stack_;
  Gtk::Button* ok_ = nullptr;
  Gtk::Button* cancel_ = nullptr;
  Gtk::Button* apply_ = nullptr;
  std::vector<std::unique_ptr<CQV_SheetCategoryPane>> panes_;
  std::vector<CXBCGPPropertyPage*> pages_;
  CXBCGPPropertyPage* active_ = nullptr;
  int open_category_ = -1;
};

// The pictures of the sheet: a category's 16-pixel tab image (0 Global Settings, 1 Internet
// Settings, 2 Page-Tabs) and a page button's 32-pixel icon (0 to 8).
Glib::RefPtr<Gdk::Pixbuf> SettingsCategoryImage(int index);
Glib::RefPtr<Gdk::Pixbuf> SettingsPageIcon(int index);
