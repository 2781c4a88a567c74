#pragma once
// The largest files we read whole, far above any real project, settings,
// preset or MIDI file. A file past its limit is refused before a byte is
// read, so a damaged or hostile file cannot exhaust memory.

#include <cstdint>

namespace velmora {

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Project files, settings files and presets.
inline constexpr std::uint64_t kMaxJsonFileBytes = 256 * kMiB;
inline constexpr std::uint64_t kMaxMidiFileBytes = 64 * kMiB;
// The user's custom interface font.
inline constexpr std::uint64_t kMaxFontFileBytes = 64 * kMiB;

}  // namespace velmora
