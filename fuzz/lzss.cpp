// Fuzz target of the LZSS expander: the first two bytes give the output capacity, the rest is
// the stream. The output buffer is exactly the capacity, so any write beyond it is caught.
#include "library/lzss.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = static_cast<std::size_t>(data[0]) | (data[1] << 8);
  const std::uint8_t* stream = data + 2;
  const std::size_t length = size - 2;
  // An exact-size heap buffer, so the address checker sees any write past it.
  std::vector<std::uint8_t> output(capacity);
  COXCompressor expander;
  std::int64_t produced = expander.Expand(stream, length, output.data(), capacity);
  if (produced < -1 || produced > static_cast<std::int64_t>(capacity)) std::abort();
  // No stream can produce more than 17 bytes per 14 bits plus one cut-off item.
  if (produced > static_cast<std::int64_t>(10 * length + 17)) std::abort();
  return 0;
}
