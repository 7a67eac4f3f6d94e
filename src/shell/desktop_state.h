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

#include "cabinet/cabinet_view_state.h"
#include "cabinet/ctrl_tab_2d.h"
#include "cabinet/web_options.h"
#include "platform/byte_archive.h"

// Everything the "Desktop" value holds. The desktop owns one and keeps its own values in it;
// the options record and the cabinet view block are the live ones of their owners (the desktop
// and the cabinet controller), so reading fills them in place. Without them the state uses
// records of its own.
struct CQV_DesktopState {
  static constexpr uint8_t kVersion = 3;

  explicit CQV_DesktopState(CQV_WebOptions* live_options = nullptr,
                            CQV_CabinetViewState* live_cabinet = nullptr);
  // The record points into itself while it has no live records, so it is never copied.
  CQV_DesktopState(const CQV_DesktopState&) = delete;
  CQV_DesktopState& operator=(const CQV_DesktopState&) = delete;

  // Points the state at the live records; null gives it back its own.
  void Bind(CQV_WebOptions* live_options, CQV_CabinetViewState* live_cabinet);

  CQV_WebOptions* options;
  CQV_CabinetViewState* cabinet;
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
  // Reads what the version byte promises, checking each value as it comes. Returns true when
  // the whole of it was there; a short or damaged value gives false and keeps what was read
  // before the damage.
  bool Read(ArchiveReader& ar);

 private:
  CQV_WebOptions scratch_options_;
  CQV_CabinetViewState scratch_cabinet_;
};

// Range checks of the desktop's own values; each value out of range goes back to its default.
int32_t CheckedSectionsQueueSize(int32_t value);
int32_t CheckedZoomFactor(int32_t value);
