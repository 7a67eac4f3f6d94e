#include "cabinet/web_options.h"

#include <limits>

namespace {

CQV_WebOptions* theWebOptions = nullptr;

// The members in stored order. The order differs from the order of the members: the two icon
// and close-on-hide switches travel after the confirmations.
template <typename Options, typename Visit>
void ForEachStored(Options& o, Visit&& visit) {
  using Self = CQV_WebOptions;
  // The reserved switches have no settings page and so no range: they are kept as stored.
  constexpr int kAny = std::numeric_limits<int>::min(), kAll = std::numeric_limits<int>::max();
  visit(o.reservedSwitchA, kAny, kAll, 1);
  visit(o.insertNextToCurrent, 0, 1, 0);
  visit(o.switchToNewTab, 0, 1, 0);
  visit(o.showSiteIconsInTabs, 0, 1, 1);
  visit(o.maxPageTabs, Self::kMinPageTabs, Self::kMaxPageTabs, 10);
  visit(o.tabTextLength, Self::kMinTabTextLength, Self::kMaxTabTextLength, 16);
  visit(o.reservedSwitchB, kAny, kAll, 1);
  for (auto& s : o.newTabSwitches) visit(s, 0, 1, 1);
  visit(o.confirmClosePageTab, 0, 1, 1);
  visit(o.confirmCloseAllPageTabs, 0, 1, 1);
  visit(o.confirmDisablePageTabs, 0, 1, 1);
  visit(o.closePageTabsOnHide, 0, 1, 0);
  visit(o.showIconsInTabs, 0, 1, 1);
  visit(o.ctrlLeftClick, 0, Self::kLastAction, 0);
  visit(o.leftDoubleClick, 0, Self::kLastAction, 0);
  visit(o.ctrlRightClick, 0, Self::kLastAction, 0);
  visit(o.middleClick, 0, Self::kLastAction, 0);
}

}  // namespace

bool CQV_WebOptions::Init() {
  if (!globalPageQueue.Create(nullptr)) return false;
  globalPageQueue.SetLimit(100);
  return true;
}

void CQV_WebOptions::Serialize(ArchiveWriter& ar) const {
  ar.WriteByte(1);
  ForEachStored(*this, [&](const int& value, int, int, int) { ar.WriteInt32(value); });
}

void CQV_WebOptions::Serialize(ArchiveReader& ar) {
  if (ar.ReadByte() == 0) return;
  ForEachStored(*this, [&](int& value, int low, int high, int fallback) {
    const int stored = ar.ReadInt32();
    // Values from the store may have been damaged or edited by hand; one out of range could
    // size a loop or index a table, so it is replaced rather than trusted.
    value = (stored >= low && stored <= high) ? stored : fallback;
  });
}

CQV_WebOptions* GetWebOptions() { return theWebOptions; }

void SetWebOptionsInstance(CQV_WebOptions* options) { theWebOptions = options; }
