#pragma once

// The program-wide options of Page-Tabs and new windows, and the global page queue that bounds
// the unlocked Page-Tabs of all Sections together. One instance, owned by the desktop and
// stored inside its saved state.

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

// The desktop's options record, or null while there is no desktop.
CQV_WebOptions* GetWebOptions();
// Called by the desktop when it creates its options record and, with null, before it deletes it.
void SetWebOptionsInstance(CQV_WebOptions* options);
