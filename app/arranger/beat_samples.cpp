/*
 * Converts beats to a sample position at one constant tempo, computed in double and clamped to the
 * 64-bit range.
 */
#include "app/arranger/beat_samples.h"

#include <cmath>
#include <limits>

namespace velmora {

std::uint64_t beats_to_samples(float beats, float tempo_bpm, std::uint32_t sample_rate) {
    // At 120 BPM and 48000 Hz a beat is 24000 samples; a tempo below 1 counts as 1.
    const double samples_per_beat =
        static_cast<double>(sample_rate) * 60.0 / std::fmax(static_cast<double>(tempo_bpm), 1.0);
    const double position = std::round(samples_per_beat * std::fmax(static_cast<double>(beats), 0.0));
    // Written negated so that NaN also gives 0.
    if (!(position > 0.0)) return 0;
    // 2^64 is the first double past the range.
    if (position >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(position);
}

}  // namespace velmora
