#include "platform/system_services.h"

#include <glib.h>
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

bool GetVersionEx(OsVersionInfo& info) {
  info.major = 5;
  info.minor = 1;
  info.build = 2600;
  info.platform_id = VER_PLATFORM_WIN32_NT;
  return true;
}

bool MatchesWindowsVersion(unsigned mask, const OsVersionInfo& info) {
  switch (mask) {
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x08:
    case 0x10:
    case 0x20:
    case 0x40:
    case 0x23:
    case 0x30:
    case 0x50:
    case 0x58:
    case 0x5C:
    case 0x70:
    case 0x7B:
      break;
    default:
      return false;
  }
  unsigned release = 0;
  if (info.platform_id == VER_PLATFORM_WIN32_WINDOWS && info.major == 4) {
    if (info.minor == 0) release = WINVER_95;
    if (info.minor == 10) release = WINVER_98;
    if (info.minor == 90) release = WINVER_ME;
  } else if (info.platform_id == VER_PLATFORM_WIN32_NT) {
    if (info.major < 5) release |= WINVER_NT_BEFORE_5;
    if (info.major == 4) release |= WINVER_NT4;
    if (info.major == 5 && info.minor == 0) release = WINVER_2000;
    if (info.major == 5 && info.minor == 1) release = WINVER_XP;
  }
  return (mask & release) != 0;
}

bool IsWindowsVersion(unsigned mask) {
  OsVersionInfo info;
  return GetVersionEx(info) && MatchesWindowsVersion(mask, info);
}

bool IsWindows2000OrLater() {
  OsVersionInfo info;
  return GetVersionEx(info) && info.platform_id == VER_PLATFORM_WIN32_NT && info.major > 4;
}

std::uint32_t GetDllVersion(const char* library_name) {
  // The web engine offers everything the program asks of the browser from version 5.5 on, so
  // the browser library answers as version 6.0.
  if (library_name && g_ascii_strcasecmp(library_name, "shdocvw.dll") == 0) {
    return (6u << 16) | 0u;
  }
  return 0;
}

std::uint32_t GetIEVersion() {
  std::uint32_t version = GetDllVersion("shdocvw.dll");
  return version ? version : 0x30000u;
}
