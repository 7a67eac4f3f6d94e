#include "shell/settings_host.h"

#include <algorithm>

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
  uint32_t GetDefaultBrowserState(uint32_t mask) override { return ::GetDefaultBrowserState(mask); }
  bool RegisterDefaultBrowser(uint32_t wanted, uint32_t changed, std::string* error) override {
    return ::RegisterDefaultBrowser(wanted, changed, error);
  }
  bool CanChangeAssociations() const override { return true; }
};

}  // namespace

CQV_DefaultBrowserAccess& TheDefaultBrowserAccess() {
  static SystemDefaultBrowserAccess own;
  return own;
}

CQV_SettingsHost::CQV_SettingsHost(CQV_DefaultBrowserAccess& access) : access_(access) {}

void CQV_SettingsHost::LoadValues() {
  // Libraries.
  m_pageStartup.m_nOpenLastLibrary =
      RegReadDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Library", 1) ? 1 : 0;
  m_pageStartup.m_nOpenLastPage =
      RegReadDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Page", 0) ? 1 : 0;
  // The home-page button is chosen exactly when the stored value is 1.
  m_pageStartup.m_nHomeChoice =
      RegReadDword(HKEY_CURRENT_USER, kOptionsKey, "Open Home URL", 0) == 1 ? 0 : 1;
  start_page_read_ = GetStartPage();
  search_page_read_ = GetSearchPage();
  m_pageStartup.m_strStartPage = start_page_read_;
  m_pageStartup.m_strSearchPage = search_page_read_;

  // Default Browser.
  previous_flags_ = access_.GetDefaultBrowserState(CQV_DefaultBrowserAccess::kAskBit |
                                                   CQV_DefaultBrowserAccess::kClassBits);
  m_pageDefaultBrowser.SetFlags(previous_flags_);
  m_pageDefaultBrowser.m_bCanChangeClasses = access_.CanChangeAssociations();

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
    if (const CQV_WebOptions* options = desktop_->GetOptions()) {
      m_pagePageTabs.m_nInsertNext = options->insertNextToCurrent;
      m_pagePageTabs.m_nSwitchToNew = options->switchToNewTab;
      m_pagePageTabs.m_nShowIcons = options->showIconsInTabs;
      m_pagePageTabs.m_nShowSiteIcons = options->showSiteIconsInTabs;
      m_pagePageTabs.m_nCloseOnHide = options->closePageTabsOnHide;
      m_pagePageTabs.m_nMaxPageTabs = options->maxPageTabs;
      m_pagePageTabs.m_nTabTextLength = options->tabTextLength;
      for (int i = 0; i < CPP_PageNewTab::kSwitchCount; ++i)
        m_pageNewTab.m_nSwitches[i] = options->newTabSwitches[i];
      m_pageMouse.m_nLeftDouble = options->leftDoubleClick;
      m_pageMouse.m_nCtrlLeft = options->ctrlLeftClick;
      m_pageMouse.m_nMiddle = options->middleClick;
      m_pageMouse.m_nCtrlRight = options->ctrlRightClick;
    }
    m_pageOptions.SetOwners(desktop_->GetOptions(), desktop_->GetCabinetController());
  }
}

void CQV_SettingsHost::RunSheet(CQVO_Desktop* desktop, Gtk::Window* owner) {
  desktop_ = desktop;
  LoadValues();
  CXBCGPPropertySheet sheet(this, kNavigationWidth, owner);
  for (CXBCGPPropertyPage* page : std::initializer_list<CXBCGPPropertyPage*>{
           &m_pageDefaultBrowser, &m_pageMiscellaneous, &m_pageZoom, &m_pagePageTabs, &m_pageNewTab,
           &m_pageMouse, &m_pageStartup, &m_pageQueue, &m_pageOptions}) {
    page->m_pHost = this;
    sheet.AddPage(*page);
  }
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
  CQV_WebOptions* options = desktop_ ? desktop_->GetOptions() : nullptr;
  CQV_CabinetController* controller = desktop_ ? desktop_->GetCabinetController() : nullptr;

  if (&page == &m_pageStartup) {
    const CPP_Startup& p = m_pageStartup;
    RegWriteDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Library", p.m_nOpenLastLibrary);
    RegWriteDword(HKEY_CURRENT_USER, kOptionsKey, "Open Last Page", p.m_nOpenLastPage);
    RegWriteDword(HKEY_CURRENT_USER, kOptionsKey, "Open Home URL", p.m_nHomeChoice == 0 ? 1 : 0);
    // The addresses are written only when the user changed them, so that a profile that never
    // set them keeps following the program's defaults.
    if (p.m_strStartPage != start_page_read_ && SetStartPage(p.m_strStartPage))
      start_page_read_ = p.m_strStartPage;
    if (p.m_strSearchPage != search_page_read_ && SetSearchPage(p.m_strSearchPage))
      search_page_read_ = p.m_strSearchPage;
    if (desktop_) desktop_->SetTreeNavigationMode(p.m_nTreeNavigation);
  } else if (&page == &m_pageQueue) {
    if (desktop_) desktop_->SetSectionsQueueSize(m_pageQueue.m_nQueueSize);
  } else if (&page == &m_pageOptions) {
    if (options) {
      options->confirmClosePageTab = m_pageOptions.GetValue(0);
      options->confirmCloseAllPageTabs = m_pageOptions.GetValue(1);
      options->confirmDisablePageTabs = m_pageOptions.GetValue(2);
    }
    if (controller) {
      CQV_CabinetViewState& state = controller->ViewState();
      state.confirmCloseSection = m_pageOptions.GetValue(3);
      state.confirmCloseDrawerSections = m_pageOptions.GetValue(4);
      state.confirmCloseCabinetSections = m_pageOptions.GetValue(5);
      state.confirmSectionList = m_pageOptions.GetValue(6);
    }
  } else if (&page == &m_pageDefaultBrowser) {
    const uint32_t flags = m_pageDefaultBrowser.Flags();
    // Only what changed since the last read or apply is written; the always-reported bit is
    // not an association and is never written.
    uint32_t changed = (flags ^ previous_flags_) &
                       (CQV_DefaultBrowserAccess::kAskBit | CQV_DefaultBrowserAccess::kClassBits);
    changed &= ~0x10u;
    if (!access_.CanChangeAssociations()) changed &= CQV_DefaultBrowserAccess::kAskBit;
    std::string error;
    if (access_.RegisterDefaultBrowser(flags, changed, &error)) {
      previous_flags_ = (flags & ~0x10u) | (previous_flags_ & 0x10u);
    } else if (CQV_App* app = TheApp()) {
      // What could not be written stays as the system has it, and is offered again.
      previous_flags_ = access_.GetDefaultBrowserState(CQV_DefaultBrowserAccess::kAskBit |
                                                       CQV_DefaultBrowserAccess::kClassBits);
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
    if (options) {
      options->insertNextToCurrent = p.m_nInsertNext;
      options->switchToNewTab = p.m_nSwitchToNew;
      options->showIconsInTabs = p.m_nShowIcons;
      options->showSiteIconsInTabs = p.m_nShowSiteIcons;
      options->closePageTabsOnHide = p.m_nCloseOnHide;
      options->maxPageTabs = std::clamp(p.m_nMaxPageTabs, int{CQV_WebOptions::kMinPageTabs},
                                        int{CQV_WebOptions::kMaxPageTabs});
      options->tabTextLength =
          std::clamp(p.m_nTabTextLength, int{CQV_WebOptions::kMinTabTextLength},
                     int{CQV_WebOptions::kMaxTabTextLength});
    }
    if (controller) controller->ApplyPageTabOptions();
  } else if (&page == &m_pageNewTab) {
    if (options)
      for (int i = 0; i < CPP_PageNewTab::kSwitchCount; ++i)
        options->newTabSwitches[i] = m_pageNewTab.m_nSwitches[i];
  } else if (&page == &m_pageMouse) {
    if (options) {
      options->leftDoubleClick = m_pageMouse.m_nLeftDouble;
      options->ctrlLeftClick = m_pageMouse.m_nCtrlLeft;
      options->middleClick = m_pageMouse.m_nMiddle;
      options->ctrlRightClick = m_pageMouse.m_nCtrlRight;
    }
  }
  return true;
}
