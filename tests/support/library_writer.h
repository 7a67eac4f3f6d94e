#pragma once

// Writes Library files for tests and fixtures. The program itself only reads Libraries; this
// writer produces what the reader expects (XML text -> LZSS stream -> check block + RC4 ->
// header -> sum trailer) and lets a test change any field to provoke one failure at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo_test {

using Bytes = std::vector<std::uint8_t>;

// Packs bits most significant first, as the LZSS stream is read.
class LzssBitWriter {
 public:
  void Bits(std::uint32_t value, unsigned count);
  void Literal(std::uint8_t byte) {
    Bits(1, 1);
    Bits(byte, 8);
  }
  // A match item: window position (0..511) and length code (0..15, copying code + 2 bytes).
  void Match(unsigned position, unsigned lengthCode) {
    Bits(0, 1);
    Bits(position, 9);
    Bits(lengthCode, 4);
  }
  // The end item: a flag 0 and a position 0.
  void End() { Bits(0, 10); }
  // The bytes written so far, the last one padded with 0 bits.
  Bytes Finish() const;

 private:
  Bytes bytes_;
  unsigned used_ = 8;  // bits used in the last byte
};

enum class LzssMode {
  kLiteralsOnly,  // every byte a literal item
  kGreedy,        // the longest match among recent positions, else a literal
};

// Compresses `data` into a stream that the expander turns back into exactly `data`. The stream
// ends with the end item unless `withEnd` is false. No match ever uses window position 0, which
// the expander would take for the end item when it comes in the last byte.
Bytes LzssCompress(std::string_view data, LzssMode mode = LzssMode::kGreedy, bool withEnd = true);

// The bytes a password is hashed as (the same conversion the reader uses).
std::string PasswordBytesOf(std::string_view password);

// Every field of a Library file, already encrypted and compressed, ready to be changed by a
// test and serialised.
struct LibraryImage {
  std::string magic;  // written followed by a NUL
  std::string version;
  std::string headerText1;
  std::string headerText2;
  std::uint32_t protectedFlag = 0;
  std::uint32_t values[3] = {0, 0, 0};
  std::uint32_t blockLength = 0;
  Bytes headerBlock;  // written as it stands, whatever blockLength says
  std::uint32_t uncompressedSize = 0;
  std::uint32_t storedSize = 0;
  Bytes stored;
  Bytes junk;  // bytes between the stored bytes and the trailer
  // The trailer is the sum of all bytes before it plus this value.
  std::uint32_t trailerDelta = 0;
  bool withTrailer = true;

  Bytes Serialize() const;
};

struct LibraryWriteOptions {
  // A protected Library is encrypted with `password`, any other with the default password.
  bool isProtected = false;
  std::string password;
  LzssMode mode = LzssMode::kGreedy;
  bool withEnd = true;
  // The text that opens the check block (a NUL follows it).
  std::optional<std::string> checkText;
  // Fills the rest of the check block with pseudo-random bytes instead of zeros.
  bool randomCheckFiller = false;
  std::string headerText1 = "Brenvo test Library";
  std::string headerText2;
};

// The options of a Library protected by `password`, the others left as they are by default.
LibraryWriteOptions ProtectedBy(const std::string& password);

// The default password as the reader uses it when no setting overrides it.
std::string DefaultLibraryPassword();

LibraryImage MakeLibraryImage(std::string_view text, const LibraryWriteOptions& options = {});
// Encrypts an already made LZSS stream (and the check block) into stored bytes.
Bytes EncryptStored(const Bytes& lzss, const LibraryWriteOptions& options);

inline Bytes WriteLibraryBytes(std::string_view text, const LibraryWriteOptions& options = {}) {
  return MakeLibraryImage(text, options).Serialize();
}

bool WriteBytesToFile(const std::string& path, const Bytes& bytes);

}  // namespace brenvo_test
