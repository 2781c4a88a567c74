/*
 * Converts a beat range to sample positions, giving the default 0 and 0 for a range that cannot
 * loop.
 */
#include "app/live/loop_range.h"

#include <algorithm>
#include <limits>

#include "app/mix/beat_samples.h"

namespace velmora {

LoopRangeSamples loop_range_samples(std::optional<float> start_beat, std::optional<float> end_beat, float tempo_bpm,
                                    std::uint32_t sample_rate) {
    // Written as a negated less-than so that a NaN beat is rejected too.
    if (!start_beat || !end_beat || !(*start_beat < *end_beat)) return {};
    const std::uint64_t start = beats_to_samples(*start_beat, tempo_bpm, sample_rate);
    // A range shorter than a sample still loops over one sample.
    const std::uint64_t one_past = start == std::numeric_limits<std::uint64_t>::max() ? start : start + 1;
    // If both beats land on sample 24000, the end becomes 24001.
    return {start, std::max(beats_to_samples(*end_beat, tempo_bpm, sample_rate), one_past)};
}

}  // namespace velmora
