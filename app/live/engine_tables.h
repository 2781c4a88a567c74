#pragma once
// The per-track tables the engine reads besides the track handles: each
// track's level, mute and solo, and one meter slot per track.

#include <vector>

#include "app/mix/meters.h"
#include "app/mix/track_runtime.h"
#include "app/model/track.h"

namespace velmora {

std::vector<TrackMixSettings> track_mix_settings_of(const std::vector<Track>& tracks);

// One slot per track (new slots empty, extra slots cut), each slot's effect
// meters one per effect (new entries 0).
void fit_meter_slots(std::vector<TrackMeterSlot>& slots, const std::vector<Track>& tracks);

}  // namespace velmora
