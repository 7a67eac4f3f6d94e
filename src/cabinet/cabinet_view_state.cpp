#include "cabinet/cabinet_view_state.h"

#include "platform/registry.h"

namespace {

// The block's fields in stored order, each with the values the program can set.
template <typename Visit>
constexpr void ForEachStoredViewField(Visit&& visit) {
  using V = CQV_CabinetViewState;
  // A Library shows at most 1024 Cabinets of 30 Drawers of 30 Sections.
  constexpr StoredRange kCabinet{-1, 1023};
  constexpr StoredRange kTab{-1, 29};
  visit(&V::drawerRowVisible, kStoredSwitch);
  visit(&V::sectionRowVisible, kStoredSwitch);
  visit(&V::savedCabinet, kCabinet);
  visit(&V::currentDrawer, kTab);
  visit(&V::currentSection, kTab);
  visit(&V::pageTabsEnabled, kStoredSwitch);
  visit(&V::pageTabsShown, kStoredSwitch);
  // The reserved values have no settings page and so no range: they are kept as stored.
  visit(&V::reservedA, kAnyStoredValue);
  visit(&V::reservedB, kAnyStoredValue);
  visit(&V::confirmCloseSection, kStoredSwitch);
  visit(&V::confirmCloseDrawerSections, kStoredSwitch);
  visit(&V::confirmCloseCabinetSections, kStoredSwitch);
  visit(&V::confirmSectionList, kStoredSwitch);
}

constexpr int StoredBlockBytes() {
  int bytes = 1;
  ForEachStoredViewField([&](int32_t CQV_CabinetViewState::*, StoredRange) { bytes += 4; });
  return bytes;
}
static_assert(StoredBlockBytes() == CQV_CabinetViewState::kArchiveSize);

}  // namespace

void CQV_CabinetViewState::Write(ArchiveWriter& ar) const {
  ar.WriteByte(1);
  ForEachStoredViewField(
      [&](int32_t CQV_CabinetViewState::*field, StoredRange) { ar.WriteInt32(this->*field); });
}

void CQV_CabinetViewState::Read(ArchiveReader& ar) {
  // Unless the user wants the last page again, the next Library opens on its first Cabinet's
  // first Drawer and Section; that holds for a block cut short as for a whole one.
  auto forget_last_page = [this] {
    if (RegReadDword(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options", "Open Last Page",
                     0) == 0) {
      savedCabinet = -1;
      currentDrawer = 0;
      currentSection = 0;
    }
  };
  const CQV_CabinetViewState defaults;
  try {
    if (ar.ReadByte() != 0) {
      ForEachStoredViewField([&](int32_t CQV_CabinetViewState::*field, StoredRange range) {
        const int32_t stored = ar.ReadInt32();
        this->*field = range.Holds(stored) ? stored : defaults.*field;
      });
    }
  } catch (const ArchiveShortReadError&) {
    forget_last_page();
    throw;
  }
  forget_last_page();
}
