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

namespace {

// Reads the stream as COXBitBuffer does, counting consumed bits instead of bytes and masks:
// after `bit` bits, COXBitBuffer has fetched (bit + 7) / 8 bytes. A read of `count` bits that
// the input cannot satisfy reads as 0 and uses the input up, as COXBitBuffer's reads do. Away
// from the end a read takes its bits from one 8-byte load instead of bit by bit.
class StreamBits {
 public:
  StreamBits(const std::uint8_t* input, std::size_t length)
      : input_(input), length_(input ? length : 0), total_(length_ * 8) {}

  // `count` is 1 to 25.
  std::uint32_t Read(unsigned count) {
    if (count > total_ - bit_) {
      bit_ = total_;
      return 0;
    }
    const std::size_t byte = bit_ >> 3;
    std::uint32_t value;
    if (byte + 8 <= length_) {
      std::uint64_t word;
      std::memcpy(&word, input_ + byte, sizeof word);
      word = __builtin_bswap64(word);
      value = static_cast<std::uint32_t>((word << (bit_ & 7)) >> (64 - count));
    } else {
      value = 0;
      for (unsigned i = 0; i < count; ++i) {
        const std::size_t at = bit_ + i;
        value = (value << 1) | ((input_[at >> 3] >> (7 - (at & 7))) & 1u);
      }
    }
    bit_ += count;
    return value;
  }

  // Whether every input byte has been fetched.
  bool AllFetched() const { return (bit_ + 7) / 8 == length_; }

 private:
  const std::uint8_t* input_;
  std::size_t length_;
  std::size_t total_;
  std::size_t bit_ = 0;
};

}  // namespace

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
  StreamBits bits(input, inputLength);
  std::size_t write = kFirstWriteIndex;
  std::size_t produced = 0;
  constexpr std::size_t kMask = kWindowSize - 1;

  for (;;) {
    if (bits.Read(1)) {
      const auto byte = static_cast<std::uint8_t>(bits.Read(8));
      if (produced == capacity) return -1;
      output[produced++] = byte;
      window_[write] = byte;
      write = (write + 1) & kMask;
      continue;
    }
    const std::uint32_t position = bits.Read(kPositionBits);
    if (position == 0 && bits.AllFetched()) return finish(produced);
    const std::uint32_t count = bits.Read(kLengthBits) + kMinMatch;
    // The copy may read bytes it writes itself, so it goes byte by byte through the window.
    if (count > capacity - produced) {
      // As many bytes as fit are stored before the overflow is reported.
      for (std::uint32_t i = 0; produced < capacity; ++i) {
        output[produced++] = window_[(position + i) & kMask];
        window_[write] = output[produced - 1];
        write = (write + 1) & kMask;
      }
      return -1;
    }
    std::uint8_t* out = output + produced;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t byte = window_[(position + i) & kMask];
      out[i] = byte;
      window_[write] = byte;
      write = (write + 1) & kMask;
    }
    produced += count;
  }
}
