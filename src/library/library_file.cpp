#include "library/library_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "library/lzss.h"
#include "library/object_pool.h"
#include "platform/crypto_engine.h"
#include "platform/file_io.h"
#include "platform/password_dialog.h"
#include "platform/registry.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace {

// What the next password dialog offers (see RememberedLibraryPassword).
std::optional<std::string> remembered_password;

constexpr unsigned kCorruptedText = 44161;
constexpr unsigned kCancelledText = 44162;
constexpr unsigned kKBytesReadFormat = 44047;

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Reads one 32-bit field; false when fewer than 4 bytes came.
bool ReadUInt32(CQV_ProgressFile& stream, std::uint32_t& value) {
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  if (stream.Read(bytes, sizeof bytes) < sizeof bytes) return false;
  value = LittleEndian32(bytes);
  return true;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d" conversion: white space, an optional sign, at least one digit. A number too large for
// an int reads as the largest value of its sign, which is never a valid version.
bool ScanInt(std::string_view text, std::size_t& at, long long& value) {
  while (at < text.size() && IsCSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::size_t digits = 0;
  long long magnitude = 0;
  constexpr long long kCap = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    magnitude = std::min(kCap, magnitude * 10 + (text[at] - '0'));
    ++at;
    ++digits;
  }
  if (digits == 0) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// Reads the version text as "%d %d" does: true when two integers were read.
bool ScanVersion(std::string_view text, long long& major, long long& minor) {
  std::size_t at = 0;
  if (!ScanInt(text, at, major)) return false;
  return ScanInt(text, at, minor);
}

std::string WithoutFinalStop(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CQV_ProgressFile

bool CQV_ProgressFile::Open(const std::string& path) {
  Close();
  // Only a regular file can be a Library. Asking first keeps a named pipe or a device from
  // blocking the open or feeding the read without end.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    error_ = errno ? errno : ENOENT;
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error_ = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  errno = 0;
  if (!bytes_.ReadFile(path, static_cast<std::size_t>(kLibraryMaxFileSize))) {
    error_ = errno ? errno : EIO;
    return false;
  }
  position_ = 0;
  error_ = 0;
  open_ = true;
  return true;
}

void CQV_ProgressFile::Bytes::Clear() {
  if (storage_) FreeZeroed(storage_, storageSize_, mapping_);
  storage_ = nullptr;
  storageSize_ = 0;
  mapping_ = nullptr;
  std::vector<std::uint8_t>().swap(adopted_);
  data_ = nullptr;
  size_ = 0;
}

void CQV_ProgressFile::Bytes::Adopt(std::vector<std::uint8_t> bytes) {
  Clear();
  adopted_ = std::move(bytes);
  data_ = adopted_.data();
  size_ = adopted_.size();
}

bool CQV_ProgressFile::Bytes::ReadFile(const std::string& path, std::size_t maxSize) {
  Clear();
  auto closeKeepingErrno = [](int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  };
  // Opened without blocking, so that a named pipe in the file's place cannot stall the open;
  // only a regular file is read, in blocking mode again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    closeKeepingErrno(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    closeKeepingErrno(fd);
    return false;
  }
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxSize) {
    ::close(fd);
    errno = EFBIG;
    return false;
  }
  // The storage is written by the reads alone: it is never cleared, and a large file lands in
  // large pages, which are much cheaper to touch for the first time than small ones.
  auto reserve = [&](std::size_t size) -> bool {
    void* mapping = nullptr;
    std::uint8_t* storage = nullptr;
    try {
      storage = static_cast<std::uint8_t*>(AllocateZeroed(size, &mapping));
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return false;
    }
    if (size_ > 0) std::memcpy(storage, storage_, size_);
    if (storage_) FreeZeroed(storage_, storageSize_, mapping_);
    storage_ = storage;
    storageSize_ = size;
    mapping_ = mapping;
    return true;
  };
  if (info.st_size > 0 && !reserve(static_cast<std::size_t>(info.st_size))) {
    closeKeepingErrno(fd);
    return false;
  }
  // The file may change while it is read: read until the end, but never past the cap.
  for (;;) {
    if (size_ == storageSize_) {
      if (storageSize_ >= maxSize) {
        // Check for growth beyond the cap with a one-byte probe.
        std::uint8_t probe;
        const ssize_t got = ::read(fd, &probe, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          closeKeepingErrno(fd);
          Clear();
          return false;
        }
        if (got > 0) {
          ::close(fd);
          Clear();
          errno = EFBIG;
          return false;
        }
        break;
      }
      if (!reserve(std::min(maxSize, std::max<std::size_t>(storageSize_ * 2, 4096)))) {
        closeKeepingErrno(fd);
        Clear();
        return false;
      }
    }
    const ssize_t got = ::read(fd, storage_ + size_, storageSize_ - size_);
    if (got < 0) {
      if (errno == EINTR) continue;
      closeKeepingErrno(fd);
      Clear();
      return false;
    }
    if (got == 0) break;
    size_ += static_cast<std::size_t>(got);
  }
  ::close(fd);
  data_ = storage_;
  return true;
}

bool CQV_ProgressFile::OpenBytes(std::vector<std::uint8_t> bytes) {
  Close();
  if (bytes.size() > kLibraryMaxFileSize) {
    error_ = EFBIG;
    return false;
  }
  bytes_.Adopt(std::move(bytes));
  position_ = 0;
  error_ = 0;
  open_ = true;
  return true;
}

void CQV_ProgressFile::SetProgressSink(CQV_ProgressSink* sink) {
  sink_ = sink;
  if (!sink_) return;
  auto kilobytes = static_cast<int>(GetLength() / 1024);
  sink_->SetRange(0, kilobytes == 0 ? 100 : kilobytes);
}

bool CQV_ProgressFile::VerifyChecksum() {
  position_ = 0;
  if (!open_ || bytes_.size() < kLibraryTrailerLength) return false;
  const std::size_t payload = bytes_.size() - kLibraryTrailerLength;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < payload; ++i) sum += bytes_[i];
  return sum == LittleEndian32(bytes_.data() + payload);
}

std::uint64_t CQV_ProgressFile::GetLength() const {
  if (trailer_ && bytes_.size() >= kLibraryTrailerLength) {
    return bytes_.size() - kLibraryTrailerLength;
  }
  return bytes_.size();
}

void CQV_ProgressFile::Seek(std::uint64_t position) {
  position_ = std::min<std::uint64_t>(position, bytes_.size());
}

std::size_t CQV_ProgressFile::Advance(std::size_t count, std::size_t* taken) {
  if (!open_) {
    error_ = EBADF;
    throw std::runtime_error("read of a closed Library file");
  }
  if (sink_ && sink_->IsCancelled(true)) {
    if (!prompts_ || prompts_->ConfirmCancel(sink_->GetLoadCancelPrompt())) {
      error_ = ECANCELED;
      throw LibraryLoadCancelled();
    }
  }
  if (sink_) {
    auto kilobytes = static_cast<int>(position_ / 1024);
    int maximum = sink_->GetRangeMax();
    if (kilobytes > maximum) {
      sink_->SetRange(0, std::max(kilobytes, maximum > 0 ? 2 * maximum : 1));
    }
    if (sink_->SetPos(kilobytes)) {
      char line[256];
      std::string format = LoadString(kKBytesReadFormat);
      std::snprintf(line, sizeof line, format.c_str(), kilobytes,
                    static_cast<int>(GetLength() / 1024));
      sink_->SetDetailText(std::string(line));
    }
  }
  const std::size_t start = static_cast<std::size_t>(position_);
  const std::size_t available = static_cast<std::size_t>(bytes_.size() - position_);
  *taken = std::min(count, available);
  position_ += *taken;
  return start;
}

std::size_t CQV_ProgressFile::VisibleOf(std::size_t taken) const {
  // Trailer bytes reach the caller but are not counted as read.
  const std::uint64_t visible = GetLength();
  if (trailer_ && position_ > visible) {
    const std::uint64_t hidden = std::min<std::uint64_t>(position_ - visible, taken);
    taken -= static_cast<std::size_t>(hidden);
  }
  return taken;
}

std::size_t CQV_ProgressFile::Read(void* buffer, std::size_t count) {
  std::size_t taken = 0;
  const std::size_t start = Advance(count, &taken);
  if (taken > 0) std::memcpy(buffer, bytes_.data() + start, taken);
  return VisibleOf(taken);
}

std::uint8_t* CQV_ProgressFile::ReadInPlace(std::size_t count, std::size_t* got) {
  std::size_t taken = 0;
  const std::size_t start = Advance(count, &taken);
  *got = VisibleOf(taken);
  return bytes_.data() + start;
}

std::size_t CQV_ProgressFile::FindByte(std::uint8_t value) const {
  std::uint64_t end = GetLength();
  if (position_ >= end) return 0;
  const std::uint8_t* begin = bytes_.data() + position_;
  const std::size_t span = static_cast<std::size_t>(end - position_);
  const void* found = std::memchr(begin, value, span);
  return found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - begin) : span;
}

void CQV_ProgressFile::Close() {
  if (!open_) return;
  if (sink_) sink_->SetDetailText(std::string());
  open_ = false;
  bytes_.Clear();
  position_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Header texts, decryption, the default password

std::string ReadHeaderString(CQV_ProgressFile& stream) {
  // One reporting read for the text and its NUL, however long the text is.
  std::size_t length = stream.FindByte(0);
  std::string text(length, '\0');
  std::size_t got = length ? stream.Read(text.data(), length) : 0;
  text.resize(got);
  if (got == length) {
    char nul = 0;
    stream.Read(&nul, 1);
  }
  return text;
}

unsigned long DecryptLibraryBlock(const std::uint8_t* source, std::uint8_t* destination,
                                  std::size_t& length, std::string_view password) {
  const std::size_t stored = length;
  length = 0;
  if (!source || stored < kLibraryBlockLength) return EINVAL;
  if (stored > kLibraryBlockLength && !destination) return EINVAL;

  Rc4Stream stream = MakeLibraryKeyStream(PasswordBytes(password));
  std::uint8_t check[kLibraryBlockLength];
  std::memcpy(check, source, sizeof check);
  stream.Crypt(check, sizeof check);
  if (std::strncmp(reinterpret_cast<const char*>(check), kLibraryCheckText,
                   kLibraryCheckCompareLength) != 0) {
    return EKEYREJECTED;
  }
  // The key stream runs on from the check block into the rest.
  const std::size_t rest = stored - kLibraryBlockLength;
  if (rest > 0) {
    if (destination != source + kLibraryBlockLength) {
      std::memmove(destination, source + kLibraryBlockLength, rest);
    }
    stream.Crypt(destination, rest);
  }
  length = rest;
  return 0;
}

std::string LibraryDefaultPassword() {
  std::string text;
  if (RegReadString(HKEY_CURRENT_USER, kLibraryOptionsKey, kLibraryDefaultPasswordValue, &text,
                    4096) &&
      !text.empty()) {
    return text;
  }
  return kLibraryDefaultPassword;
}

// ---------------------------------------------------------------------------------------------
// CQV_LibraryFile

CQV_LibraryFile::CQV_LibraryFile() : magic(kLibraryMagic) {}

namespace {
// From this size on the text buffer is mapped on its own and asks for large pages.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
}  // namespace

void CQV_LibraryFile::TextBuffer::Allocate(std::size_t size) {
  Free();
  if (size == 0) return;
  if (size >= kLargePage) {
    // One large page more than needed, so that the buffer can start on a large-page border.
    const std::size_t length = size + kLargePage;
    void* mapping =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED) {
      const auto address = reinterpret_cast<std::uintptr_t>(mapping);
      const std::uintptr_t aligned = (address + kLargePage - 1) & ~(kLargePage - 1);
      // Advice only: without large pages the buffer works the same.
      ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
      mapping_ = mapping;
      mappingSize_ = length;
      data_ = reinterpret_cast<std::uint8_t*>(aligned);
      size_ = size;
      return;
    }
  }
  data_ = static_cast<std::uint8_t*>(std::malloc(size));
  if (!data_) throw std::bad_alloc();
  size_ = size;
}

void CQV_LibraryFile::TextBuffer::Free() {
  if (mapping_) {
    ::munmap(mapping_, mappingSize_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  mappingSize_ = 0;
}

void CQV_LibraryFile::FreeText() {
  text_.Free();
  hasText_ = false;
}

int CQV_LibraryFile::ReadHeader(CQV_ProgressFile& stream) {
  if (!stream.IsOpen()) return kLibraryLoadReadFailed;
  if (ReadHeaderString(stream) != magic) return kLibraryHeaderBadMagic;

  long long major = 0, minor = 0;
  if (!ScanVersion(ReadHeaderString(stream), major, minor)) return kLibraryLoadBadHeader;
  if (major != kLibraryVersionMajor || minor != kLibraryVersionMinor) {
    return kLibraryHeaderBadVersion;
  }
  versionMajor = static_cast<std::int32_t>(major);
  versionMinor = static_cast<std::int32_t>(minor);

  int result = 0;
  headerText1 = ReadHeaderString(stream);
  headerText2 = ReadHeaderString(stream);
  if (!ReadUInt32(stream, protectedFlag)) result = kLibraryLoadBadHeader;
  for (std::uint32_t& value : values) {
    if (!ReadUInt32(stream, value)) result = kLibraryLoadBadHeader;
  }
  std::uint32_t blockLength = 0;
  if (!ReadUInt32(stream, blockLength) || blockLength != kLibraryBlockLength) {
    return kLibraryLoadBadHeader;
  }
  if (stream.Read(headerBlock.data(), headerBlock.size()) < headerBlock.size()) {
    result = kLibraryLoadBadHeader;
  }
  return result;
}

int CQV_LibraryFile::Load(const std::string& path, CQV_ProgressSink* sink,
                          CQV_LibraryPrompts* prompts) {
  CQV_ProgressFile file;
  file.Open(path);
  return LoadStream(file, path, sink, prompts);
}

int CQV_LibraryFile::LoadBytes(const std::string& path, std::vector<std::uint8_t> bytes,
                               CQV_ProgressSink* sink, CQV_LibraryPrompts* prompts) {
  CQV_ProgressFile file;
  file.OpenBytes(std::move(bytes));
  return LoadStream(file, path, sink, prompts);
}

int CQV_LibraryFile::LoadStream(CQV_ProgressFile& file, const std::string& path,
                                CQV_ProgressSink* sink, CQV_LibraryPrompts* prompts) {
  int result = kLibraryLoadReadFailed;
  errorText_.clear();
  FreeText();
  uncompressedSize = 0;
  storedSize = 0;
  // The reason of a system failure, taken where it happened so that nothing run later (the
  // sink lets events through) can replace it.
  int systemError = file.IsOpen() ? 0 : file.LastError();

  std::unique_ptr<CQV_DialogLibraryPrompts> dialogs;
  if (!prompts) {
    dialogs = std::make_unique<CQV_DialogLibraryPrompts>();
    prompts = dialogs.get();
  }

  if (file.IsOpen()) {
    try {
      file.SetPrompts(prompts);
      file.SetProgressSink(sink);
      if (!file.VerifyChecksum()) {
        result = kLibraryLoadBadChecksum;
        errorText_ = LoadString(kCorruptedText);
      } else if (ReadHeader(file) != 0) {
        result = kLibraryLoadBadHeader;
        errorText_ = LoadString(kCorruptedText);
      } else if (!ReadUInt32(file, uncompressedSize) || !ReadUInt32(file, storedSize) ||
                 file.GetPosition() > file.GetLength() ||
                 storedSize > file.GetLength() - file.GetPosition()) {
        // A size field or the stored bytes fall short of what the header states; nothing is
        // allocated for a size that the file cannot hold.
        errorText_ = LoadString(kCorruptedText);
      } else {
        // The stored bytes are decrypted where they lie in the file's memory: after the sum
        // check nothing else reads them.
        std::size_t got = 0;
        std::uint8_t* stored = file.ReadInPlace(storedSize, &got);
        if (got < storedSize) {
          errorText_ = LoadString(kCorruptedText);
        } else if (storedSize < kLibraryBlockLength || uncompressedSize > kLibraryMaxTextSize ||
                   uncompressedSize > kLibraryMaxExpansionPerByte *
                                              (std::uint64_t{storedSize} - kLibraryBlockLength) +
                                          kLibraryMaxExpansionSlack) {
          // Too short to hold the check block, or a text larger than the stream can ever
          // produce: refused before any password is asked for or any text buffer allocated.
          result = kLibraryLoadBadContent;
          errorText_ = LoadString(kCorruptedText);
        } else {
          std::uint8_t* decrypted = stored + kLibraryBlockLength;
          const std::size_t decryptedSize = storedSize - kLibraryBlockLength;
          int decryption = 0;
          if (protectedFlag == 0) {
            EnsureKeyContainer();
            std::size_t length = storedSize;
            if (DecryptLibraryBlock(stored, decrypted, length, LibraryDefaultPassword()) != 0) {
              decryption = kLibraryLoadBadContent;
              errorText_ = LoadString(kCorruptedText);
            }
          } else {
            decryption = RunPasswordLoop(path, stored, storedSize, *prompts);
            if (decryption != 0) errorText_ = LoadString(kCancelledText);
          }
          if (decryption != 0) {
            result = decryption;
          } else {
            text_.Allocate(uncompressedSize);
            hasText_ = true;
            COXCompressor expander;
            std::int64_t produced =
                expander.Expand(decrypted, decryptedSize, text_.data(), text_.size());
            if (produced == static_cast<std::int64_t>(uncompressedSize)) {
              result = kLibraryLoadOk;
            } else {
              result = kLibraryLoadBadContent;
              errorText_ = LoadString(kCorruptedText);
              FreeText();
            }
          }
        }
      }
    } catch (const LibraryLoadCancelled&) {
      systemError = ECANCELED;
    } catch (const std::bad_alloc&) {
      systemError = ENOMEM;
    } catch (const std::exception&) {
      systemError = file.LastError() ? file.LastError() : EIO;
    }
    if (result != kLibraryLoadOk) FreeText();
    file.Close();
  }

  if (result != kLibraryLoadOk && errorText_.empty() && systemError != 0) {
    errorText_ = WithoutFinalStop(GetSystemErrorText(static_cast<unsigned>(systemError)));
  }
  return result;
}

int CQV_LibraryFile::RunPasswordLoop(const std::string& path, std::uint8_t* stored,
                                     std::size_t storedLength, CQV_LibraryPrompts& prompts) {
  const std::string fileName = PathNamePart(path);
  // The dialog's state lives across the questions: it opens again with what was typed last.
  std::string dialogPassword = remembered_password.value_or(std::string());
  bool useNextTime = remembered_password.has_value();
  std::string candidate = password;
  for (;;) {
    if (candidate.empty()) {
      if (!prompts.AskPassword(fileName, dialogPassword, useNextTime)) {
        return kLibraryLoadCancelled;
      }
      candidate = dialogPassword;
    }
    EnsureKeyContainer();
    std::size_t length = storedLength;
    prompts.SetBusy(true);
    // A wrong password fails on the check block before anything is written, so every try
    // starts from the stored bytes.
    unsigned long error =
        DecryptLibraryBlock(stored, stored + kLibraryBlockLength, length, candidate);
    prompts.SetBusy(false);
    if (error == 0) break;
    prompts.ShowWrongPassword();
    candidate.clear();
  }
  password = candidate;
  if (useNextTime) {
    remembered_password = dialogPassword;
  } else {
    remembered_password.reset();
  }
  return kLibraryLoadOk;
}

std::optional<std::string> RememberedLibraryPassword() { return remembered_password; }

void SetRememberedLibraryPassword(std::optional<std::string> password) {
  remembered_password = std::move(password);
}
