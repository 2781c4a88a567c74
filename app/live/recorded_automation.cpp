/*
 * Writes a recording over the automation a track already has. Points are first sorted into one
 * group per target and parameter; each group then clears its own beat range in the matching lane
 * and takes its place. Existing points outside that range stay.
 */
#include "app/live/recorded_automation.h"

#include <algorithm>
#include <utility>

#include "app/model/automation_points.h"

namespace velmora {

namespace {

struct RecordedLane {
    AutomationTarget target;
    std::uint32_t param_id = 0;
    std::vector<AutomationPoint> points;
};

// Groups in order of their first point.
std::vector<RecordedLane> group_by_parameter(const std::vector<RecordedAutomationPoint>& points) {
    std::vector<RecordedLane> groups;
    for (const RecordedAutomationPoint& point : points) {
        auto group = std::ranges::find_if(groups, [&](const RecordedLane& lane) {
            // Both must match: the same parameter id may occur under different targets.
            return lane.param_id == point.param_id && lane.target == point.target;
        });
        if (group == groups.end()) group = groups.insert(groups.end(), RecordedLane{point.target, point.param_id, {}});
        group->points.push_back({point.beat, point.value});
    }
    return groups;
}

}  // namespace

void merge_recorded_automation(Track& track, const std::vector<RecordedAutomationPoint>& points) {
    for (RecordedLane& recorded : group_by_parameter(points)) {
        normalize_automation_points(recorded.points, kAutomationPointTolerance);
        // A group is created together with its first point, so it has a front and a back;
        // normalizing comes first because these are taken as the range's ends.
        const float first = recorded.points.front().beat;
        const float last = recorded.points.back().beat;
        AutomationLane& lane = track_automation_lane(track, recorded.target, recorded.param_id);
        std::erase_if(lane.points, [&](const AutomationPoint& point) {
            // A recording from beat 4 to 8 removes old points at 4, 6 and 8, and those within the
            // tolerance outside either end. Written as a negation, the test also removes a point
            // whose beat is NaN.
            return !(point.beat < first - kAutomationPointTolerance || point.beat > last + kAutomationPointTolerance);
        });
        lane.points.insert(lane.points.end(), recorded.points.begin(), recorded.points.end());
        // The new points were appended behind later old ones, so the lane is normalized again.
        normalize_automation_points(lane.points, kAutomationPointTolerance);
    }
}

}  // namespace velmora
