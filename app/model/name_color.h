#pragma once
// A colour derived from a name, the same on every run and machine.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

// Red, green and blue: the low three bytes of the name's 32-bit FNV-1a hash,
// high to low.
std::array<std::uint8_t, 3> color_from_name(std::string_view name);

}  // namespace velmora
