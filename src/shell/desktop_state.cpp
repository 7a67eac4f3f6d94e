#include "shell/desktop_state.h"

namespace {

// The settings page takes any whole number of 0 (queue off) or more for the Sections-queue
// size; only a negative one is damage.
constexpr StoredRange kSectionsQueueSize{0, INT32_MAX};
constexpr StoredRange kZoomFactor{10, 1000};
constexpr StoredRange kSideBarPage{-1, 3};

// The state's fields in stored order, each with the version that brought it and, for the
// integers, the values the program can set and the default that replaces any other.
template <typename State, typename Visit>
void ForEachStoredField(State& s, Visit&& visit) {
  visit(*s.options, 1);
  visit(*s.cabinet, 1);
  visit(s.sectionsQueueSize, 1, kSectionsQueueSize, 10);
  visit(s.zoomFactor, 1, kZoomFactor, 100);
  visit(s.usePreviousZoom, 1, kStoredSwitch, 0);
  visit(s.treeNavigationMode, 1, kStoredSwitch, 1);
  visit(s.libraryOpen, 1, kStoredSwitch, 0);
  visit(s.appearance, 1);
  visit(s.scriptErrorNotice, 1, kStoredSwitch, 0);
  // Any value but 1 means a blank page.
  visit(s.newPopupContent, 1, kAnyStoredValue, 0);
  visit(s.storedText, 2);
  visit(s.activeSideBarPage, 3, kSideBarPage, -1);
}

}  // namespace

int32_t CheckedSectionsQueueSize(int32_t value) {
  return kSectionsQueueSize.Holds(value) ? value : 10;
}

int32_t CheckedZoomFactor(int32_t value) { return kZoomFactor.Holds(value) ? value : 100; }

CQV_DesktopState::CQV_DesktopState(CQV_WebOptions* live_options,
                                   CQV_CabinetViewState* live_cabinet) {
  Bind(live_options, live_cabinet);
}

void CQV_DesktopState::Bind(CQV_WebOptions* live_options, CQV_CabinetViewState* live_cabinet) {
  options = live_options ? live_options : &scratch_options_;
  cabinet = live_cabinet ? live_cabinet : &scratch_cabinet_;
}

void CQV_DesktopState::Write(ArchiveWriter& ar) const {
  ar.WriteByte(kVersion);
  ForEachStoredField(
      *this, Overloaded{
                 [&](const CQV_WebOptions& record, int) { record.Serialize(ar); },
                 [&](const CQV_CabinetViewState& record, int) { record.Write(ar); },
                 [&](const CCtrlTab2DSettings& record, int) { ArchiveTab2DSettings(ar, record); },
                 [&](const int32_t& value, int, StoredRange, int32_t) { ar.WriteInt32(value); },
                 [&](const std::string& text, int) { ar.WriteString(text); },
             });
}

bool CQV_DesktopState::Read(ArchiveReader& ar) {
  appearanceRead = false;
  try {
    versionRead = ar.ReadByte();
    // Each field is read when the stored version has it; a later version's trailing fields are
    // left unread.
    ForEachStoredField(*this,
                       Overloaded{
                           [&](CQV_WebOptions& record, int since) {
                             if (versionRead >= since) record.Serialize(ar);
                           },
                           [&](CQV_CabinetViewState& record, int since) {
                             if (versionRead >= since) record.Read(ar);
                           },
                           [&](CCtrlTab2DSettings& record, int since) {
                             // The record replaces the live one only when it came in whole.
                             if (versionRead >= since && UnarchiveTab2DSettings(ar, record))
                               appearanceRead = true;
                           },
                           [&](int32_t& value, int since, StoredRange range, int32_t fallback) {
                             if (versionRead < since) return;
                             const int32_t stored = ar.ReadInt32();
                             value = range.Holds(stored) ? stored : fallback;
                           },
                           [&](std::string& text, int since) {
                             if (versionRead >= since) text = ar.ReadString();
                           },
                       });
    return true;
  } catch (const ArchiveShortReadError&) {
    return false;
  }
}
