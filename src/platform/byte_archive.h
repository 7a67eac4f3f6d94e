#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Little-endian byte archives: the stored form of the desktop state and the records it holds
// (options, controller state, tab appearance). The layouts are fixed by files users already
// have, so every value is written with an explicit width and byte order, never as a C++ object.

// The narrow-character font description kept inside stored records: five 32-bit fields, eight
// single bytes and a 32-byte face name, 60 bytes in all. The face name is kept as raw bytes in
// the code page it was written in and need not end in a NUL; use FaceNameOf to read it.
inline constexpr std::size_t LF_FACESIZE = 32;
struct LOGFONT {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};

  bool operator==(const LOGFONT&) const = default;
};
inline constexpr std::size_t kLogFontBytes = 60;

// The face name up to its first NUL, never more than LF_FACESIZE bytes even when the stored
// name has no terminator.
std::string FaceNameOf(const LOGFONT& font);
// Stores `name` cut to LF_FACESIZE - 1 bytes, NUL-filled.
void SetFaceName(LOGFONT& font, std::string_view name);

// Thrown by ArchiveReader when a read needs more bytes than are left. Readers of stored state
// catch it and keep what they had read before the damage.
class ArchiveShortReadError : public std::runtime_error {
 public:
  ArchiveShortReadError(std::size_t wanted, std::size_t left);
  std::size_t wanted() const { return wanted_; }
  std::size_t left() const { return left_; }

 private:
  std::size_t wanted_;
  std::size_t left_;
};

// Stored records are described by one list of their fields, which writing, reading and the
// range checks all walk, so that the three never disagree on the layout. A list names each
// 32-bit field with the values it may take: a reader keeps a value inside the range bit for bit
// and puts the field's default in place of one outside it. Stored state may have been damaged
// or edited by hand, and one value out of range could size a loop or index a table.
struct StoredRange {
  int32_t low = INT32_MIN;
  int32_t high = INT32_MAX;
  constexpr bool Holds(int32_t value) const { return value >= low && value <= high; }
};
// A field every value of which is meaningful, and a switch.
inline constexpr StoredRange kAnyStoredValue{};
inline constexpr StoredRange kStoredSwitch{0, 1};

// One visitor for a field list made of one handler per kind of field.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers that do not deduce the handlers of an aggregate by themselves.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Appends values to a growing byte buffer.
class ArchiveWriter {
 public:
  void WriteByte(uint8_t value);
  void WriteInt16(int16_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  void WriteBytes(const void* data, std::size_t size);
  void WriteLogFont(const LOGFONT& font);
  // A byte string with its counted prefix: the length in one byte when below 255; else 0xFF and
  // a 16-bit length when below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length. Then the bytes,
  // without a NUL. Throws std::length_error beyond 32 bits.
  void WriteString(std::string_view text);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads values from a byte range it does not own. Every read is checked against the bytes left
// and throws ArchiveShortReadError when short; a failed read consumes nothing.
class ArchiveReader {
 public:
  ArchiveReader(const uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit ArchiveReader(std::span<const uint8_t> bytes)
      : ArchiveReader(bytes.data(), bytes.size()) {}

  uint8_t ReadByte();
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  void ReadBytes(void* out, std::size_t size);
  LOGFONT ReadLogFont();
  // Reads a counted string (see ArchiveWriter::WriteString); any 16-bit length other than
  // 0xFFFF is taken as it stands. The length is checked against the bytes left before anything
  // is allocated for it.
  std::string ReadString();

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }

 private:
  const uint8_t* Take(std::size_t size);

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};
