#pragma once

#include <cstddef>
#include <cstdint>

// The LZSS expander of Library files.
//
// Stream format: bits are taken from each byte starting with the most significant one, and
// multi-bit codes are read most significant bit first. Every item starts with a flag bit:
//   1: an 8-bit literal byte;
//   0: a 9-bit window position P and a 4-bit length code L; L + 2 bytes are copied from the
//      window starting at P, the position advancing modulo the window size.
// A match item whose position is 0 read when every input byte has been fetched ends the stream;
// no length code follows it. The window holds 512 bytes, all 0 at the start, and every output
// byte is stored in it at the write index, which starts at 1.

// Reads bits from a borrowed buffer. Once the input is used up, a single bit reads as 0 and a
// multi-bit code reads as 0 as a whole; nothing beyond the input is ever touched.
class COXBitBuffer {
 public:
  COXBitBuffer(const std::uint8_t* input, std::size_t length)
      : input_(input), length_(input ? length : 0) {}

  unsigned ReadBit();
  // The next `count` bits (1 to 32) as an unsigned value.
  std::uint32_t ReadBits(unsigned count);

  // The index of the next byte to fetch.
  std::size_t ReadIndex() const { return index_; }
  std::size_t Length() const { return length_; }

 private:
  // Fetches the next byte when a new one is due. False when the input is used up.
  bool Fetch();

  const std::uint8_t* input_;
  std::size_t length_;
  std::size_t index_ = 0;
  unsigned mask_ = 0x80;
  unsigned current_ = 0;
};

class COXCompressor {
 public:
  static constexpr std::size_t kWindowSize = 512;
  static constexpr std::size_t kFirstWriteIndex = 1;
  static constexpr unsigned kPositionBits = 9;
  static constexpr unsigned kLengthBits = 4;
  static constexpr unsigned kMinMatch = 2;
  // The most bytes one item can produce: a match of length code 15.
  static constexpr unsigned kMaxMatch = 17;

  COXCompressor();

  // Expands `input` into `output`, which holds `capacity` bytes and is zero-filled first.
  // Returns the number of bytes produced, or -1 when the stream would produce more than
  // `capacity` (nothing is written beyond it). The window is cleared only by the constructor,
  // so one object serves one stream.
  std::int64_t Expand(const std::uint8_t* input, std::size_t inputLength, std::uint8_t* output,
                      std::size_t capacity);

 private:
  std::uint8_t window_[kWindowSize];
};
