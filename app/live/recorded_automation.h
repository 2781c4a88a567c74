#pragma once
// Recorded controller values becoming a track's automation: the span each
// parameter was recorded over replaces what its lane held there.

#include <vector>

#include "app/mix/recording_state.h"
#include "app/model/track.h"

namespace velmora {

// Per (target, parameter): the points in capture order, thinned to one per
// kAutomationPointTolerance, replace the lane's points within the tolerance
// of the recorded span, and the rest of the lane stays. A parameter without
// a lane gets one, named as a drawn lane would be.
void merge_recorded_automation(Track& track, const std::vector<RecordedAutomationPoint>& points);

}  // namespace velmora
