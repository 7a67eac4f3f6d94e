#pragma once

#include <array>
#include <cstdint>

// A new 16-byte random id from the system's random source. Never all zero; returns false only
// when the system cannot give random bytes.
bool CoCreateGuid(std::array<std::uint8_t, 16>& id);

// The system version as the program's version tests see it. This platform answers as the
// NT 5.1 release, so every branch meant for current systems runs.
constexpr unsigned VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr unsigned VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
  unsigned platform_id = 0;
};

// Fills `info` with the system version; true.
bool GetVersionEx(OsVersionInfo& info);

// Release bits of IsWindowsVersion.
constexpr unsigned WINVER_95 = 0x01;
constexpr unsigned WINVER_98 = 0x02;
constexpr unsigned WINVER_NT_BEFORE_5 = 0x04;
constexpr unsigned WINVER_NT4 = 0x08;
constexpr unsigned WINVER_2000 = 0x10;
constexpr unsigned WINVER_ME = 0x20;
constexpr unsigned WINVER_XP = 0x40;

// Whether the system matches any release of `mask`. Accepts the seven single bits and only the
// unions 0x23, 0x30, 0x50, 0x58, 0x5C, 0x70 and 0x7B; any other mask is false, and so is a
// release later than 5.1.
bool IsWindowsVersion(unsigned mask);
// The same test against a given version.
bool MatchesWindowsVersion(unsigned mask, const OsVersionInfo& info);
// True for the NT platform with a major version above 4.
bool IsWindows2000OrLater();

// The version of a system library as (major << 16) | minor; 0 when it is unknown. Only the
// browser library "shdocvw.dll" is known (6.0).
std::uint32_t GetDllVersion(const char* library_name);
// The browser version, GetDllVersion("shdocvw.dll"), or 0x30000 when that is 0.
std::uint32_t GetIEVersion();
