#pragma once
// Writing automation points into a track's lanes. Points written here stay
// sorted by beat, and no two lie within the tolerance of each other.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/automation.h"
#include "app/model/track.h"

namespace velmora {

// A point written within this many beats of an existing one replaces it.
inline constexpr float kAutomationPointTolerance = 0.02f;

// Sorts the points stably by beat, then collapses every run of points each
// within `tolerance` of its predecessor into the run's last point.
void normalize_automation_points(std::vector<AutomationPoint>& points, float tolerance);

// The label of a new lane: the instrument parameter's stored name, or
// "{effect}: {parameter}" for an effect slot; "Param {id}" stands for a
// parameter the track does not name, "FX {slot + 1}" for a slot without a
// plug-in path.
std::string automation_lane_name(const Track& track, const AutomationTarget& target, std::uint32_t param_id);

// The track's lane for (target, parameter); a new lane, named as above and
// without points, when the track has none.
AutomationLane& track_automation_lane(Track& track, const AutomationTarget& target, std::uint32_t param_id);

// Writes one point into the track's lane for (target, parameter), adding the
// lane when the track has none. Beats and values are stored as given.
void write_track_automation_point(Track& track, const AutomationTarget& target, std::uint32_t param_id, float beat,
                                  float value);

}  // namespace velmora
