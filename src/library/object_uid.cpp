/*
 * Builds, tests and converts the 16-byte ids declared in object_uid.h. Word and SetWord read and
 * write the four 32-bit words, least significant byte first. Init fills an id for a kind, and
 * IsKind and IsReserved compare against ids made that way. ToString and FromString convert to and
 * from 32 hexadecimal digits, one word at a time.
 */
#include "library/object_uid.h"

#include <cstdio>
#include <cstring>

#include "platform/system_services.h"

// Word(i) joins bytes 4i to 4i+3, lowest first: bytes 01 02 03 04 give 0x04030201. i must be 0 to
// 3.
std::uint32_t ObjectUid::Word(int i) const {
  const std::size_t at = static_cast<std::size_t>(i) * 4;
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void ObjectUid::SetWord(int i, std::uint32_t value) {
  const std::size_t at = static_cast<std::size_t>(i) * 4;
  for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

bool ObjectUid::Init(int kind) {
  if (kind == kNone) {
    bytes.fill(0);
    return true;
  }
  if (kind == kNew) {
    // The id is cleared before the random id is asked for, so a failed CoCreateGuid leaves it
    // zero.
    bytes.fill(0);
    std::array<std::uint8_t, 16> fresh{};
    if (!CoCreateGuid(fresh)) return false;
    bytes = fresh;
    return true;
  }
  if (kind == kReservedLast) {
    bytes.fill(0xFF);
    bytes[15] = 0xFE;
    return true;
  }
  // Kind -3 stores 0xFFFFFFFD in word 0, as the bytes FD FF FF FF, and 0xFF in the twelve bytes
  // after it.
  if (kind < 0 && kind >= kReservedLowest) {
    bytes.fill(0xFF);
    SetWord(0, static_cast<std::uint32_t>(kind));
    return true;
  }
  return false;
}

bool ObjectUid::IsKind(int kind) const {
  // kNew is answered false at once, so a test never draws a random id.
  if (kind == kNew) return false;
  ObjectUid probe;
  if (!probe.Init(kind)) return false;
  return probe.bytes == bytes;
}

bool ObjectUid::IsReserved() const {
  // The last reserved id is compared whole. Any other reserved id needs words 1 to 3 to be
  // 0xFFFFFFFF, and word 0, read as signed, to lie in -20 to -1.
  if (IsKind(kReservedLast)) return true;
  for (int i = 1; i < 4; ++i) {
    if (Word(i) != 0xFFFFFFFFu) return false;
  }
  const auto first = static_cast<std::int32_t>(Word(0));
  return first <= -1 && first >= kReservedLowest;
}

std::string ObjectUid::ToString() const {
  char text[33];
  // Each word is printed as a number rather than as bytes. FromString therefore stores words back
  // through SetWord so that the text round-trips.
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", Word(0), Word(1), Word(2), Word(3));
  return text;
}

namespace {

// The value of each hexadecimal digit, and -1 for any other character. A table instead of
// branches: the digits of ids are random, so branches on them are mispredicted half the time.
constexpr std::array<std::int8_t, 256> MakeDigitTable() {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = -1;
    if (c >= '0' && c <= '9') table[c] = static_cast<std::int8_t>(c - '0');
    if (c >= 'A' && c <= 'F') table[c] = static_cast<std::int8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') table[c] = static_cast<std::int8_t>(c - 'a' + 10);
  }
  return table;
}
constexpr std::array<std::int8_t, 256> kDigitValues = MakeDigitTable();

}  // namespace

bool ObjectUid::FromString(std::string_view text) {
  if (text.size() != 32) return false;
  std::uint32_t words[4] = {};
  int invalid = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    // The cast to unsigned char keeps characters above 127 inside the table.
    const int digit = kDigitValues[static_cast<unsigned char>(text[i])];
    invalid |= digit;
    // Every 8 digits fill one word, most significant first. digit & 0xF stops a -1 from spilling
    // into other bits, while invalid keeps it for the check.
    words[i / 8] = words[i / 8] << 4 | static_cast<std::uint32_t>(digit & 0xF);
  }
  // A -1 anywhere leaves the sign bit set.
  if (invalid < 0) return false;
  for (int i = 0; i < 4; ++i) SetWord(i, words[i]);
  return true;
}
