#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// A 16-byte id in the layout of a GUID (four 32-bit little-endian words). All zero means
// "none". Object ids and image ids are of this type.
//
// Kinds used with Init and IsKind:
//   0          all zero ("none");
//   1          a new random id (Init only; IsKind(1) is never true);
//   2          all bytes 0xFF except the last, which is 0xFE;
//   -1 .. -20  all bytes 0xFF except the first 32-bit word, which holds the kind.
// Kinds 2 and -1 to -20 are the 21 reserved ids of the image store and the default skin.
struct ObjectUid {
  static constexpr int kNone = 0;
  static constexpr int kNew = 1;
  static constexpr int kReservedLast = 2;
  static constexpr int kReservedLowest = -20;

  std::array<std::uint8_t, 16> bytes{};

  // Sets the id to the value of a kind; false for an unknown kind or when no random id could be
  // had (the id is then left zero).
  bool Init(int kind);
  bool IsKind(int kind) const;
  bool IsZero() const {
    const auto [low, high] = Halves();
    return (low | high) == 0;
  }
  // True for the 21 reserved values.
  bool IsReserved() const;
  void Assign(const ObjectUid& other) { bytes = other.bytes; }

  // The four 32-bit words in memory order as "%08X%08X%08X%08X".
  std::string ToString() const;
  // Reads exactly 32 hexadecimal digits (either case) written as ToString writes them.
  // False, with the id unchanged, for any other text.
  bool FromString(std::string_view text);

  std::uint32_t Word(int i) const;
  void SetWord(int i, std::uint32_t value);

  static ObjectUid Make(int kind) {
    ObjectUid id;
    id.Init(kind);
    return id;
  }

  // Ids are compared as two 64-bit halves, without a call to a byte comparison.
  friend bool operator==(const ObjectUid& a, const ObjectUid& b) {
    const auto [aLow, aHigh] = a.Halves();
    const auto [bLow, bHigh] = b.Halves();
    return ((aLow ^ bLow) | (aHigh ^ bHigh)) == 0;
  }
  friend bool operator!=(const ObjectUid& a, const ObjectUid& b) { return !(a == b); }

 private:
  std::pair<std::uint64_t, std::uint64_t> Halves() const {
    std::uint64_t halves[2];
    std::memcpy(halves, bytes.data(), sizeof halves);
    return {halves[0], halves[1]};
  }
};

template <>
struct std::hash<ObjectUid> {
  std::size_t operator()(const ObjectUid& id) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : id.bytes) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
