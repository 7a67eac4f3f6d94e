#include "platform/system_services.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

bool CoCreateGuid(std::array<std::uint8_t, 16>& id) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::size_t filled = 0;
    while (filled < id.size()) {
      ssize_t got = getrandom(id.data() + filled, id.size() - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      filled += static_cast<std::size_t>(got);
    }
    // Mark the bytes as a random (version 4, RFC 4122 variant) id, as a system GUID generator
    // does; the version nibble also keeps the id from ever being all zero.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    if (std::any_of(id.begin(), id.end(), [](std::uint8_t b) { return b != 0; })) return true;
  }
  return false;
}
