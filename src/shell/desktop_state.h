#pragma once

// The desktop state: the binary value "Desktop" under HKEY_CURRENT_USER
// "Software\Corvanta\Brenvo\Options", the program's view state between runs.
//
// Layout (integers 32-bit little-endian), each field present from the version in brackets:
//   version byte (3 when written); the options record [1]; the cabinet view block [1];
//   Sections-queue size, zoom factor, use previous zoom, library-tree navigation mode, library
//   open [1]; the main tab control's appearance, a byte 1 and 268 bytes [1]; script-error notice
//   switch, default content of new popup windows [1]; the stored text as a counted string [2];
//   the active side-bar page [3].

#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/ctrl_tab_2d.h"
#include "platform/byte_archive.h"
#include "cabinet/web_options.h"

// The cabinet controller's block: a flag byte 1 and 13 integers. The desktop keeps it whole so
// that what the user left is written back unchanged while nothing else owns it.
struct CQV_CabinetViewState {
  static constexpr int kArchiveSize = 53;

  int32_t drawerRowVisible = 1;
  int32_t sectionRowVisible = 1;
  int32_t savedCabinet = -1;  // position of the shown Cabinet in the Library, -1 none
  int32_t currentDrawer = -1;
  int32_t currentSection = -1;
  int32_t pageTabsEnabled = 1;
  int32_t pageTabsShown = 1;
  int32_t reservedA = 6;
  int32_t reservedB = 0;
  int32_t confirmCloseSection = 1;
  int32_t confirmCloseDrawerSections = 1;
  int32_t confirmCloseCabinetSections = 1;
  int32_t confirmSectionList = 1;

  bool operator==(const CQV_CabinetViewState&) const = default;

  void Write(ArchiveWriter& ar) const;
  // A flag byte 0 keeps every value. Values read before a short read are kept; values outside
  // what the program can set go back to their defaults. Throws ArchiveShortReadError.
  void Read(ArchiveReader& ar);
};

// Everything the "Desktop" value holds. The options record is the live one of the desktop (or
// a scratch record when none is given), so reading fills it directly.
struct CQV_DesktopState {
  static constexpr uint8_t kVersion = 3;

  explicit CQV_DesktopState(CQV_WebOptions* live_options = nullptr);

  CQV_WebOptions* options;
  CQV_CabinetViewState cabinet;
  int32_t sectionsQueueSize = 10;
  int32_t zoomFactor = 100;
  int32_t usePreviousZoom = 0;
  int32_t treeNavigationMode = 1;
  int32_t libraryOpen = 0;
  CCtrlTab2DSettings appearance;
  bool appearanceRead = false;  // set by Read when a whole appearance record came in
  int32_t scriptErrorNotice = 0;
  int32_t newPopupContent = 0;
  std::string storedText;
  int32_t activeSideBarPage = -1;

  // The version byte read last (0 before a read).
  uint8_t versionRead = 0;

  void Write(ArchiveWriter& ar) const;
  // Reads what the version byte promises. Returns true when the whole of it was there; a
  // short or damaged value gives false and keeps what was read before the damage.
  bool Read(ArchiveReader& ar);

 private:
  CQV_WebOptions scratch_options_;
};

// Range checks of the desktop's own values; each value out of range goes back to its default.
int32_t CheckedSectionsQueueSize(int32_t value);
int32_t CheckedZoomFactor(int32_t value);
