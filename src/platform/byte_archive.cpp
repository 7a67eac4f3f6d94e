/*
 * Writes and reads the little-endian archive values. ArchiveWriter appends each value byte by byte
 * with explicit shifts. ArchiveReader hands out bytes only through Take, which checks the length
 * before it advances the position. Fonts go field by field as 60 bytes, and strings carry a length
 * prefix of one, three or seven bytes. ReadString puts the position back when any part of a string
 * is short.
 */
#include "platform/byte_archive.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Stops at the first NUL or after LF_FACESIZE bytes, so a name that fills all 32 bytes with no
// terminator is still read only from inside the array.
std::string FaceNameOf(const LOGFONT& font) {
  const char* begin = font.lfFaceName;
  const char* end = std::find(begin, begin + LF_FACESIZE, '\0');
  return std::string(begin, end);
}

void SetFaceName(LOGFONT& font, std::string_view name) {
  std::memset(font.lfFaceName, 0, LF_FACESIZE);
  // Copies at most 31 bytes, so the last byte stays the NUL left by memset; a 40-byte name keeps
  // its first 31 bytes.
  std::memcpy(font.lfFaceName, name.data(), std::min(name.size(), LF_FACESIZE - 1));
}

ArchiveShortReadError::ArchiveShortReadError(std::size_t wanted, std::size_t left)
    : std::runtime_error("archive ends early: " + std::to_string(wanted) + " bytes wanted, " +
                         std::to_string(left) + " left"),
      wanted_(wanted),
      left_(left) {}

// ---- writer ----

void ArchiveWriter::WriteByte(uint8_t value) { bytes_.push_back(value); }

// Low byte first: 0x1234 is written as 0x34 then 0x12.
void ArchiveWriter::WriteUInt16(uint16_t value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void ArchiveWriter::WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }

void ArchiveWriter::WriteUInt32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes_.push_back(static_cast<uint8_t>(value >> shift));
}

void ArchiveWriter::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }

void ArchiveWriter::WriteBytes(const void* data, std::size_t size) {
  if (size == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void ArchiveWriter::WriteLogFont(const LOGFONT& font) {
  WriteInt32(font.lfHeight);
  WriteInt32(font.lfWidth);
  WriteInt32(font.lfEscapement);
  WriteInt32(font.lfOrientation);
  WriteInt32(font.lfWeight);
  // The eight one-byte fields follow the five 32-bit ones, giving 20 + 8 + 32 = 60 bytes, the size
  // ReadLogFont checks as kLogFontBytes.
  const uint8_t small[8] = {font.lfItalic,  font.lfUnderline,     font.lfStrikeOut,
                            font.lfCharSet, font.lfOutPrecision,  font.lfClipPrecision,
                            font.lfQuality, font.lfPitchAndFamily};
  WriteBytes(small, sizeof small);
  WriteBytes(font.lfFaceName, LF_FACESIZE);
}

void ArchiveWriter::WriteString(std::string_view text) {
  const std::size_t n = text.size();
  // Example: a length of 10 is the single byte 0x0A, and 300 is 0xFF, 0x2C, 0x01. Lengths from
  // 0xFFFE up take the 32-bit form, because 0xFFFF in the 16-bit slot marks that form.
  if (n < 0xFF) {
    WriteByte(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteByte(0xFF);
    WriteUInt16(static_cast<uint16_t>(n));
  } else if (n <= std::numeric_limits<uint32_t>::max()) {
    WriteByte(0xFF);
    WriteUInt16(0xFFFF);
    WriteUInt32(static_cast<uint32_t>(n));
  } else {
    throw std::length_error("archive string longer than 32 bits can count");
  }
  WriteBytes(text.data(), n);
}

// ---- reader ----

const uint8_t* ArchiveReader::Take(std::size_t size) {
  // The check comes before pos_ moves, so a short read leaves the position unchanged.
  if (size > remaining()) throw ArchiveShortReadError(size, remaining());
  const uint8_t* p = data_ + pos_;
  pos_ += size;
  return p;
}

uint8_t ArchiveReader::ReadByte() { return *Take(1); }

uint16_t ArchiveReader::ReadUInt16() {
  const uint8_t* p = Take(2);
  // The bytes become int before the shift, so the high byte is not lost.
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int16_t ArchiveReader::ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }

uint32_t ArchiveReader::ReadUInt32() {
  const uint8_t* p = Take(4);
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t ArchiveReader::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

void ArchiveReader::ReadBytes(void* out, std::size_t size) {
  if (size == 0) return;
  std::memcpy(out, Take(size), size);
}

LOGFONT ArchiveReader::ReadLogFont() {
  // Checked as a whole first, so that a short font record consumes nothing.
  if (remaining() < kLogFontBytes) throw ArchiveShortReadError(kLogFontBytes, remaining());
  LOGFONT font;
  font.lfHeight = ReadInt32();
  font.lfWidth = ReadInt32();
  font.lfEscapement = ReadInt32();
  font.lfOrientation = ReadInt32();
  font.lfWeight = ReadInt32();
  const uint8_t* small = Take(8);
  font.lfItalic = small[0];
  font.lfUnderline = small[1];
  font.lfStrikeOut = small[2];
  font.lfCharSet = small[3];
  font.lfOutPrecision = small[4];
  font.lfClipPrecision = small[5];
  font.lfQuality = small[6];
  font.lfPitchAndFamily = small[7];
  ReadBytes(font.lfFaceName, LF_FACESIZE);
  return font;
}

std::string ArchiveReader::ReadString() {
  const std::size_t start = pos_;
  try {
    uint64_t n = ReadByte();
    if (n == 0xFF) {
      n = ReadUInt16();
      if (n == 0xFFFF) n = ReadUInt32();
    }
    // The length is compared with the bytes left before any string is built, so a damaged length
    // of about four billion throws instead of allocating.
    if (n > remaining()) throw ArchiveShortReadError(static_cast<std::size_t>(n), remaining());
    const auto* p = reinterpret_cast<const char*>(Take(static_cast<std::size_t>(n)));
    return std::string(p, static_cast<std::size_t>(n));
  } catch (const ArchiveShortReadError&) {
    // Rewinds past the prefix bytes already read, so a short string consumes nothing, like the
    // other reads.
    pos_ = start;
    throw;
  }
}
