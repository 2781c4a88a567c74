#pragma once
// Beats to the playhead's sample position.

#include <cstdint>

namespace velmora {

// beat × 60 / max(tempo, 1) × rate, in 32-bit float in that order, then to
// u64 with saturation: negative or NaN gives 0, too large the largest value.
std::uint64_t beats_to_playhead_samples(float beat, float tempo_bpm, std::uint32_t sample_rate);

}  // namespace velmora
