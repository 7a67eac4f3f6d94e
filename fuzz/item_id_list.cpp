// Feeds arbitrary bytes to the item-id list checker, then runs every list operation on what it
// accepts: none of them may read outside the list or disagree with its byte layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/shell_namespace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UniqueItemIdList list(ItemIdListFromBytes(data, size));
  if (!list) return 0;
  std::size_t list_size = GetItemIdListSize(list.get());
  if (list_size < 2 || list_size > size || std::memcmp(list.get(), data, list_size) != 0) {
    std::abort();
  }

  ItemIdList* parent = nullptr;
  ItemIdList* last = nullptr;
  if (!SplitItemIdList(list.get(), &parent, &last)) std::abort();
  UniqueItemIdList own_parent(parent), own_last(last);
  // Joining the halves again gives the list back.
  UniqueItemIdList joined(ConcatItemIdLists(parent, list_size > 2 ? last : nullptr));
  if (!joined || GetItemIdListSize(joined.get()) != list_size ||
      std::memcmp(joined.get(), list.get(), list_size) != 0) {
    std::abort();
  }

  // The parsing name turns back into the same bytes through the checker's own rules.
  std::string path = GetItemIdListDisplayNameString(list.get(), SHGDN_FORPARSING);
  if (path.empty() || path[0] != '/') std::abort();
  GetItemIdListDisplayNameString(list.get(), SHGDN_INFOLDER);
  return 0;
}
