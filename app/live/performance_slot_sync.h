#pragma once
// Keeps the launched-clip slots (one per track) in step with the track list
// after tracks or clips were added, removed or moved.

#include <vector>

#include "app/core/retired_handles.h"
#include "app/mix/performance_slot.h"
#include "app/model/track.h"
#include "app/model/track_list_change.h"

namespace velmora {

// One slot per track (new slots empty, surplus slots dropped); a slot whose
// clip no longer exists, or now lives on another track, is emptied. What
// leaves a slot is parked in `retired`: a block may still play it.
void sync_performance_slots(std::vector<SharedPerformanceSlot>& slots, const std::vector<Track>& tracks,
                            RetiredHandles& retired);

// The slots through a change of the track list, as the tracks went: a
// launched clip goes on playing on its track at the track's new index, a new
// track gets an empty slot, a removed track's slot is parked in `retired`.
void remap_performance_slots(std::vector<SharedPerformanceSlot>& slots, const TrackListChange& change,
                             RetiredHandles& retired);

}  // namespace velmora
