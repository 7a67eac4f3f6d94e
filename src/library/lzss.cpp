#include "library/lzss.h"

#include <cstring>

bool COXBitBuffer::Fetch() {
  if (mask_ != 0x80) return true;
  if (index_ >= length_) return false;
  current_ = input_[index_++];
  return true;
}

unsigned COXBitBuffer::ReadBit() {
  // At the end of the input the mask stays at 0x80, so every later read fails the same way
  // instead of taking bits from the last byte again.
  if (!Fetch()) return 0;
  unsigned bit = (current_ & mask_) ? 1 : 0;
  mask_ >>= 1;
  if (mask_ == 0) mask_ = 0x80;
  return bit;
}

std::uint32_t COXBitBuffer::ReadBits(unsigned count) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (!Fetch()) return 0;
    value = (value << 1) | ((current_ & mask_) ? 1u : 0u);
    mask_ >>= 1;
    if (mask_ == 0) mask_ = 0x80;
  }
  return value;
}

COXCompressor::COXCompressor() { std::memset(window_, 0, sizeof window_); }

std::int64_t COXCompressor::Expand(const std::uint8_t* input, std::size_t inputLength,
                                   std::uint8_t* output, std::size_t capacity) {
  if (!output) capacity = 0;
  // What the stream does not write reads as zero bytes. Clearing only that rest when the stream
  // ends, instead of the whole output first, spares a full pass over a Library's text, which the
  // stream usually fills to the last byte.
  auto finish = [&](std::size_t count) {
    if (count < capacity) std::memset(output + count, 0, capacity - count);
    return static_cast<std::int64_t>(count);
  };
  COXBitBuffer bits(input, inputLength);
  std::size_t write = kFirstWriteIndex;
  std::size_t produced = 0;
  constexpr std::size_t kMask = kWindowSize - 1;

  for (;;) {
    if (bits.ReadBit()) {
      auto byte = static_cast<std::uint8_t>(bits.ReadBits(8));
      if (produced == capacity) return -1;
      output[produced++] = byte;
      window_[write] = byte;
      write = (write + 1) & kMask;
      continue;
    }
    std::uint32_t position = bits.ReadBits(kPositionBits);
    if (position == 0 && bits.ReadIndex() == bits.Length()) {
      return finish(produced);
    }
    std::uint32_t count = bits.ReadBits(kLengthBits) + kMinMatch;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t byte = window_[(position + i) & kMask];
      if (produced == capacity) return -1;
      output[produced++] = byte;
      window_[write] = byte;
      write = (write + 1) & kMask;
    }
  }
}
