#pragma once

// Security zones of addresses.
constexpr unsigned URLZONE_LOCAL_MACHINE = 0;
constexpr unsigned URLZONE_INTRANET = 1;
constexpr unsigned URLZONE_TRUSTED = 2;
constexpr unsigned URLZONE_INTERNET = 3;
constexpr unsigned URLZONE_UNTRUSTED = 4;

// The zone of an address: file: addresses and absolute local paths are the local machine (0);
// an address whose host is "localhost", a loopback address or a name without a dot is the
// intranet (1); every other address is the Internet (3). False, with `zone` unchanged, for a
// null address or text that is not an address (no scheme, or a malformed one). Zones 2 and 4
// are never given.
bool GetUrlSecurityZone(const char* address, unsigned& zone);
