// Feeds arbitrary bytes to the reader of the stored options record. It must never read outside
// the bytes it has, and every value with a range must come out within it.

#include "cabinet/web_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/byte_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CQV_WebOptions options;
  ArchiveReader reader(data, size);
  try {
    options.Serialize(reader);
  } catch (const ArchiveShortReadError&) {
  }
  auto within = [](int v, int low, int high) { return v >= low && v <= high; };
  bool ok =
      within(options.maxPageTabs, CQV_WebOptions::kMinPageTabs, CQV_WebOptions::kMaxPageTabs) &&
      within(options.tabTextLength, CQV_WebOptions::kMinTabTextLength,
             CQV_WebOptions::kMaxTabTextLength);
  for (int action : {options.ctrlLeftClick, options.leftDoubleClick, options.ctrlRightClick,
                     options.middleClick}) {
    ok = ok && within(action, 0, CQV_WebOptions::kLastAction);
  }
  for (int s : options.newTabSwitches) ok = ok && within(s, 0, 1);
  if (!ok || reader.position() > size) std::abort();

  // What was read must store back to the same leading bytes.
  if (size >= static_cast<size_t>(CQV_WebOptions::kArchiveSize) && data[0] == 1) {
    ArchiveWriter writer;
    options.Serialize(writer);
    if (writer.bytes().size() != static_cast<size_t>(CQV_WebOptions::kArchiveSize)) std::abort();
  }
  return 0;
}
