#include "cabinet/web_options.h"

namespace {

CQV_WebOptions* theWebOptions = nullptr;

}  // namespace

bool CQV_WebOptions::Init() {
  if (!globalPageQueue.Create(nullptr)) return false;
  globalPageQueue.SetLimit(100);
  return true;
}

void CQV_WebOptions::Serialize(ArchiveWriter& ar) const {
  ar.WriteByte(1);
  ForEachStored(*this, [&](const int& value, const StoredField&) { ar.WriteInt32(value); });
}

void CQV_WebOptions::Serialize(ArchiveReader& ar) {
  if (ar.ReadByte() == 0) return;
  ForEachStored(*this, [&](int& value, const StoredField& field) {
    const int stored = ar.ReadInt32();
    // Values from the store may have been damaged or edited by hand; one out of range could
    // size a loop or index a table, so it is replaced rather than trusted.
    value = (stored >= field.low && stored <= field.high) ? stored : field.fallback;
  });
}

CQV_WebOptions* GetWebOptions() { return theWebOptions; }

void SetWebOptionsInstance(CQV_WebOptions* options) { theWebOptions = options; }
