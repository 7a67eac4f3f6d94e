/*
 * Builds the settings dialog: a navigation column of category panes, each a header button over a
 * revealer holding one toggle button per page, beside a stack that shows the active page, with OK,
 * Cancel and Apply below. A page's controls are made only when it is first shown, through Create,
 * which runs OnInitDialog once. Every page change goes through SetActivePage, which first asks the
 * page being left to take its values; on refusal the pane undoes the pressed button. Apply and OK
 * both run the active page's OnKillActive and then OnApply on each created page, and DoModal keeps
 * the dialog open until OK succeeds or another response closes it.
 */
#include "shell/settings_sheet.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "platform/dialogs.h"
#include "platform/icons.h"
#include "platform/main_loop.h"
#include "platform/string_table.h"
#include "res/string_ids.h"
#include "shell/app.h"

namespace {

// The sheet's caption.
constexpr unsigned kSheetCaptionId = 44056;

Glib::RefPtr<Gdk::Pixbuf> IconOrMissing(const char* name, int size) {
  return LoadNamedIcon(name, size);
}

}  // namespace

Glib::RefPtr<Gdk::Pixbuf> SettingsCategoryImage(int index) {
  static const char* const kNames[] = {"preferences-system", "applications-internet", "tab-new"};
  // An index outside 0 to 2 gives an empty pointer, and the pane constructor then shows the header
  // without a picture.
  if (index < 0 || index >= 3) return {};
  return IconOrMissing(kNames[index], 16);
}

Glib::RefPtr<Gdk::Pixbuf> SettingsPageIcon(int index) {
  // Default Browser, Miscellaneous, Zoom Factor, Page-Tabs Settings, New Tabs, Shortcuts,
  // Libraries, Queue Size, Options.
  static const char* const kNames[] = {
      "web-browser",    "applications-other", "zoom-in", "preferences-other",
      "tab-new",        "input-mouse",        "folder",  "view-list",
      "dialog-question"};
  // Any index outside 0 to 8 gives an empty pointer; AddButton then puts only the label on the
  // button.
  if (index < 0 || index >= 9) return {};
  return IconOrMissing(kNames[index], 32);
}

// ---------------------------------------------------------------------------------------------
// Category pane

CQV_SheetCategoryPane::CQV_SheetCategoryPane(CXBCGPPropertySheet& sheet, const std::string& name,
                                             const Glib::RefPtr<Gdk::Pixbuf>& image)
    : sheet_(sheet) {
  if (image) {
    auto* picture = Gtk::make_managed<Gtk::Image>(image);
    header_box_.pack_start(*picture, Gtk::PACK_SHRINK);
  }
  auto* label = Gtk::make_managed<Gtk::Label>(name);
  label->set_xalign(0);
  header_box_.pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  header_.add(header_box_);
  header_.set_relief(Gtk::RELIEF_NORMAL);
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer_.add(column_);
  column_.set_border_width(4);
}

Gtk::ToggleButton* CQV_SheetCategoryPane::button(int index) {
  if (index < 0 || index >= ButtonCount()) return nullptr;
  return buttons_[index].get();
}

void CQV_SheetCategoryPane::AddButton(const std::string& name,
                                      const Glib::RefPtr<Gdk::Pixbuf>& icon,
                                      CXBCGPPropertyPage* page) {
  auto button = std::make_unique<Gtk::ToggleButton>();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  if (icon) box->pack_start(*Gtk::make_managed<Gtk::Image>(icon), Gtk::PACK_SHRINK);
  box->pack_start(*Gtk::make_managed<Gtk::Label>(name), Gtk::PACK_SHRINK);
  button->add(*box);
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_tooltip_text(name);
  // The index is read before the push, so it is this button's position in both buttons_ and
  // pages_; the third button added captures 2.
  const int index = ButtonCount();
  button->signal_toggled().connect([this, index] {
    // marking_ is set while the pane sets the toggles itself, so those changes switch no page.
    if (!marking_) OnPageButton(index);
  });
  column_.pack_start(*button, Gtk::PACK_SHRINK);
  button->show_all();
  buttons_.push_back(std::move(button));
  pages_.push_back(page);
}

bool CQV_SheetCategoryPane::OnPageButton(int index) {
  WaitCursor wait;
  // An unknown index or a button without a page does nothing; the WaitCursor lasts until the
  // method returns.
  if (index < 0 || index >= static_cast<int>(pages_.size()) || !pages_[index]) return true;
  if (!sheet_.SetActivePage(*pages_[index])) {
    // The page being left kept its values: the press is undone and the marks stay as they were.
    marking_ = true;
    // The click has already flipped the toggle, so flipping it again restores the mark it had;
    // marking_ keeps this from calling OnPageButton again.
    buttons_[index]->set_active(!buttons_[index]->get_active());
    marking_ = false;
  }
  return true;
}

void CQV_SheetCategoryPane::MarkActiveButton(const CXBCGPPropertyPage* active) {
  marking_ = true;
  // The test is by page, so a page that has two buttons in this pane marks both.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->set_active(pages_[i] == active);
  marking_ = false;
}

CXBCGPPropertyPage* CQV_SheetCategoryPane::PageToReopen() const {
  // The search runs from the end, so with buttons 1 and 3 marked, page 3 is reopened; with none
  // marked the first page is; an empty pane gives null.
  for (int i = static_cast<int>(buttons_.size()) - 1; i >= 0; --i) {
    if (buttons_[i]->get_active()) return pages_[i];
  }
  return pages_.empty() ? nullptr : pages_.front();
}

// ---------------------------------------------------------------------------------------------
// Page

CXBCGPPropertyPage::CXBCGPPropertyPage(unsigned template_id, unsigned caption_id)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), template_id_(template_id), caption_id_(caption_id) {
  set_border_width(8);
}

CXBCGPPropertyPage::~CXBCGPPropertyPage() = default;

void CXBCGPPropertyPage::Create() {
  // created_ is set before OnInitDialog, so the page's controls are built once for the page's
  // whole life.
  if (created_) return;
  created_ = true;
  OnInitDialog();
  show_all();
}

bool CXBCGPPropertyPage::OnApply() {
  // Only a modified page that has a host is handed over. The host's answer is not used, so this
  // always returns true.
  if (m_bModified && m_pHost) m_pHost->ApplyPage(*this);
  return true;
}

void CXBCGPPropertyPage::SetModified() {
  m_bModified = true;
  // Before the page is added to a sheet, or once the sheet is destroyed, only the flag is set.
  if (m_pSheet) m_pSheet->EnableApply();
}

void CXBCGPPropertyPage::RefuseNumber(Gtk::Widget& edit, unsigned message) {
  Gtk::Window* owner = m_pSheet;
  if (CQV_App* app = TheApp()) {
    app->Prompts().Message(owner, LoadString(message), LoadString(IDS_APP_TITLE),
                           MB_OK | MB_ICONEXCLAMATION);
  } else {
    MessageBox(owner, LoadString(message), LoadString(IDS_APP_TITLE), MB_OK | MB_ICONEXCLAMATION);
  }
  edit.grab_focus();
}

// ---------------------------------------------------------------------------------------------
// Sheet

CXBCGPPropertySheet::CXBCGPPropertySheet(ISettingsSheetHost* /*host*/, int nav_width,
                                         Gtk::Window* owner) {
  // The host pointer is not kept; each page reaches its host through m_pHost.
  set_title(LoadString(kSheetCaptionId));
  if (owner) set_transient_for(*owner);
  set_modal(true);
  navigation_.set_size_request(nav_width, -1);
  navigation_.get_style_context()->add_class("sidebar");
  body_.pack_start(navigation_, Gtk::PACK_SHRINK);
  body_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
  // A homogeneous stack is sized for its largest page, so the dialog keeps its size when the page
  // changes.
  stack_.set_hhomogeneous(true);
  stack_.set_vhomogeneous(true);
  body_.pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
  body_.set_border_width(6);
  get_content_area()->pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  ok_ = add_button("OK", Gtk::RESPONSE_OK);
  cancel_ = add_button("Cancel", Gtk::RESPONSE_CANCEL);
  // The Apply response is 1, apart from GTK's predefined responses, which are negative. The button
  // stays insensitive until a page calls SetModified.
  apply_ = add_button("_Apply", kApplyResponse);
  apply_->set_use_underline(true);
  apply_->set_sensitive(false);
  set_default_response(Gtk::RESPONSE_OK);
  body_.show_all();
}

CXBCGPPropertySheet::~CXBCGPPropertySheet() {
  // The pages belong to the host and outlive the sheet.
  for (CXBCGPPropertyPage* page : pages_) {
    page->m_pSheet = nullptr;
    if (page->get_parent() == &stack_) stack_.remove(*page);
  }
}

void CXBCGPPropertySheet::AddPage(CXBCGPPropertyPage& page) {
  // Only pages added through this overload are in pages_, which Apply walks; the category overload
  // adds only a button and sets m_pPane.
  page.m_pSheet = this;
  pages_.push_back(&page);
  // The first page added is shown first, as long as the host activates no other.
  if (!active_) {
    page.Create();
    ShowInStack(page);
    active_ = &page;
  }
}

int CXBCGPPropertySheet::AddCategory(const std::string& name, int image_index) {
  auto pane =
      std::make_unique<CQV_SheetCategoryPane>(*this, name, SettingsCategoryImage(image_index));
  const int index = CategoryCount();
  pane->header().signal_clicked().connect([this, index] { OnCategoryTabChanged(index); });
  navigation_.pack_start(pane->header(), Gtk::PACK_SHRINK);
  navigation_.pack_start(pane->body(), Gtk::PACK_SHRINK);
  pane->header().show_all();
  pane->body().show_all();
  panes_.push_back(std::move(pane));
  // The first category added is the one that opens.
  if (open_category_ < 0) OpenCategoryView(index);
  return index;
}

void CXBCGPPropertySheet::AddPage(int category, const std::string& name, CXBCGPPropertyPage& page,
                                  int icon_index) {
  if (category < 0 || category >= CategoryCount()) return;
  CQV_SheetCategoryPane& pane = *panes_[category];
  pane.AddButton(name, SettingsPageIcon(icon_index), &page);
  page.m_pPane = &pane;
}

void CXBCGPPropertySheet::ShowInStack(CXBCGPPropertyPage& page) {
  // A page is put into the stack the first time it is shown and stays there.
  if (!page.get_parent()) stack_.add(page);
  stack_.set_visible_child(page);
}

void CXBCGPPropertySheet::OpenCategoryView(int index) {
  open_category_ = index;
  for (int i = 0; i < CategoryCount(); ++i) panes_[i]->body().set_reveal_child(i == index);
}

bool CXBCGPPropertySheet::SetActivePage(CXBCGPPropertyPage& page) {
  // Showing the page that is already active asks nothing of it. On refusal, active_, the stack and
  // the marks all stay as they were.
  if (active_ && active_ != &page && !active_->OnKillActive()) return false;
  page.Create();
  ShowInStack(page);
  active_ = &page;
  // The category that holds the page is the one open, and its button carries the mark.
  for (int i = 0; i < CategoryCount(); ++i) {
    // A page whose m_pPane is null matches no pane: it is shown, but the open category and the
    // marks do not change.
    if (panes_[i].get() == page.m_pPane) {
      if (open_category_ != i) OpenCategoryView(i);
      panes_[i]->MarkActiveButton(&page);
    }
  }
  return true;
}

void CXBCGPPropertySheet::OnCategoryTabChanged(int index) {
  if (index < 0 || index >= CategoryCount()) return;
  CXBCGPPropertyPage* page = panes_[index]->PageToReopen();
  if (!page) {
    // An empty category only opens its column, and the active page stays.
    OpenCategoryView(index);
    return;
  }
  // When the page being left keeps its values the category stays as it was.
  if (!SetActivePage(*page)) return;
}

bool CXBCGPPropertySheet::Apply() {
  // A refusal here stops the apply before any page reaches its host.
  if (active_ && !active_->OnKillActive()) return false;
  for (CXBCGPPropertyPage* page : pages_) {
    // A page that was never shown has no controls and keeps the values the host filled in, so it
    // is skipped.
    if (page->HasWindow()) page->OnApply();
  }
  return true;
}

int CXBCGPPropertySheet::DoModal() {
  set_modal(true);
  for (;;) {
    const int response = run();
    if (response == kApplyResponse) {
      // Apply's result is not used: after a refusal the dialog stays open anyway, with the focus
      // in the control that was refused.
      Apply();
      continue;
    }
    if (response == Gtk::RESPONSE_OK) {
      // The values are taken as OK is pressed, also when Enter pressed it from inside an edit;
      // a value that cannot be taken keeps the sheet open.
      if (!Apply()) continue;
      hide();
      return Gtk::RESPONSE_OK;
    }
    // Every other response, including closing the window, gives Cancel. Pages applied earlier with
    // Apply stay applied.
    hide();
    return Gtk::RESPONSE_CANCEL;
  }
}
