// Reads arbitrary bytes as the address of a loaded page, whose security zone the page's view
// shows: the text up to its first NUL, as the view hands the address on. A zone is given only
// for an address, and it is one of the three zones the program gives; text that is no address
// leaves the zone as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/security_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string address(reinterpret_cast<const char*>(data), size);
  constexpr unsigned kUnset = 77;
  unsigned zone = kUnset;
  if (!GetUrlSecurityZone(address.c_str(), zone)) {
    if (zone != kUnset) std::abort();
    return 0;
  }
  if (zone != URLZONE_LOCAL_MACHINE && zone != URLZONE_INTRANET && zone != URLZONE_INTERNET) {
    std::abort();
  }
  // A path of the machine's own files is always the machine's.
  if (address[0] == '/' && zone != URLZONE_LOCAL_MACHINE) std::abort();
  return 0;
}
