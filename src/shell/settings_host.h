#pragma once

// The content of the settings sheet: reads every setting from its owner (the settings store,
// the desktop, the options record, the cabinet controller and the default-browser
// associations), holds the nine pages under three categories, and writes a page's values back
// to their owners when the user applies that page.

#include <cstdint>
#include <string>

#include "shell/settings_pages.h"
#include "shell/settings_sheet.h"

class CQVO_Desktop;

// The default-browser state as the Default Browser page shows and changes it, in the flags of
// platform/associations.h (kDefaultBrowserAsk and the kinds of kDefaultBrowserAllClasses).
class CQV_DefaultBrowserAccess {
 public:
  virtual ~CQV_DefaultBrowserAccess() = default;
  // The bits of `mask` that hold now.
  virtual uint32_t GetDefaultBrowserState(uint32_t mask) = 0;
  // Writes the bits set in `changed`, each to its state in `wanted`. False, with a message for
  // the user in `error`, when something could not be written.
  virtual bool RegisterDefaultBrowser(uint32_t wanted, uint32_t changed, std::string* error) = 0;
  // Whether RegisterDefaultBrowser can change the associations of the five kinds (the ask
  // switch can always be written).
  virtual bool CanChangeAssociations() const = 0;
};

// The access the settings sheet uses: the program's own, which reads and writes the desktop's
// default applications and the start-up question's switch.
CQV_DefaultBrowserAccess& TheDefaultBrowserAccess();

class CQV_SettingsHost : public ISettingsSheetHost {
 public:
  // Where the three start-up values live (under HKEY_CURRENT_USER).
  static constexpr const char* kOptionsKey = "Software\\Corvanta\\Brenvo\\Options";
  static constexpr int kNavigationWidth = 150;

  explicit CQV_SettingsHost(CQV_DefaultBrowserAccess& access);

  // Reads every value, runs the sheet modally over `owner` and returns when it closed.
  void RunSheet(CQVO_Desktop* desktop, Gtk::Window* owner);

  void BuildCategories(CXBCGPPropertySheet& sheet) override;
  bool ApplyPage(CXBCGPPropertyPage& page) override;

  CPP_DefaultBrowser m_pageDefaultBrowser;
  CPP_Miscellaneous m_pageMiscellaneous;
  CPP_PageZoom m_pageZoom;
  CPP_PageTabsSettings m_pagePageTabs;
  CPP_PageNewTab m_pageNewTab;
  CPP_PageTabsMouse m_pageMouse;
  CPP_Startup m_pageStartup;
  CPP_SectionsQueue m_pageQueue;
  CPP_Options m_pageOptions;

 private:
  void LoadValues();
  // Calls visit(value in the record, field, page, value on the page) for every option of the
  // record that a page shows.
  template <typename Visit>
  void ForEachPlacedOption(Visit&& visit);
  // Stores the options that `page` shows into the record, each kept within its range.
  void StoreOptions(const CXBCGPPropertyPage& page);

  CQVO_Desktop* desktop_ = nullptr;
  CQV_DefaultBrowserAccess& access_;
  // The association flags as last read or applied, so that an apply writes only what changed.
  uint32_t previous_flags_ = 0;
  // The home and search addresses as read, so that an apply writes them only when changed.
  std::string start_page_read_, search_page_read_;
};
