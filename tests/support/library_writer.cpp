/*
 * Builds Library files byte by byte for tests. LzssCompress turns text into an LZSS bit stream of
 * literals or, in greedy mode, back-references into a 512-byte window. EncryptStored puts a
 * zero-terminated check text block in front and runs one key stream from MakeLibraryKeyStream over
 * both. MakeLibraryImage fills a LibraryImage's header fields around that stored data. Serialize
 * lays out the image with zero-terminated texts, little-endian 32-bit numbers and an optional
 * byte-sum trailer, and WriteBytesToFile writes the result to disk.
 */
#include "support/library_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

// The test support library sits on the platform layer only; the format's constants are a plain
// header of the library layer with no dependencies of its own.
#include "library/library_constants.h"
#include "platform/crypto_engine.h"
#include "platform/text_codec.h"

namespace brenvo_test {

// Writes the low `count` bits of `value`, most significant first, filling each byte from its high
// bit: Bits(0b101, 3) into an empty byte sets 0x80 and 0x20.
void LzssBitWriter::Bits(std::uint32_t value, unsigned count) {
  for (unsigned i = count; i-- > 0;) {
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
    }
    if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> used_);
    ++used_;
  }
}

// Bits not yet written in the last byte stay 0.
Bytes LzssBitWriter::Finish() const { return bytes_; }

namespace {

constexpr std::size_t kWindow = 512;
constexpr std::size_t kMaxDistance = kWindow - 1;
// Match lengths 2 to 17 are passed to Match as 0 to 15.
constexpr std::size_t kMaxMatch = 17;
// Caps how many earlier positions with the same first two bytes are tried for one match.
constexpr int kChainLimit = 256;

}  // namespace

Bytes LzssCompress(std::string_view text, LzssMode mode, bool withEnd) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  LzssBitWriter out;
  // Positions by their first two bytes, newest first, to find match candidates quickly.
  std::vector<std::int64_t> head(65536, -1);
  std::vector<std::int64_t> previous(size, -1);
  auto insert = [&](std::size_t at) {
    // The last byte has no pair to key on.
    if (at + 1 >= size) return;
    unsigned key = (data[at] << 8) | data[at + 1];
    previous[at] = head[key];
    head[key] = static_cast<std::int64_t>(at);
  };

  std::size_t at = 0;
  while (at < size) {
    std::size_t bestLength = 0;
    unsigned bestPosition = 0;
    // Any mode other than kGreedy emits only literals.
    if (mode == LzssMode::kGreedy && at + 1 < size) {
      // The write index when the item is decoded is 1 + the bytes produced so far.
      const std::size_t write = (1 + at) % kWindow;
      unsigned key = (data[at] << 8) | data[at + 1];
      int chain = 0;
      for (std::int64_t candidate = head[key]; candidate >= 0 && chain < kChainLimit;
           candidate = previous[candidate], ++chain) {
        std::size_t distance = at - static_cast<std::size_t>(candidate);
        // Candidates come newest first, so distances only grow; the first beyond 511 ends the
        // search.
        if (distance > kMaxDistance) break;
        // The window index of the candidate's byte at decode time: write 89 and distance 100 give
        // (89 + 512 - 100) % 512 = 501.
        unsigned position = static_cast<unsigned>((write + kWindow - distance) % kWindow);
        // A candidate that would sit at window index 0 is never referenced.
        if (position == 0) continue;
        std::size_t length = 0;
        // Overlapping copies are fine: the bytes at `candidate + length` are already known.
        while (length < kMaxMatch && at + length < size &&
               data[candidate + length] == data[at + length]) {
          ++length;
        }
        // The strict comparison keeps the nearest candidate among equal lengths.
        if (length > bestLength) {
          bestLength = length;
          bestPosition = position;
          if (length == kMaxMatch) break;
        }
      }
    }
    // One-byte matches become literals; matched bytes still enter the chains so later matches can
    // point into them.
    if (bestLength >= 2) {
      out.Match(bestPosition, static_cast<unsigned>(bestLength - 2));
      for (std::size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      out.Literal(data[at]);
      insert(at);
      ++at;
    }
  }
  if (withEnd) out.End();
  return out.Finish();
}

std::string PasswordBytesOf(std::string_view password) { return PasswordBytes(password); }

LibraryWriteOptions ProtectedBy(const std::string& password) {
  LibraryWriteOptions options;
  options.isProtected = true;
  options.password = password;
  return options;
}

std::string DefaultLibraryPassword() { return kLibraryDefaultPassword; }

namespace {

void PutText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void PutUInt32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes LibraryImage::Serialize() const {
  Bytes out;
  PutText(out, magic);
  PutText(out, version);
  PutText(out, headerText1);
  PutText(out, headerText2);
  PutUInt32(out, protectedFlag);
  for (std::uint32_t value : values) PutUInt32(out, value);
  PutUInt32(out, blockLength);
  out.insert(out.end(), headerBlock.begin(), headerBlock.end());
  PutUInt32(out, uncompressedSize);
  PutUInt32(out, storedSize);
  out.insert(out.end(), stored.begin(), stored.end());
  out.insert(out.end(), junk.begin(), junk.end());
  if (withTrailer) {
    std::uint32_t sum = 0;
    // The trailer is the byte sum of everything before it, wrapping modulo 2^32, plus
    // trailerDelta.
    for (std::uint8_t byte : out) sum += byte;
    PutUInt32(out, sum + trailerDelta);
  }
  return out;
}

Bytes EncryptStored(const Bytes& lzss, const LibraryWriteOptions& options) {
  Bytes stored(kLibraryBlockLength, 0);
  if (options.randomCheckFiller) {
    // A fixed seed makes the filler the same on every run.
    std::mt19937 random(12345);
    for (auto& byte : stored) byte = static_cast<std::uint8_t>(random());
  }
  std::string check = options.checkText.value_or(kLibraryCheckText);
  // The check text is cut to leave room for its terminating zero inside the block.
  check.resize(std::min<std::size_t>(check.size(), kLibraryBlockLength - 1));
  std::memcpy(stored.data(), check.data(), check.size());
  stored[check.size()] = 0;
  stored.insert(stored.end(), lzss.begin(), lzss.end());
  // A Library that is not protected is still encrypted, with the default password.
  std::string password =
      PasswordBytesOf(options.isProtected ? options.password : DefaultLibraryPassword());
  // One key stream over the check block and the compressed text together.
  Rc4Stream stream = MakeLibraryKeyStream(password);
  stream.Crypt(stored.data(), stored.size());
  return stored;
}

LibraryImage MakeLibraryImage(std::string_view text, const LibraryWriteOptions& options) {
  LibraryImage image;
  image.magic = kLibraryMagic;
  image.version = kLibraryVersionText;
  image.headerText1 = options.headerText1;
  image.headerText2 = options.headerText2;
  image.protectedFlag = options.isProtected ? 1 : 0;
  image.blockLength = kLibraryBlockLength;
  image.headerBlock.assign(kLibraryBlockLength, 0);
  // The size of the text before compression.
  image.uncompressedSize = static_cast<std::uint32_t>(text.size());
  image.stored = EncryptStored(LzssCompress(text, options.mode, options.withEnd), options);
  // Counts the check block plus the compressed bytes.
  image.storedSize = static_cast<std::uint32_t>(image.stored.size());
  return image;
}

bool WriteBytesToFile(const std::string& path, const Bytes& bytes) {
  // An existing file is truncated and replaced; a new one gets mode 0644.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write of 0 counts as failure, so the loop cannot spin.
    if (wrote <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  // The close result is returned, so an error reported on close counts as a failed write.
  return ::close(fd) == 0;
}

}  // namespace brenvo_test
