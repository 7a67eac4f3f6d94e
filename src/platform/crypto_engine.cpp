/*
 * Computes MD5 digests and runs RC4 key streams through nettle, and checks both against fixed test
 * vectors. A Library's key stream is the RC4 stream keyed with the MD5 digest of the password
 * bytes, so MakeLibraryKeyStream feeds ComputeMd5's 16 bytes straight into an Rc4Stream.
 * EnsureKeyContainer runs the MD5 and RC4 checks only while the holder's flag is unset, and sets
 * the flag once every answer matches.
 */
#include "platform/crypto_engine.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cerrno>
#include <cstring>

// Ties the header's literal 5 to errno's EIO, so the build fails on any platform where the two
// differ.
static_assert(kCryptoSelfTestFailed == EIO);

Md5Digest ComputeMd5(const void* data, std::size_t size) {
  md5_ctx context;
  md5_init(&context);
  // With a size of 0, nettle is never given the pointer, so `data` may then be null.
  if (size > 0) md5_update(&context, size, static_cast<const std::uint8_t*>(data));
  Md5Digest digest;
  md5_digest(&context, digest.size(), digest.data());
  return digest;
}

struct Rc4Stream::State {
  arcfour_ctx context;
};

Rc4Stream::Rc4Stream(const std::uint8_t* key, std::size_t keyLength)
    : state_(std::make_unique<State>()) {
  arcfour_set_key(&state_->context, keyLength, key);
}

// These are defaulted here, where State is complete, because unique_ptr<State> can only
// move-assign and destroy a complete type.
Rc4Stream::Rc4Stream(Rc4Stream&&) noexcept = default;
Rc4Stream& Rc4Stream::operator=(Rc4Stream&&) noexcept = default;
Rc4Stream::~Rc4Stream() = default;

void Rc4Stream::Crypt(std::uint8_t* data, std::size_t size) {
  // Source and destination are the same buffer, so each byte is replaced by its XOR with the next
  // key-stream byte; a size of 0 leaves the stream where it is.
  if (size > 0) arcfour_crypt(&state_->context, size, data, data);
}

Rc4Stream MakeLibraryKeyStream(std::string_view passwordBytes) {
  Md5Digest key = ComputeMd5(passwordBytes.data(), passwordBytes.size());
  return Rc4Stream(key.data(), key.size());
}

namespace {

bool Md5Answers(std::string_view message, const std::uint8_t (&expected)[16]) {
  Md5Digest digest = ComputeMd5(message.data(), message.size());
  return std::memcmp(digest.data(), expected, sizeof expected) == 0;
}

// The published RC4 test vector for the 40-bit key 01 02 03 04 05: the first key-stream bytes,
// and the 16 bytes at offset 4096, which prove that the stream carries on across calls.
bool Rc4Answers() {
  static constexpr std::uint8_t kKey[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  static constexpr std::uint8_t kFirst[16] = {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27,
                                              0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18, 0xa8};
  static constexpr std::uint8_t kAt4096[16] = {0xff, 0x25, 0xb5, 0x89, 0x95, 0x99, 0x67, 0x07,
                                               0xe5, 0x1f, 0xbd, 0xf0, 0x8b, 0x34, 0xd8, 0x75};
  Rc4Stream stream(kKey, sizeof kKey);
  std::uint8_t block[16] = {};
  stream.Crypt(block, sizeof block);
  if (std::memcmp(block, kFirst, sizeof block) != 0) return false;
  // The first 16 key-stream bytes are used already, and 4080 more bring the stream to offset 4096
  // for the next block.
  std::uint8_t skip[4096 - 16] = {};
  stream.Crypt(skip, sizeof skip);
  std::memset(block, 0, sizeof block);
  stream.Crypt(block, sizeof block);
  return std::memcmp(block, kAt4096, sizeof block) == 0;
}

}  // namespace

unsigned long EnsureKeyContainer(KeyContainerHolder& holder) {
  if (holder.done) return 0;
  static constexpr std::uint8_t kMd5Empty[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                                 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  static constexpr std::uint8_t kMd5Abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                               0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  if (!Md5Answers("", kMd5Empty) || !Md5Answers("abc", kMd5Abc) || !Rc4Answers()) {
    return kCryptoSelfTestFailed;
  }
  holder.done = 1;
  return 0;
}

unsigned long EnsureKeyContainer() {
  KeyContainerHolder holder;
  return EnsureKeyContainer(holder);
}
