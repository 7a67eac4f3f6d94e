#include "shell/desktop_state.h"

#include "platform/registry.h"

namespace {

int32_t Switch(int32_t value, int32_t fallback) {
  return value == 0 || value == 1 ? value : fallback;
}

}  // namespace

int32_t CheckedSectionsQueueSize(int32_t value) {
  // The settings page keeps the size between 0 (queue off) and the largest Library's Section
  // count; anything outside that is damage.
  return value >= 0 && value <= 1024 ? value : 10;
}

int32_t CheckedZoomFactor(int32_t value) { return value >= 10 && value <= 1000 ? value : 100; }

void CQV_CabinetViewState::Write(ArchiveWriter& ar) const {
  ar.WriteByte(1);
  for (int32_t value :
       {drawerRowVisible, sectionRowVisible, savedCabinet, currentDrawer, currentSection,
        pageTabsEnabled, pageTabsShown, reservedA, reservedB, confirmCloseSection,
        confirmCloseDrawerSections, confirmCloseCabinetSections, confirmSectionList}) {
    ar.WriteInt32(value);
  }
}

void CQV_CabinetViewState::Read(ArchiveReader& ar) {
  if (ar.ReadByte() != 0) {
    const CQV_CabinetViewState defaults;
    int32_t* fields[] = {&drawerRowVisible,
                         &sectionRowVisible,
                         &savedCabinet,
                         &currentDrawer,
                         &currentSection,
                         &pageTabsEnabled,
                         &pageTabsShown,
                         &reservedA,
                         &reservedB,
                         &confirmCloseSection,
                         &confirmCloseDrawerSections,
                         &confirmCloseCabinetSections,
                         &confirmSectionList};
    for (int32_t* field : fields) *field = ar.ReadInt32();
    drawerRowVisible = Switch(drawerRowVisible, defaults.drawerRowVisible);
    sectionRowVisible = Switch(sectionRowVisible, defaults.sectionRowVisible);
    pageTabsEnabled = Switch(pageTabsEnabled, defaults.pageTabsEnabled);
    pageTabsShown = Switch(pageTabsShown, defaults.pageTabsShown);
    confirmCloseSection = Switch(confirmCloseSection, 1);
    confirmCloseDrawerSections = Switch(confirmCloseDrawerSections, 1);
    confirmCloseCabinetSections = Switch(confirmCloseCabinetSections, 1);
    confirmSectionList = Switch(confirmSectionList, 1);
    // A Library holds at most 1024 Cabinets of 30 Drawers of 30 Sections.
    if (savedCabinet < -1 || savedCabinet >= 1024) savedCabinet = -1;
    if (currentDrawer < -1 || currentDrawer >= 30) currentDrawer = -1;
    if (currentSection < -1 || currentSection >= 30) currentSection = -1;
  }
  // Unless the user wants the last page again, the next Library opens on its first Cabinet's
  // first Drawer and Section.
  if (RegReadDword(HKEY_CURRENT_USER, "Software\\Corvanta\\Brenvo\\Options", "Open Last Page", 0) ==
      0) {
    savedCabinet = -1;
    currentDrawer = 0;
    currentSection = 0;
  }
}

CQV_DesktopState::CQV_DesktopState(CQV_WebOptions* live_options)
    : options(live_options ? live_options : &scratch_options_) {}

void CQV_DesktopState::Write(ArchiveWriter& ar) const {
  ar.WriteByte(kVersion);
  options->Serialize(ar);
  cabinet.Write(ar);
  ar.WriteInt32(sectionsQueueSize);
  ar.WriteInt32(zoomFactor);
  ar.WriteInt32(usePreviousZoom);
  ar.WriteInt32(treeNavigationMode);
  ar.WriteInt32(libraryOpen);
  ArchiveTab2DSettings(ar, appearance);
  ar.WriteInt32(scriptErrorNotice);
  ar.WriteInt32(newPopupContent);
  ar.WriteString(storedText);
  ar.WriteInt32(activeSideBarPage);
}

bool CQV_DesktopState::Read(ArchiveReader& ar) {
  appearanceRead = false;
  try {
    versionRead = ar.ReadByte();
    if (versionRead == 0) return true;
    options->Serialize(ar);
    cabinet.Read(ar);
    sectionsQueueSize = CheckedSectionsQueueSize(ar.ReadInt32());
    zoomFactor = CheckedZoomFactor(ar.ReadInt32());
    usePreviousZoom = Switch(ar.ReadInt32(), 0);
    treeNavigationMode = Switch(ar.ReadInt32(), 1);
    libraryOpen = Switch(ar.ReadInt32(), 0);
    CCtrlTab2DSettings read = appearance;
    if (UnarchiveTab2DSettings(ar, read)) {
      appearance = read;
      appearanceRead = true;
    }
    scriptErrorNotice = Switch(ar.ReadInt32(), 0);
    newPopupContent = ar.ReadInt32();
    if (versionRead >= 2) storedText = ar.ReadString();
    if (versionRead >= 3) {
      const int32_t page = ar.ReadInt32();
      activeSideBarPage = page >= -1 && page <= 3 ? page : -1;
    }
    return true;
  } catch (const ArchiveShortReadError&) {
    return false;
  }
}
