/*
 * Folds one block's levels into a track's slot: a higher level shows at once, while a lower one
 * lets the old value fall by a fixed factor. The slot carries its values between calls, so the
 * fall runs per block, not per second.
 */
#include "app/mix/meters.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using Peaks = std::array<float, kMeterPairs>;

// An index past the end reads as silence, so a buffer shorter than frames times channels is
// metered without overrunning it.
float magnitude_at(const std::vector<float>& samples, std::size_t index) {
    return index < samples.size() ? std::fabs(samples[index]) : 0.0f;
}

// Each channel pair's peak over the instrument's raw output, both channels
// of the pair counted.
void instrument_pair_peaks(const std::vector<float>& scratch, std::size_t instrument_channels, std::size_t frames,
                           Peaks& peaks) {
    const std::size_t d = std::max<std::size_t>(instrument_channels, 1);
    for (std::size_t f = 0; f < frames; ++f) {
        // With 3 channels, pair 0 takes channels 0 and 1 and pair 1 takes channel 2 alone;
        // channels from 16 up are not metered.
        for (std::size_t p = 0; p < kMeterPairs && 2 * p < d; ++p) {
            peaks[p] = std::max(peaks[p], magnitude_at(scratch, f * d + 2 * p));
            if (2 * p + 1 < d) peaks[p] = std::max(peaks[p], magnitude_at(scratch, f * d + 2 * p + 1));
        }
    }
}

float output_peak(const std::vector<float>& output, std::size_t frames, std::size_t channels) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < frames * channels; ++i) peak = std::max(peak, magnitude_at(output, i));
    return peak;
}

// Each meter falls by `kMeterDecay` a block unless the new level is higher.
// Growing the list allocates only when the track gained effects, which the
// UI's track sync normally does beforehand.
void decay_effect_meters(std::vector<float>& meters, Locked<std::vector<float>>& levels) {
    auto held = levels.try_lock();
    // A busy lock freezes these meters for the block, without decay.
    if (!held) return;
    const std::vector<float>& current = **held;
    meters.resize(current.size(), 0.0f);
    for (std::size_t i = 0; i < current.size(); ++i) meters[i] = std::max(kMeterDecay * meters[i], current[i]);
}

}  // namespace

void meter_track_task(TrackMeterSlot& slot, TrackRuntime& runtime, bool instrument_active,
                      const std::vector<float>& instrument_scratch, std::size_t instrument_channels,
                      std::size_t frames, std::size_t channels) {
    TrackEngineState& state = *runtime.state;

    // Stays zero when the output lock is busy, so the pairs then simply decay: 0.5 becomes 0.41.
    Peaks peaks{};
    if (instrument_active) {
        instrument_pair_peaks(instrument_scratch, instrument_channels, frames, peaks);
    } else if (auto output = state.output.try_lock()) {
        peaks[0] = output_peak(**output, frames, channels);
    }
    for (std::size_t p = 0; p < kMeterPairs; ++p) slot.pairs[p] = std::max(kMeterDecay * slot.pairs[p], peaks[p]);

    decay_effect_meters(slot.effect_in, state.effect_in_meters);
    decay_effect_meters(slot.effect_out, state.effect_out_meters);

    // Same rule with a faster fall: 0.5 held against a new 0.3 gives 0.39.
    slot.activity_left = std::max(kActivityDecay * slot.activity_left, state.activity_left.load());
    slot.activity_right = std::max(kActivityDecay * slot.activity_right, state.activity_right.load());
}

void silence_meter_slot(TrackMeterSlot& slot) {
    // Filling instead of clearing keeps the sizes, so the next block need not grow the lists
    // again.
    std::fill(slot.effect_in.begin(), slot.effect_in.end(), 0.0f);
    std::fill(slot.effect_out.begin(), slot.effect_out.end(), 0.0f);
    slot.pairs.fill(0.0f);
    slot.activity_left = 0.0f;
    slot.activity_right = 0.0f;
}

}  // namespace velmora
