/*
 * Converts between beats and sample positions, counting tempos below 1 as 1.
 */
#include "app/live/sample_position.h"

#include <cmath>
#include <limits>

namespace velmora {

std::uint64_t beats_to_playhead_samples(float beat, float tempo_bpm, std::uint32_t sample_rate) {
    // 4 beats at 120 bpm and 48000 Hz give 96000.
    const float samples = beat * 60.0f / std::fmax(tempo_bpm, 1.0f) * static_cast<float>(sample_rate);
    // Written as a negation so that NaN lands here too; converting it to an integer would be
    // undefined.
    if (!(samples > 0.0f)) return 0;
    // 2^64 is the first float past the range.
    if (samples >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(samples);
}

float playhead_samples_to_beats(std::uint64_t samples, float sample_rate, float tempo_bpm) {
    return static_cast<float>(samples) / sample_rate * std::fmax(tempo_bpm, 1.0f) / 60.0f;
}

}  // namespace velmora
