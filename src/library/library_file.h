#pragma once

// Reading Library files: the container with its sum trailer and header, the password of a
// protected Library, decryption and expansion into the Library's XML text.
//
// File layout (integers are 32-bit little-endian):
//   magic text "Brenvo Library" and NUL; version text "1 0" and NUL; two header texts, each
//   ending in a NUL; the protected flag; three values; the block length (128) and a block of
//   that length; the uncompressed size U; the stored size N; N stored bytes; and a 4-byte sum of
//   every byte before it. The stored bytes are one RC4 stream over a 128-byte check block and
//   the LZSS stream of the text, keyed with the MD5 digest of the password.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_constants.h"
#include "platform/library_prompts.h"
#include "platform/progress_sink.h"

// Results of CQV_LibraryFile::Load.
inline constexpr int kLibraryLoadOk = 0;
inline constexpr int kLibraryLoadBadChecksum = -2;
inline constexpr int kLibraryLoadReadFailed = -4;
inline constexpr int kLibraryLoadBadHeader = -5;
inline constexpr int kLibraryLoadCancelled = -6;
inline constexpr int kLibraryLoadBadContent = -7;

// Results of CQV_LibraryFile::ReadHeader besides 0, -4 and -5.
inline constexpr int kLibraryHeaderBadMagic = -1;
inline constexpr int kLibraryHeaderBadVersion = -3;

// The password the password dialog offers when it next opens, with "use next time" ticked: the
// one that opened the last protected Library when the user asked for that, kept for the run of
// the process only; nothing when the user did not ask. A load changes it only once it has
// decrypted a protected Library.
std::optional<std::string> RememberedLibraryPassword();
// Sets what the next password dialog offers (nothing forgets it), for tests and tools that
// start from a state of their own.
void SetRememberedLibraryPassword(std::optional<std::string> password);

// Raised by a read when the user confirmed that the load should stop.
class LibraryLoadCancelled : public std::runtime_error {
 public:
  LibraryLoadCancelled() : std::runtime_error("load cancelled") {}
};

// A Library file held in memory and read as a stream: reads report progress to a sink and let
// the user cancel, and the 4-byte trailer is hidden from reads and from the length once the sum
// has been checked. The file is read whole when it is opened (regular files of at most
// kLibraryMaxFileSize bytes), so the sum is checked on the very bytes that are parsed.
class CQV_ProgressFile {
 public:
  CQV_ProgressFile() = default;
  CQV_ProgressFile(const CQV_ProgressFile&) = delete;
  CQV_ProgressFile& operator=(const CQV_ProgressFile&) = delete;
  ~CQV_ProgressFile() { Close(); }

  // Opens a file for reading. On failure LastError() holds the errno value.
  bool Open(const std::string& path);
  // Opens bytes that stand for a file's content (limits as for a file).
  bool OpenBytes(std::vector<std::uint8_t> bytes);
  bool IsOpen() const { return open_; }
  int LastError() const { return error_; }

  // Stores the sink; a sink that is not null gets the range 0 .. the payload length in KB
  // (100 when that is 0).
  void SetProgressSink(CQV_ProgressSink* sink);
  // Who confirms a cancel request of the sink. Without one a request stops the load at once.
  void SetPrompts(CQV_LibraryPrompts* prompts) { prompts_ = prompts; }

  // Whether the sum of every byte but the last 4 equals the little-endian trailer. Reads from
  // the start without progress; the position is 0 afterwards.
  bool VerifyChecksum();

  // Reads up to `count` bytes, reporting progress first and throwing LibraryLoadCancelled
  // when the user confirms a cancel. Trailer bytes are not counted in the result.
  std::size_t Read(void* buffer, std::size_t count);
  // Reads as Read does, but hands out the bytes where they are in memory instead of copying
  // them: `*got` of them, which the caller may change, valid until the file is closed.
  std::uint8_t* ReadInPlace(std::size_t count, std::size_t* got);
  // The count of bytes from the position to the first `value`, or to the end when none follows.
  std::size_t FindByte(std::uint8_t value) const;

  // The length without the trailer while the trailer flag is set and the file holds at least
  // 4 bytes, else the whole length.
  std::uint64_t GetLength() const;
  std::uint64_t GetPosition() const { return position_; }
  void Seek(std::uint64_t position);
  void SetTrailer(bool trailer) { trailer_ = trailer; }

  // Empties the sink's detail line and releases the file.
  void Close();

 private:
  // Reports progress, lets the user cancel, and advances the position by up to `count` bytes;
  // returns where they begin and how many were taken, trailer bytes included.
  std::size_t Advance(std::size_t count, std::size_t* taken);
  // The number of bytes of the last `taken` that were not trailer bytes.
  std::size_t VisibleOf(std::size_t taken) const;

  // The bytes of the file: read from the file into memory of their own that asks for large
  // pages and is not cleared first, or bytes handed in.
  class Bytes {
   public:
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { Clear(); }
    // Reads a regular file of at most `maxSize` bytes; false with errno set on failure.
    bool ReadFile(const std::string& path, std::size_t maxSize);
    void Adopt(std::vector<std::uint8_t> bytes);
    void Clear();
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }

   private:
    std::vector<std::uint8_t> adopted_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    // The storage of a file read here (null for adopted bytes).
    std::uint8_t* storage_ = nullptr;
    std::size_t storageSize_ = 0;
    void* mapping_ = nullptr;
  };

  bool open_ = false;
  int error_ = 0;
  bool trailer_ = true;
  Bytes bytes_;
  std::uint64_t position_ = 0;
  CQV_ProgressSink* sink_ = nullptr;
  CQV_LibraryPrompts* prompts_ = nullptr;
};

// Reads one NUL-terminated text of any length; the NUL is not part of the result. At the end of
// the file the bytes read so far are the result.
std::string ReadHeaderString(CQV_ProgressFile& stream);

// Decrypts the N stored bytes at `source` with the key of `password` (UTF-8; hashed as its
// password bytes). The first 128 decrypted bytes are the check block, which must begin with
// the check text and its NUL; it is not written. The rest, N - 128 bytes, goes to
// `destination`, which may be `source` + 128 to decrypt in place; nothing is written when the
// check fails. On entry `length` is N, on return the bytes written (0 on failure). Returns 0,
// EINVAL for fewer than 128 bytes, or EKEYREJECTED when the check text does not come out.
unsigned long DecryptLibraryBlock(const std::uint8_t* source, std::uint8_t* destination,
                                  std::size_t& length, std::string_view password);

// The password of Libraries whose protected flag is 0: the "Library Default Password" setting,
// or the built-in text when the setting is missing or empty.
std::string LibraryDefaultPassword();

// The header record and loader of one Library file. The caller constructs one per load, calls
// Load, takes the text and destroys it.
class CQV_LibraryFile {
 public:
  CQV_LibraryFile();

  // Loads a Library file. Returns 0 (the text holds the XML text, exactly U bytes, not
  // terminated) or a negative code, with a readable reason in ErrorText():
  //   -2 the sum trailer is wrong or the file is shorter than 4 bytes;
  //   -4 the file cannot be opened or read, is too large, memory is short, the user confirmed a
  //      cancel (system error text), or a size field or the stored bytes fall short (44161);
  //   -5 the header is bad; -6 the password entry was cancelled (44162);
  //   -7 the stored bytes cannot be decrypted or expanded into exactly U bytes (44161).
  // A wrong password of a protected Library is told to the user and asked for again. The
  // prompts answer the password questions; null uses the program's dialogs.
  int Load(const std::string& path, CQV_ProgressSink* sink, CQV_LibraryPrompts* prompts = nullptr);
  // The same for bytes standing for the file `path` (the name is shown in the password dialog).
  int LoadBytes(const std::string& path, std::vector<std::uint8_t> bytes, CQV_ProgressSink* sink,
                CQV_LibraryPrompts* prompts);

  // Reads the header fields (magic to block). 0 when valid; -1 the magic differs; -3 the
  // version numbers are not 1 and 0; -5 the version text holds no two integers, a 4-byte
  // field is short or the block length is not 128; -4 the stream is not open.
  int ReadHeader(CQV_ProgressFile& stream);

  // The expanded text; null and 0 when there is none. A Library whose text is empty has a text
  // (not null) of size 0.
  const std::uint8_t* GetText() const {
    static const std::uint8_t kEmpty = 0;
    if (!hasText_) return nullptr;
    return text_.size() == 0 ? &kEmpty : text_.data();
  }
  std::uint32_t GetTextSize() const { return static_cast<std::uint32_t>(text_.size()); }
  bool HasText() const { return hasText_; }
  std::string_view TextView() const {
    return {reinterpret_cast<const char*>(text_.data()), text_.size()};
  }

  const std::string& ErrorText() const { return errorText_; }

  // The header record.
  std::string magic;
  std::string headerText1;
  std::string headerText2;
  // The password that decrypted a protected Library (empty for a fresh record: the user is
  // asked). Never written anywhere.
  std::string password;
  std::uint32_t protectedFlag = 0;
  std::int32_t versionMajor = 0;
  std::int32_t versionMinor = 0;
  std::uint32_t values[3] = {0, 0, 0};
  std::array<std::uint8_t, kLibraryBlockLength> headerBlock{};
  // The two size fields of the last load.
  std::uint32_t uncompressedSize = 0;
  std::uint32_t storedSize = 0;

 private:
  // The expanded text: a buffer that is written before it is read, so it is not cleared first,
  // and that asks for large pages when it is big, since most of the cost of a large Library
  // lies in touching fresh memory.
  class TextBuffer {
   public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { Free(); }
    // Makes room for `size` bytes of unspecified value; throws std::bad_alloc.
    void Allocate(std::size_t size);
    void Free();
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

   private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
  };

  int LoadStream(CQV_ProgressFile& file, const std::string& path, CQV_ProgressSink* sink,
                 CQV_LibraryPrompts* prompts);
  // Decrypts the stored bytes in place with the user's password, asking for it until it is
  // right or the user cancels.
  int RunPasswordLoop(const std::string& path, std::uint8_t* stored, std::size_t storedLength,
                      CQV_LibraryPrompts& prompts);
  void FreeText();

  TextBuffer text_;
  bool hasText_ = false;
  std::string errorText_;
};
