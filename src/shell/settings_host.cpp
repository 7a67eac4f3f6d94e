/*
 * Backs the settings sheet. LoadValues copies registry entries, the start and search pages, the
 * default-browser flags, the desktop's state and the web-options record into the page objects.
 * RunSheet adds the pages and categories and runs the sheet modally, and ApplyPage writes a single
 * page back to where its values came from. Options of the record reach their pages through the
 * name table kOptionPlaces, walked by ForEachPlacedOption both when reading and when storing;
 * stored values are clamped to each field's range. The Options page reads its values late, through
 * a callback that LoadValues installs.
 */
#include "shell/settings_host.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

#include "cabinet/cabinet_controller.h"
#include "cabinet/web_options.h"
#include "engine/web_browser.h"
#include "platform/app_services.h"
#include "platform/associations.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "res/string_ids.h"
#include "shell/app.h"
#include "shell/desktop.h"

namespace {

// The program's own access: the desktop's default applications and the start-up question's
// switch, read and written by the association writer.
class SystemDefaultBrowserAccess : public CQV_DefaultBrowserAccess {
 public:
  // Each call is passed on to the global function of the same name; associations are always
  // reported as changeable.
  uint32_t GetDefaultBrowserState(uint32_t mask) override { return ::GetDefaultBrowserState(mask); }
  bool RegisterDefaultBrowser(uint32_t wanted, uint32_t changed, std::string* error) override {
    return ::RegisterDefaultBrowser(wanted, changed, error);
  }
  bool CanChangeAssociations() const override { return true; }
};

// Where the sheet holds an option of the record: the page that shows it and the page's number
// for it.
struct OptionPlace {
  CXBCGPPropertyPage* page;
  int* value;
};

// The index is ignored; the place is a fixed member of one page.
template <auto Page, auto Field>
OptionPlace At(CQV_SettingsHost& host, int) {
  auto& page = host.*Page;
  return {&page, &(page.*Field)};
}

// An element of a page's array: the record's own index, or `Item` when the record names the
// option alone.
template <auto Page, auto Field, int Item = -1>
OptionPlace AtIndex(CQV_SettingsHost& host, int index) {
  auto& page = host.*Page;
  // AtIndex<..., &CPP_Options::m_nValues, 1> gives m_nValues[1] whatever index the record passes,
  // while newTabSwitches with a field index of 2 gives m_nSwitches[2].
  return {&page, &(page.*Field)[Item >= 0 ? Item : index]};
}

using Host = CQV_SettingsHost;

// Each option of the record that a settings page shows, by the name the record gives it, with
// its place on the sheet. The sheet reads and stores the options through this one table.
const struct {
  // Matched against the record's field names by ForEachPlacedOption.
  std::string_view name;
  OptionPlace (*place)(CQV_SettingsHost&, int index);
} kOptionPlaces[] = {
    {"insertNextToCurrent", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nInsertNext>},
    {"switchToNewTab", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nSwitchToNew>},
    {"showIconsInTabs", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nShowIcons>},
    {"showSiteIconsInTabs", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nShowSiteIcons>},
    {"closePageTabsOnHide", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nCloseOnHide>},
    {"maxPageTabs", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nMaxPageTabs>},
    {"tabTextLength", At<&Host::m_pagePageTabs, &CPP_PageTabsSettings::m_nTabTextLength>},
    {"newTabSwitches", AtIndex<&Host::m_pageNewTab, &CPP_PageNewTab::m_nSwitches>},
    {"leftDoubleClick", At<&Host::m_pageMouse, &CPP_PageTabsMouse::m_nLeftDouble>},
    {"ctrlLeftClick", At<&Host::m_pageMouse, &CPP_PageTabsMouse::m_nCtrlLeft>},
    {"middleClick", At<&Host::m_pageMouse, &CPP_PageTabsMouse::m_nMiddle>},
    {"ctrlRightClick", At<&Host::m_pageMouse, &CPP_PageTabsMouse::m_nCtrlRight>},
    {"confirmClosePageTab", AtIndex<&Host::m_pageOptions, &CPP_Options::m_nValues, 0>},
    {"confirmCloseAllPageTabs", AtIndex<&Host::m_pageOptions, &CPP_Options::m_nValues, 1>},
    {"confirmDisablePageTabs", AtIndex<&Host::m_pageOptions, &CPP_Options::m_nValues, 2>},
};

// The Options page's items after the record's three: the cabinet controller's switches.
constexpr int kFirstViewStateConfirmation = 3;
// The Options page's items from index 3 onward, in this order, are copied to and from these
// members of the controller's view state.
constexpr int kViewStateConfirmations = CPP_Options::kItemCount - kFirstViewStateConfirmation;
constexpr int CQV_CabinetViewState::* kViewStateItems[kViewStateConfirmations] = {
    &CQV_CabinetViewState::confirmCloseSection, &CQV_CabinetViewState::confirmCloseDrawerSections,
    &CQV_CabinetViewState::confirmCloseCabinetSections, &CQV_CabinetViewState::confirmSectionList};

}  // namespace

CQV_DefaultBrowserAccess& TheDefaultBrowserAccess() {
  // A single instance, made on the first call.
  static SystemDefaultBrowserAccess own;
  return own;
}

CQV_SettingsHost::CQV_SettingsHost(CQV_DefaultBrowserAccess& access) : access_(access) {}

void CQV_SettingsHost::LoadValues() {
  // Libraries.
  m_pageStartup.m_nOpenLastLibrary =
      RegReadDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Library", 1) ? 1 : 0;
  // Any nonzero stored value reads as 1. A missing entry takes the default given: 1 for the last
  // Library, 0 for the last page.
  m_pageStartup.m_nOpenLastPage =
      RegReadDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Page", 0) ? 1 : 0;
  // The home-page button is chosen exactly when the stored value is 1.
  m_pageStartup.m_nHomeChoice =
      RegReadDword(HKEY_CURRENT_USER, kOptionsKey, "Open Home URL", 0) == 1 ? 0 : 1;
  // The addresses as read are kept so that ApplyPage writes only those the user changed.
  start_page_read_ = GetStartPage();
  search_page_read_ = GetSearchPage();
  m_pageStartup.m_strStartPage = start_page_read_;
  m_pageStartup.m_strSearchPage = search_page_read_;

  // Default Browser.
  previous_flags_ = access_.GetDefaultBrowserState(kDefaultBrowserAsk | kDefaultBrowserAllClasses);
  // These flags are what ApplyPage compares against to find the changed bits.
  m_pageDefaultBrowser.SetFlags(previous_flags_);
  m_pageDefaultBrowser.m_bCanChangeClasses = access_.CanChangeAssociations();

  // Without a desktop, the desktop's values and the record's options are not loaded, and those
  // pages keep whatever they held.
  if (desktop_) {
    const CQV_DesktopState& state = desktop_->State();
    m_pageStartup.m_nTreeNavigation = state.treeNavigationMode ? 1 : 0;
    m_pageQueue.m_nQueueSize = state.sectionsQueueSize;
    m_pageMiscellaneous.m_nScriptErrors = state.scriptErrorNotice ? 1 : 0;
    m_pageMiscellaneous.m_nPopupContent = state.newPopupContent == 1 ? 1 : 0;
    m_pageZoom.m_nZoom = state.zoomFactor;
    m_pageZoom.m_nUsePrevious = state.usePreviousZoom ? 1 : 0;
    if (CQV_CabinetController* controller = desktop_->GetCabinetController())
      m_pagePageTabs.m_nEnabled = controller->PageTabsEnabled() ? 1 : 0;
    // The Options page reads its switches when it is first shown.
    ForEachPlacedOption([&](int& stored, const CQV_WebOptions::StoredField&,
                            CXBCGPPropertyPage& page, int& shown) {
      // Every placed option except those of the Options page, which its own callback reads.
      if (&page != &m_pageOptions) shown = stored;
    });
  }
  // Installed even without a desktop; in that case ForEachPlacedOption visits nothing and no
  // controller is found, so the page keeps its values.
  m_pageOptions.m_fnReadValues = [this] {
    ForEachPlacedOption([&](int& stored, const CQV_WebOptions::StoredField&,
                            CXBCGPPropertyPage& page, int& shown) {
      if (&page == &m_pageOptions) shown = stored;
    });
    if (CQV_CabinetController* controller = desktop_ ? desktop_->GetCabinetController() : nullptr) {
      const CQV_CabinetViewState& state = controller->ViewState();
      // Controller switches fill the page items after the record's three.
      for (int i = 0; i < kViewStateConfirmations; ++i)
        m_pageOptions.m_nValues[kFirstViewStateConfirmation + i] = state.*kViewStateItems[i];
    }
  };
}

template <typename Visit>
void CQV_SettingsHost::ForEachPlacedOption(Visit&& visit) {
  // No desktop or no options record means nothing is visited.
  CQV_WebOptions* options = desktop_ ? desktop_->GetOptions() : nullptr;
  if (!options) return;
  CQV_WebOptions::ForEachStored(
      *options, [&](int& stored, const CQV_WebOptions::StoredField& field) {
        // Fields the record keeps off the sheet are skipped.
        if (!field.onSheet) return;
        for (const auto& row : kOptionPlaces) {
          // Linear search for the first row with the field's name. A sheet field with no row is
          // reported through g_critical and skipped.
          if (row.name != field.name) continue;
          // The record's index is passed on; At ignores it and AtIndex uses it unless it names its
          // own item.
          const OptionPlace place = row.place(*this, field.index);
          visit(stored, field, *place.page, *place.value);
          return;
        }
        g_critical("The option %.*s has no place on the settings sheet",
                   static_cast<int>(field.name.size()), field.name.data());
      });
}

void CQV_SettingsHost::StoreOptions(const CXBCGPPropertyPage& applied) {
  ForEachPlacedOption(
      [&](int& stored, const CQV_WebOptions::StoredField& field, CXBCGPPropertyPage& page,
          int& shown) {
        // Only options of the applied page are stored. With a field range of 1 to 50, a shown 0 is
        // stored as 1 and a shown 80 as 50.
        if (&page == &applied) stored = std::clamp(shown, field.low, field.high);
      });
}

void CQV_SettingsHost::RunSheet(CQVO_Desktop* desktop, Gtk::Window* owner) {
  // LoadValues and ApplyPage read desktop_, so it is set before anything is loaded.
  desktop_ = desktop;
  LoadValues();
  CXBCGPPropertySheet sheet(this, kNavigationWidth, owner);
  for (CXBCGPPropertyPage* page : std::initializer_list<CXBCGPPropertyPage*>{
           &m_pageDefaultBrowser, &m_pageMiscellaneous, &m_pageZoom, &m_pagePageTabs, &m_pageNewTab,
           &m_pageMouse, &m_pageStartup, &m_pageQueue, &m_pageOptions}) {
    // Each page is given this host and added to the sheet.
    page->m_pHost = this;
    sheet.AddPage(*page);
  }
  // The same pages are added again under their categories; Libraries opens first.
  BuildCategories(sheet);
  sheet.DoModal();
}

void CQV_SettingsHost::BuildCategories(CXBCGPPropertySheet& sheet) {
  int category = sheet.AddCategory(LoadString(IDS_PAGE_GLOBAL_SETTINGS), 0);
  sheet.AddPage(category, LoadString(IDS_PAGE_LIBRARIES), m_pageStartup, 6);
  sheet.AddPage(category, LoadString(IDS_PAGE_QUEUE_SIZE), m_pageQueue, 7);
  sheet.AddPage(category, LoadString(IDS_PAGE_OPTIONS), m_pageOptions, 8);
  category = sheet.AddCategory(LoadString(IDS_INTERNET_SETTINGS), 1);
  sheet.AddPage(category, LoadString(IDS_PAGE_DEFAULT_BROWSER), m_pageDefaultBrowser, 0);
  sheet.AddPage(category, LoadString(IDS_PAGE_MISCELLANEOUS), m_pageMiscellaneous, 1);
  sheet.AddPage(category, LoadString(IDS_PAGE_ZOOM_FACTOR), m_pageZoom, 2);
  category = sheet.AddCategory(LoadString(IDS_PAGE_PAGETABS), 2);
  sheet.AddPage(category, LoadString(IDS_PAGE_SETTINGS), m_pagePageTabs, 3);
  sheet.AddPage(category, LoadString(IDS_PAGE_NEW_TABS), m_pageNewTab, 4);
  sheet.AddPage(category, LoadString(IDS_PAGE_SHORTCUTS), m_pageMouse, 5);
  sheet.SetActivePage(m_pageStartup);
}

bool CQV_SettingsHost::ApplyPage(CXBCGPPropertyPage& page) {
  // May be null; every branch that uses it checks it first.
  CQV_CabinetController* controller = desktop_ ? desktop_->GetCabinetController() : nullptr;

  if (&page == &m_pageStartup) {
    const CPP_Startup& p = m_pageStartup;
    RegWriteDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Library", p.m_nOpenLastLibrary);
    RegWriteDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Page", p.m_nOpenLastPage);
    // The inverse of loading: a home choice of 0 is stored as 1, anything else as 0.
    RegWriteDword(HKEY_CURRENT_USER, kOptionsKey, "Open Home URL", p.m_nHomeChoice == 0 ? 1 : 0);
    // The addresses are written only when the user changed them, so that a profile that never
    // set them keeps following the program's defaults.
    if (p.m_strStartPage != start_page_read_ && SetStartPage(p.m_strStartPage))
      start_page_read_ = p.m_strStartPage;
    // The read copy changes only when the write succeeds, so an address that failed to write
    // counts as changed at the next apply.
    if (p.m_strSearchPage != search_page_read_ && SetSearchPage(p.m_strSearchPage))
      search_page_read_ = p.m_strSearchPage;
    if (desktop_) desktop_->SetTreeNavigationMode(p.m_nTreeNavigation);
  } else if (&page == &m_pageQueue) {
    if (desktop_) desktop_->SetSectionsQueueSize(m_pageQueue.m_nQueueSize);
  } else if (&page == &m_pageOptions) {
    // The record's options first, then items 3 onward copied into the controller's view state when
    // there is a controller.
    StoreOptions(page);
    if (controller) {
      CQV_CabinetViewState& state = controller->ViewState();
      for (int i = 0; i < kViewStateConfirmations; ++i)
        state.*kViewStateItems[i] = m_pageOptions.m_nValues[kFirstViewStateConfirmation + i];
    }
  } else if (&page == &m_pageDefaultBrowser) {
    // If Ask was set when read and the user clears it and picks one class, both bits differ and
    // both are written. Without the right to change associations only the Ask bit survives.
    const uint32_t flags = m_pageDefaultBrowser.Flags();
    // Only what changed since the last read or apply is written; the always-reported bit is
    // not an association and is never written.
    uint32_t changed = (flags ^ previous_flags_) & (kDefaultBrowserAsk | kDefaultBrowserClasses);
    if (!access_.CanChangeAssociations()) changed &= kDefaultBrowserAsk;
    std::string error;
    if (access_.RegisterDefaultBrowser(flags, changed, &error)) {
      // Reserved bits keep their earlier values; all other bits take the page's flags.
      previous_flags_ =
          (flags & ~kDefaultBrowserReserved) | (previous_flags_ & kDefaultBrowserReserved);
    } else if (CQV_App* app = TheApp()) {
      // What could not be written stays as the system has it, and is offered again.
      previous_flags_ =
          access_.GetDefaultBrowserState(kDefaultBrowserAsk | kDefaultBrowserAllClasses);
      // The state is read again and the error shown only when there is an application object;
      // without one, previous_flags_ keeps its old value.
      app->Prompts().Message(page.m_pSheet, error, LoadString(IDS_APP_TITLE), MB_OK | MB_ICONERROR);
    }
  } else if (&page == &m_pageMiscellaneous) {
    if (desktop_) {
      desktop_->SetPageSwitches(m_pageMiscellaneous.m_nScriptErrors,
                                m_pageMiscellaneous.m_nPopupContent);
    }
  } else if (&page == &m_pageZoom) {
    if (desktop_) desktop_->SetZoomDefaults(m_pageZoom.m_nZoom, m_pageZoom.m_nUsePrevious);
  } else if (&page == &m_pagePageTabs) {
    const CPP_PageTabsSettings& p = m_pagePageTabs;
    // Turning Page-Tabs off may ask first; the other values are stored whatever the answer.
    if (controller) controller->EnablePageTabs(p.m_nEnabled != 0);
    StoreOptions(page);
    if (controller) controller->ApplyPageTabOptions();
  } else {
    // The remaining pages (New Tab, Mouse shortcuts) hold only options of the record.
    StoreOptions(page);
  }
  // Every page reports success, including one whose default-browser write failed.
  return true;
}
