#pragma once
// The start-up sound, a WAV file built into the program. The build
// synthesises it (tools/make_startup_sound.cpp).

#include <cstdint>
#include <span>

namespace velmora {

std::span<const std::uint8_t> startup_sound_wav();

}  // namespace velmora
