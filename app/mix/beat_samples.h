#pragma once
// Beat positions on the sample timeline at a tempo and sample rate.

#include <cstdint>

namespace velmora {

// rate × 60 / max(tempo, 1) samples per beat, computed in doubles, times
// max(beats, 0), rounded half away from zero; saturates at the largest
// unsigned 64-bit value. A NaN beat counts as 0 and a NaN tempo as 1.
std::uint64_t beats_to_samples(float beats, float tempo_bpm, std::uint32_t sample_rate);

}  // namespace velmora
