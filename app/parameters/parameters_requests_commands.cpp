/*
 * Applies what the panel collected to the project and to the lane selection. The selection is a
 * pair of track and lane indices, so deleting a lane also has to repair it.
 */
#include "app/parameters/parameters_requests_commands.h"

#include "app/shell/edit_project.h"
#include "app/transport/automation_write_commands.h"

namespace velmora {

void delete_automation_lane(DawApp& app, std::size_t track, std::size_t lane) {
    edit_project(app, UndoStep::Snapshot, EngineChange::track_automation(track), [&](ProjectState& project) {
        if (track >= project.tracks.size()) return false;
        std::vector<AutomationLane>& lanes = project.tracks[track].automation_lanes;
        if (lane >= lanes.size()) return false;
        lanes.erase(lanes.begin() + static_cast<std::ptrdiff_t>(lane));
        return true;
    });
    std::optional<std::pair<std::size_t, std::size_t>>& selected = app.selected_automation_lane;
    if (!selected || selected->first != track) return;
    if (selected->second == lane) {
        selected.reset();
    } else if (lane < selected->second) {
        // Lanes after the erased one move down by one: with lane 1 deleted, a selection of lane 3
        // becomes 2.
        --selected->second;
    }
}

void carry_out_parameters_requests(DawApp& app, const ParametersRequests& requests) {
    // The selected index counts lanes as they stood before the deletion below; erasing first could
    // leave it on a neighbouring lane.
    if (requests.lane_select) app.selected_automation_lane = std::pair(requests.lane_select->track, requests.lane_select->lane);
    for (const PendingAutomationWrite& write : requests.automation_writes) {
        write_automation_point(app, write.track, write.target, write.param_id, write.beat, write.value);
    }
    if (requests.lane_delete) delete_automation_lane(app, requests.lane_delete->track, requests.lane_delete->lane);
}

}  // namespace velmora
