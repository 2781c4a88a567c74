#pragma once
// One track's meter read-out for the mixer panel, and the per-block task
// that moves the track's latest levels into it with a falling decay.

#include <array>
#include <cstddef>
#include <vector>

#include "app/mix/track_runtime.h"

namespace velmora {

inline constexpr std::size_t kMeterPairs = 8;
inline constexpr float kMeterDecay = 0.82f;
inline constexpr float kActivityDecay = 0.78f;

struct TrackMeterSlot {
    std::vector<float> effect_in;   // per effect slot, level entering it
    std::vector<float> effect_out;  // per effect slot, level leaving it
    // Peak of each channel pair of the plug-in instrument's output; pair 0
    // holds the track output's peak when the instrument did not run.
    std::array<float, kMeterPairs> pairs{};
    float activity_left = 0.0f;
    float activity_right = 0.0f;
};

// Nothing sounds any more (playback stopped): every level of the slot to 0,
// its layout kept.
void silence_meter_slot(TrackMeterSlot& slot);

// Updates the slot from one block of the track: `instrument_*` are the
// track's entries of MixState. Only tries the track's locks; a busy lock
// leaves that part of the slot to decay or as it was.
void meter_track_task(TrackMeterSlot& slot, TrackRuntime& runtime, bool instrument_active,
                      const std::vector<float>& instrument_scratch, std::size_t instrument_channels,
                      std::size_t frames, std::size_t channels);

}  // namespace velmora
