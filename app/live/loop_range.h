#pragma once
// The arranger's loop range as the engine reads it: two sample positions,
// both 0 while no loop is set.

#include <cstdint>
#include <optional>

namespace velmora {

struct LoopRangeSamples {
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const LoopRangeSamples&) const = default;
};

// Both beats set with start < end: their sample positions, the end at least
// one sample past the start. Otherwise (either missing, empty or reversed
// range) 0 and 0.
LoopRangeSamples loop_range_samples(std::optional<float> start_beat, std::optional<float> end_beat, float tempo_bpm,
                                    std::uint32_t sample_rate);

}  // namespace velmora
