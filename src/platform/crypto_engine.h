#pragma once

// The encryption engine of Library files: MD5 digests and the RC4 stream cipher, on nettle.
// Pure computation; safe on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest ComputeMd5(const void* data, std::size_t size);

// One RC4 key stream. Crypt() encrypts or decrypts in place and carries the stream on, so
// successive calls behave like one call over the joined bytes. A stream moved from is not used
// again.
class Rc4Stream {
 public:
  // `keyLength` must lie between 1 and 256 bytes.
  Rc4Stream(const std::uint8_t* key, std::size_t keyLength);
  Rc4Stream(Rc4Stream&&) noexcept;
  Rc4Stream& operator=(Rc4Stream&&) noexcept;
  ~Rc4Stream();
  void Crypt(std::uint8_t* data, std::size_t size);

 private:
  // The cipher's state, which only the engine's own unit knows, so that no other needs its
  // library's headers.
  struct State;
  std::unique_ptr<State> state_;
};

// The key stream of a Library: RC4 keyed with the 16-byte MD5 digest of the password bytes
// (no salt), as the format has always derived its 128-bit key.
Rc4Stream MakeLibraryKeyStream(std::string_view passwordBytes);

// Remembers that the engine check passed, so a caller may skip it the next time.
struct KeyContainerHolder {
  std::uint32_t done = 0;
};

// The error code returned when the engine gives wrong answers.
inline constexpr unsigned long kCryptoSelfTestFailed = 5;  // EIO

// Checks that the engine works: runs published MD5 and RC4 test vectors and returns 0 when all
// answers are right, else kCryptoSelfTestFailed. Returns 0 at once when the holder's done flag
// is set, and sets it after a successful check.
unsigned long EnsureKeyContainer(KeyContainerHolder& holder);
// The same with a fresh holder: the check always runs.
unsigned long EnsureKeyContainer();
