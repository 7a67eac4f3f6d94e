#pragma once

// The cabinet controller's saved block inside the "Desktop" value: a flag byte 1 and 13 32-bit
// integers, 53 bytes in all. The controller owns the block and works on its switches in place;
// what the user left is written back unchanged while no Cabinet is shown.

#include <cstdint>

#include "platform/byte_archive.h"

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
  // A flag byte 0 keeps every value. Each value read is checked as it comes: one outside what
  // the program can set goes back to its default. Unless the user wants the last page again,
  // the saved place then goes back to the first Cabinet's first Drawer and Section, also when
  // the block ends early, in which case ArchiveShortReadError is thrown after that.
  void Read(ArchiveReader& ar);
};
