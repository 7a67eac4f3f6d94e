#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text_codec.h"

// Hashes of case-folded texts, for the names of objects and the texts of links: texts that are
// equal without regard to case hash alike. Plain ASCII texts, nearly all of them, are lowered
// and hashed eight bytes at a time without a copy; any other text is folded first. Folding an
// ASCII text lowers its letters, so a text that folds to an ASCII one hashes as that one does.
namespace folded_hash {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
inline constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Lowers the ASCII capitals of eight ASCII bytes at once: a byte gets 0x20 added when it is at
// least 'A' and not above 'Z'. No byte carries into the next, as every byte is below 0x80.
inline std::uint64_t LowerAsciiWord(std::uint64_t word) {
  const std::uint64_t atLeastA = word + 0x3F3F3F3F3F3F3F3Full;
  const std::uint64_t aboveZ = word + 0x2525252525252525ull;
  return word | ((atLeastA & ~aboveZ & kHighBits) >> 2);
}

inline std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kMultiplier;
  return hash ^ (hash >> 32);
}

// Hashes the bytes eight at a time, lowering them as ASCII; false, with nothing hashed, when
// `stopAtNonAscii` is set and a byte is not ASCII.
inline bool HashWords(std::uint64_t& hash, std::string_view text, bool stopAtNonAscii) {
  std::uint64_t h = hash;
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    std::uint64_t word = 0;
    const std::size_t take = left < 8 ? left : 8;
    std::memcpy(&word, data, take);
    if (word & kHighBits) {
      if (stopAtNonAscii) return false;
    } else {
      word = LowerAsciiWord(word);
    }
    h = Mix(h, word);
    data += take;
    left -= take;
  }
  // The length ends the text, so that the borders between texts hashed one after another count.
  hash = Mix(h, text.size());
  return true;
}

// Adds the case-folded text to `hash`.
inline std::uint64_t Add(std::uint64_t hash, std::string_view text) {
  std::uint64_t result = hash;
  if (HashWords(result, text, true)) return result;
  result = hash;
  HashWords(result, CaseFold(text), false);
  return result;
}

}  // namespace folded_hash
