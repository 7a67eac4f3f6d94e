#pragma once

// The program-wide options of Page-Tabs and new windows, and the global page queue that bounds
// the unlocked Page-Tabs of all Sections together. One instance, owned by the desktop and
// stored inside its saved state.

#include <limits>
#include <string_view>

#include "cabinet/page_queue.h"
#include "platform/byte_archive.h"

class CQV_WebOptions {
 public:
  // The new-tab switches, in stored order; bit 1 << i of a new-page cause selects switch i.
  static constexpr int kNewTabSwitchCount = 10;
  // Mouse-shortcut actions on a Page-Tab.
  enum ShortcutAction {
    kNoAction = 0,
    kClose,
    kLock,
    kClear,
    kRefresh,
    kStop,
    kLastAction = kStop
  };
  // The bounds the settings pages keep these values within.
  static constexpr int kMinPageTabs = 2, kMaxPageTabs = 64;
  static constexpr int kMinTabTextLength = 6, kMaxTabTextLength = 255;
  // The size of the stored form: the leading byte and 26 32-bit values.
  static constexpr int kArchiveSize = 105;

  // One stored value as the record lists it: the name of its member (with the switch's index
  // for the new-tab switches, else -1), the range the settings pages keep it within, the value
  // that replaces one read out of that range, and whether a settings page shows it.
  struct StoredField {
    std::string_view name;
    int index;
    int low, high, fallback;
    bool onSheet;
  };

  // Visits every stored value in stored order as visit(value, field), `value` being the
  // member itself. Storing, reading and the settings sheet all follow this one list, so that
  // an option is added here and nowhere else in the record.
  template <typename Options, typename Visit>
  static void ForEachStored(Options& o, Visit&& visit);

  CQV_WebOptions() = default;
  virtual ~CQV_WebOptions() = default;
  CQV_WebOptions(const CQV_WebOptions&) = delete;
  CQV_WebOptions& operator=(const CQV_WebOptions&) = delete;

  // Starts the global page queue with a limit of 100. Returns whether the queue started.
  bool Init();

  // Stores the record: a byte 1, then the 26 values.
  virtual void Serialize(ArchiveWriter& ar) const;
  // Reads the record. A leading 0 keeps every member and reads nothing more. A value outside
  // the range its settings page allows goes back to its default; every other value is kept as
  // stored. A record that ends early throws ArchiveShortReadError after keeping the values read
  // so far, so the caller can stop reading the rest of its own record.
  virtual void Serialize(ArchiveReader& ar);

  CQV_PageQueue globalPageQueue;

  int reservedSwitchA = 1;  // Stored; nothing reads it.
  int insertNextToCurrent = 0;
  int switchToNewTab = 0;
  int showIconsInTabs = 1;
  int showSiteIconsInTabs = 1;
  int maxPageTabs = 10;     // per Section
  int tabTextLength = 16;   // characters of a Page-Tab label
  int reservedSwitchB = 1;  // Stored; nothing reads it.
  int closePageTabsOnHide = 0;
  // Address bar entry, toolbar or menu-bar link, external shortcut, site popup, "Open in a new
  // window", new web popup command, web search, library tree, Favorites link, History link.
  int newTabSwitches[kNewTabSwitchCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  int confirmClosePageTab = 1;
  int confirmCloseAllPageTabs = 1;
  int confirmDisablePageTabs = 1;
  int ctrlLeftClick = kNoAction;
  int leftDoubleClick = kNoAction;
  int ctrlRightClick = kNoAction;
  int middleClick = kNoAction;
};

template <typename Options, typename Visit>
void CQV_WebOptions::ForEachStored(Options& o, Visit&& visit) {
  // The order differs from the order of the members: the two icon and close-on-hide switches
  // travel after the confirmations.
  auto on_sheet = [&](auto& value, std::string_view name, int low, int high, int fallback) {
    visit(value, StoredField{name, -1, low, high, fallback, true});
  };
  // The reserved switches have no settings page and so no range: they are kept as stored.
  constexpr int kAny = std::numeric_limits<int>::min(), kAll = std::numeric_limits<int>::max();
  visit(o.reservedSwitchA, StoredField{"reservedSwitchA", -1, kAny, kAll, 1, false});
  on_sheet(o.insertNextToCurrent, "insertNextToCurrent", 0, 1, 0);
  on_sheet(o.switchToNewTab, "switchToNewTab", 0, 1, 0);
  on_sheet(o.showSiteIconsInTabs, "showSiteIconsInTabs", 0, 1, 1);
  on_sheet(o.maxPageTabs, "maxPageTabs", kMinPageTabs, kMaxPageTabs, 10);
  on_sheet(o.tabTextLength, "tabTextLength", kMinTabTextLength, kMaxTabTextLength, 16);
  visit(o.reservedSwitchB, StoredField{"reservedSwitchB", -1, kAny, kAll, 1, false});
  for (int i = 0; i < kNewTabSwitchCount; ++i)
    visit(o.newTabSwitches[i], StoredField{"newTabSwitches", i, 0, 1, 1, true});
  on_sheet(o.confirmClosePageTab, "confirmClosePageTab", 0, 1, 1);
  on_sheet(o.confirmCloseAllPageTabs, "confirmCloseAllPageTabs", 0, 1, 1);
  on_sheet(o.confirmDisablePageTabs, "confirmDisablePageTabs", 0, 1, 1);
  on_sheet(o.closePageTabsOnHide, "closePageTabsOnHide", 0, 1, 0);
  on_sheet(o.showIconsInTabs, "showIconsInTabs", 0, 1, 1);
  on_sheet(o.ctrlLeftClick, "ctrlLeftClick", 0, kLastAction, 0);
  on_sheet(o.leftDoubleClick, "leftDoubleClick", 0, kLastAction, 0);
  on_sheet(o.ctrlRightClick, "ctrlRightClick", 0, kLastAction, 0);
  on_sheet(o.middleClick, "middleClick", 0, kLastAction, 0);
}

// The desktop's options record, or null while there is no desktop.
CQV_WebOptions* GetWebOptions();
// Called by the desktop when it creates its options record and, with null, before it deletes it.
void SetWebOptionsInstance(CQV_WebOptions* options);
