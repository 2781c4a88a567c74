/*
 * Derives samples per beat from the tempo, 24000 at 120 bpm and 48000 Hz, and leaves the rounding
 * to beats_to_sample.
 */
#include "app/mix/beat_samples.h"

#include <cmath>

#include "app/mix/note_events.h"

namespace velmora {

std::uint64_t beats_to_samples(float beats, float tempo_bpm, std::uint32_t sample_rate) {
    const double samples_per_beat =
        static_cast<double>(sample_rate) * 60.0 / std::fmax(static_cast<double>(tempo_bpm), 1.0);
    // Negative and NaN beats give 0 there.
    return beats_to_sample(static_cast<double>(beats), samples_per_beat);
}

}  // namespace velmora
