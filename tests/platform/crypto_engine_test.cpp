/*
 * Checks the platform crypto routines: MD5 digests against known values, an RC4 stream whose
 * position carries over between calls, a library key stream built from a password, and the
 * key-container self-test. Hex turns each digest or buffer into a lowercase hexadecimal string so
 * results compare as text.
 */
#include "platform/crypto_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes each byte as two lowercase hex digits, high nibble first; for example 0x5A gives "5a", so
// 16 bytes give a 32-character string.
std::string Hex(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

TEST(CryptoEngine, Md5MatchesPublishedDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    Md5Digest digest = ComputeMd5(c.message.data(), c.message.size());
    EXPECT_EQ(Hex(digest.data(), digest.size()), c.digest) << '"' << c.message << '"';
  }
}

TEST(CryptoEngine, Rc4KeyStreamMatchesPublishedVectorsAcrossCalls) {
  // 128-bit key 01..10: the key-stream bytes at offsets 0 and 1520.
  std::vector<std::uint8_t> key;
  for (int i = 1; i <= 16; ++i) key.push_back(static_cast<std::uint8_t>(i));
  Rc4Stream stream(key.data(), key.size());
  // Crypting a zero-filled buffer yields the raw key stream, since XOR with zero leaves each key
  // byte unchanged.
  std::vector<std::uint8_t> first(16, 0);
  stream.Crypt(first.data(), 7);  // in two uneven pieces: the stream must run on
  stream.Crypt(first.data() + 7, 9);
  EXPECT_EQ(Hex(first.data(), 16), "9ac7cc9a609d1ef7b2932899cde41b97");
  // 16 bytes are already used, so skipping 1504 more puts the next read at offset 1520.
  std::vector<std::uint8_t> skip(1520 - 16, 0);
  stream.Crypt(skip.data(), skip.size());
  std::vector<std::uint8_t> later(16, 0);
  stream.Crypt(later.data(), later.size());
  EXPECT_EQ(Hex(later.data(), 16), "b40110c4190b5622a96116b0017ed297");
}

TEST(CryptoEngine, LibraryKeyIsTheMd5OfThePasswordBytes) {
  // Encrypting with the library key stream equals RC4 keyed with MD5("Secret") directly, and a
  // second stream with the same password undoes it.
  const std::string password = "Secret";
  Md5Digest key = ComputeMd5(password.data(), password.size());
  std::vector<std::uint8_t> expected(40, 0x5A), data(40, 0x5A);
  Rc4Stream(key.data(), key.size()).Crypt(expected.data(), expected.size());
  Rc4Stream stream = MakeLibraryKeyStream(password);
  stream.Crypt(data.data(), data.size());
  EXPECT_EQ(data, expected);
  EXPECT_NE(data, std::vector<std::uint8_t>(40, 0x5A));
  // A fresh stream from the same password starts again at offset 0, so applying it a second time
  // restores the 0x5A fill.
  MakeLibraryKeyStream(password).Crypt(data.data(), data.size());
  EXPECT_EQ(data, std::vector<std::uint8_t>(40, 0x5A));
}

TEST(CryptoEngine, SelfTestPassesAndHonoursTheHolder) {
  // Success is 0 in both forms; with a holder, done becomes 1 after the first call and a second
  // call still reports 0.
  EXPECT_EQ(EnsureKeyContainer(), 0u);
  KeyContainerHolder holder;
  EXPECT_EQ(EnsureKeyContainer(holder), 0u);
  EXPECT_EQ(holder.done, 1u);
  EXPECT_EQ(EnsureKeyContainer(holder), 0u);
}

}  // namespace
