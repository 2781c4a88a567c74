/*
 * Turns a press on an automation lane's row into a beat and a value, and stores such points so
 * that the lane stays sorted by beat.
 */
#include "app/arranger/arranger_input_records.h"

#include <algorithm>
#include <cmath>

namespace velmora {

AutomationPointWrite lane_point_at(std::size_t track, std::size_t lane, CanvasPoint pointer, float origin_x,
                                   float pixels_per_beat, const CanvasRect& cell) {
    AutomationPointWrite point{track, lane, pixel_to_beat(pointer.x, origin_x, pixels_per_beat), 0.0f};
    const float height = cell.height();
    // Screen y grows downwards, hence the subtraction: 10 pixels into a 40-pixel cell gives 0.75.
    const float value = height > 0.0f ? 1.0f - (pointer.y - cell.y0) / height : 0.0f;
    point.value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return point;
}

void write_lane_point(AutomationLane& lane, float beat, float value) {
    const auto near = std::find_if(lane.points.begin(), lane.points.end(), [&](const AutomationPoint& point) {
        return std::fabs(point.beat - beat) <= kLanePointReplaceBeats;
    });
    if (near != lane.points.end()) {
        *near = {beat, value};
    } else {
        lane.points.push_back({beat, value});
    }
    // A replaced point takes the new beat and can pass its neighbour: with points at 1.0 and 1.05,
    // writing 1.08 replaces the first.
    std::stable_sort(lane.points.begin(), lane.points.end(),
                     [](const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });
}

}  // namespace velmora
