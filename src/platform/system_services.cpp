#include "platform/system_services.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// The random bytes of new ids, drawn from the system's source for a few thousand ids at a time:
// drawing them id by id took one system call each, a sixth of the time of loading a large
// Library. Each byte is handed out once, under a lock, so ids may be made on any thread. (A
// child made by fork without exec would hand out the bytes its parent had left; the program
// makes no ids in such a child.)
class RandomIdBytes {
 public:
  // Fills `id` with 16 fresh random bytes; false when the system's source fails.
  bool Take(std::array<std::uint8_t, 16>& id) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (next_ == kBytes) {
      if (!Refill()) return false;
    }
    std::memcpy(id.data(), buffer_ + next_, id.size());
    // The bytes given out are not kept: nothing else can read what an id was made from.
    std::memset(buffer_ + next_, 0, id.size());
    next_ += id.size();
    return true;
  }

 private:
  static constexpr std::size_t kIds = 2048;
  static constexpr std::size_t kBytes = kIds * 16;

  bool Refill() {
    std::size_t filled = 0;
    while (filled < kBytes) {
      // Requests of more than 256 bytes may be cut short by a signal or come back partly
      // filled; the rest is asked for again.
      const ssize_t got = getrandom(buffer_ + filled, kBytes - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      filled += static_cast<std::size_t>(got);
    }
    next_ = 0;
    return true;
  }

  std::mutex mutex_;
  std::uint8_t buffer_[kBytes] = {};
  // The first byte not yet handed out; kBytes when the buffer is used up (or never filled).
  std::size_t next_ = kBytes;
};

// Made before any code runs and never torn down in effect (nothing in it needs destroying), so
// that ids can be made at any time, also during static construction and destruction.
constinit RandomIdBytes g_idBytes;

}  // namespace

bool CoCreateGuid(std::array<std::uint8_t, 16>& id) {
  if (!g_idBytes.Take(id)) return false;
  // Mark the bytes as a random (version 4, RFC 4122 variant) id, as a system GUID generator
  // does; the version nibble also keeps the id from ever being all zero.
  id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
  id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
  return true;
}
