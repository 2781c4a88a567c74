/*
 * Lists the selected track's automation lanes, one row each with a name and a delete button.
 * Clicks are only recorded as requests, so the lane list is not changed while the loop walks it.
 */
#include "app/parameters/automation_column_view.h"

#include <imgui.h>

#include "app/parameters/param_icon_button_view.h"

namespace velmora {

void draw_automation_column(DawApp& app, ParametersRequests& requests) {
    // An index past the track list counts as no selection.
    if (!app.selected_track || *app.selected_track >= app.project.tracks.size()) {
        ImGui::TextUnformatted("No track selected");
        return;
    }
    const std::size_t track = *app.selected_track;
    const std::vector<AutomationLane>& lanes = app.project.tracks[track].automation_lanes;
    if (lanes.empty()) {
        ImGui::TextUnformatted("No automation lanes");
        return;
    }
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        // Gives each row its own scope, since the ids inside are the same in all rows.
        ImGui::PushID(static_cast<int>(lane));
        const bool selected = app.selected_automation_lane == std::pair(track, lane);
        // A lane name is drawn as text; the id is the lane's index.
        const std::string& name = lanes[lane].name;
        const char* name_end = name.c_str() + name.size();
        // As wide as the name, which leaves room for the delete button on the same line.
        if (ImGui::Selectable("##lane", selected, 0, ImVec2(ImGui::CalcTextSize(name.c_str(), name_end).x, 0.0f)))
            requests.lane_select = LaneRef{track, lane};
        // Must directly follow the Selectable, whose corner places the text.
        ImGui::GetWindowDrawList()->AddText(ImGui::GetItemRectMin(), ImGui::GetColorU32(ImGuiCol_Text), name.c_str(),
                                            name_end);
        ImGui::SameLine();
        if (param_icon_button(app, "##delete_lane", "trash-2.svg", "Delete")) requests.lane_delete = LaneRef{track, lane};
        ImGui::PopID();
    }
}

}  // namespace velmora
