#pragma once
// Keeps the launched-clip slots (one per track) in step with the track list
// after tracks or clips were added, removed or moved.

#include <vector>

#include "app/core/retired_handles.h"
#include "app/mix/performance_slot.h"
#include "app/model/track.h"

namespace velmora {

// One slot per track (new slots empty, surplus slots dropped); a slot whose
// clip no longer exists, or now lives on another track, is emptied. What
// leaves a slot is parked in `retired`: a block may still play it.
void sync_performance_slots(std::vector<SharedPerformanceSlot>& slots, const std::vector<Track>& tracks,
                            RetiredHandles& retired);

}  // namespace velmora
