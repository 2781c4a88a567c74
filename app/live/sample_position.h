#pragma once
// Beats to the playhead's sample position and back.

#include <cstdint>

namespace velmora {

// beat × 60 / max(tempo, 1) × rate, in 32-bit float in that order, then to
// u64 with saturation: negative or NaN gives 0, too large the largest value.
std::uint64_t beats_to_playhead_samples(float beat, float tempo_bpm, std::uint32_t sample_rate);

// samples / rate × max(tempo, 1) / 60, in 32-bit float; a tempo that is not
// a number counts as 1 too. The rate is at least 1 for the caller to make.
float playhead_samples_to_beats(std::uint64_t samples, float sample_rate, float tempo_bpm);

}  // namespace velmora
