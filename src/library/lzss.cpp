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

  // Whether the next 57 bits can be had from one 8-byte load. Then every item is read whole
  // from Peek, and none of its reads can run out of input or find every byte fetched.
  bool CanPeek() const { return (bit_ >> 3) + 8 <= length_; }
  // The next bits, the first of them in the most significant place; only when CanPeek.
  std::uint64_t Peek() const {
    std::uint64_t word;
    std::memcpy(&word, input_ + (bit_ >> 3), sizeof word);
    return __builtin_bswap64(word) << (bit_ & 7);
  }
  void Skip(unsigned count) { bit_ += count; }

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
  constexpr std::size_t kMask = kWindowSize - 1;
  std::size_t produced = 0;
  // The window is not written as the stream goes: output byte k belongs in window slot
  // (kFirstWriteIndex + k) mod kWindowSize, so a match reads the output itself, and only bytes
  // before the start of the output come from the window. The window is brought up to date when
  // the stream ends, so that it holds what writing it byte by byte would have left.
  auto settle = [&](std::int64_t result) {
    const std::size_t first = produced > kWindowSize ? produced - kWindowSize : 0;
    for (std::size_t k = first; k < produced; ++k) {
      window_[(kFirstWriteIndex + k) & kMask] = output[k];
    }
    return result;
  };
  // What the stream does not write reads as zero bytes. Clearing only that rest when the stream
  // ends, instead of the whole output first, spares a full pass over a Library's text, which the
  // stream usually fills to the last byte.
  auto finish = [&]() {
    if (produced < capacity) std::memset(output + produced, 0, capacity - produced);
    return settle(static_cast<std::int64_t>(produced));
  };
  // Copies a match of `count` bytes from window slot `position`; false when the output is full
  // first (the bytes that fit are stored).
  auto copy = [&](std::uint32_t position, std::uint32_t count) {
    // The distance back to the latest output byte in that slot: 1 to kWindowSize.
    std::size_t distance = (produced + kFirstWriteIndex - position) & kMask;
    if (distance == 0) distance = kWindowSize;
    const bool fits = count <= capacity - produced;
    const std::size_t end = fits ? produced + count : capacity;
    if (produced >= distance && distance >= 8 && capacity - produced >= 3 * 8) {
      // Eight bytes at a time: from at least eight bytes back, each step reads only bytes that
      // are already final. The steps may write up to seven bytes past the match, inside the
      // output, where the next items or the clearing of the rest write over them.
      const std::uint8_t* from = output + (produced - distance);
      std::uint8_t* to = output + produced;
      for (std::size_t done = 0; done < end - produced; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + done, sizeof word);
        std::memcpy(to + done, &word, sizeof word);
      }
    } else if (produced >= distance) {
      // Byte by byte, since a match may read bytes it writes itself.
      const std::uint8_t* from = output + (produced - distance);
      for (std::size_t at = produced; at < end; ++at) output[at] = *from++;
    } else {
      for (std::size_t at = produced, i = 0; at < end; ++at, ++i) {
        output[at] = at >= distance ? output[at - distance] : window_[(position + i) & kMask];
      }
    }
    produced = end;
    return fits;
  };
  StreamBits bits(input, inputLength);

  for (;;) {
    if (bits.CanPeek()) {
      const std::uint64_t next = bits.Peek();
      if (next >> 63) {
        if (produced == capacity) return settle(-1);
        output[produced++] = static_cast<std::uint8_t>(next >> 55);
        bits.Skip(9);
        continue;
      }
      const auto position = static_cast<std::uint32_t>(next >> 54) & 0x1FF;
      const auto count = (static_cast<std::uint32_t>(next >> 50) & 0xF) + kMinMatch;
      bits.Skip(1 + kPositionBits + kLengthBits);
      if (!copy(position, count)) return settle(-1);
      continue;
    }
    if (bits.Read(1)) {
      const auto byte = static_cast<std::uint8_t>(bits.Read(8));
      if (produced == capacity) return settle(-1);
      output[produced++] = byte;
      continue;
    }
    const std::uint32_t position = bits.Read(kPositionBits);
    if (position == 0 && bits.AllFetched()) return finish();
    const std::uint32_t count = bits.Read(kLengthBits) + kMinMatch;
    if (!copy(position, count)) return settle(-1);
  }
}
