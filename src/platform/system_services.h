#pragma once

#include <array>
#include <cstdint>

// A new 16-byte random id from the system's random source. Never all zero; returns false only
// when the system cannot give random bytes.
bool CoCreateGuid(std::array<std::uint8_t, 16>& id);
