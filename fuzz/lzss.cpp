// Fuzz target of the LZSS expander: the first two bytes give the output capacity, the rest is
// the stream. The output buffer is exactly the capacity, so any write beyond it is caught, and
// the result must equal that of the plain bit-by-bit reading of the format.
#include "library/lzss.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The format read one bit at a time through COXBitBuffer.
std::int64_t ExpandBitByBit(const std::uint8_t* input, std::size_t length,
                            std::vector<std::uint8_t>& output, std::size_t capacity,
                            std::uint8_t (&window)[COXCompressor::kWindowSize]) {
  std::size_t write = COXCompressor::kFirstWriteIndex;
  COXBitBuffer bits(input, length);
  auto put = [&](std::uint8_t byte) {
    if (output.size() == capacity) return false;
    output.push_back(byte);
    window[write] = byte;
    write = (write + 1) % COXCompressor::kWindowSize;
    return true;
  };
  for (;;) {
    if (bits.ReadBit()) {
      if (!put(static_cast<std::uint8_t>(bits.ReadBits(8)))) return -1;
      continue;
    }
    const std::uint32_t position = bits.ReadBits(COXCompressor::kPositionBits);
    if (position == 0 && bits.ReadIndex() == bits.Length()) break;
    const std::uint32_t count = bits.ReadBits(COXCompressor::kLengthBits) + 2;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!put(window[(position + i) % COXCompressor::kWindowSize])) return -1;
    }
  }
  return static_cast<std::int64_t>(output.size());
}

// Expands the stream with the expander and the reference, each keeping its window, and stops
// the program when they disagree.
void Compare(COXCompressor& expander, std::uint8_t (&window)[COXCompressor::kWindowSize],
             const std::uint8_t* stream, std::size_t length, std::size_t capacity) {
  // An exact-size heap buffer, so the address checker sees any write past it.
  std::vector<std::uint8_t> output(capacity);
  std::int64_t produced = expander.Expand(stream, length, output.data(), capacity);
  if (produced < -1 || produced > static_cast<std::int64_t>(capacity)) std::abort();
  // No stream can produce more than 17 bytes per 14 bits plus one cut-off item.
  if (produced > static_cast<std::int64_t>(10 * length + 17)) std::abort();

  std::vector<std::uint8_t> expected;
  expected.reserve(capacity);
  if (ExpandBitByBit(stream, length, expected, capacity, window) != produced) std::abort();
  // The bytes produced agree, also those written before an overflow was found; what the stream
  // left unwritten reads as zero.
  if (!expected.empty() && std::memcmp(expected.data(), output.data(), expected.size()) != 0) {
    std::abort();
  }
  if (produced >= 0) {
    for (std::size_t i = expected.size(); i < capacity; ++i) {
      if (output[i] != 0) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t capacity = static_cast<std::size_t>(data[0]) | (data[1] << 8);
  const std::uint8_t* stream = data + 2;
  const std::size_t length = size - 2;
  COXCompressor expander;
  std::uint8_t window[COXCompressor::kWindowSize] = {};
  Compare(expander, window, stream, length, capacity);
  // The expander keeps its window for a next stream: the same stream again reads from it.
  Compare(expander, window, stream, length, capacity);
  return 0;
}
