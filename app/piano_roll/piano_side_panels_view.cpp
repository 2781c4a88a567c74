/*
 * Chooses what fills the central area and gives each view the same clip location, looked up once
 * per frame. The views hand back requests instead of changing saved data while they draw, and the
 * requests are carried out once drawing is done. The tools panel's width goes from the window's
 * storage through the splitter and back into storage.
 */
#include "app/piano_roll/piano_side_panels_view.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "app/model/clip_location.h"
#include "app/parameters/parameters_requests_commands.h"
#include "app/parameters/parameters_view.h"
#include "app/piano_roll/audio_clip_view.h"
#include "app/piano_roll/piano_roll_view.h"
#include "app/piano_roll/piano_tools_commands.h"
#include "app/piano_roll/piano_tools_panel_view.h"
#include "app/shell/edge_splitter_view.h"
#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

constexpr float kToolsPanelDefaultWidth = 220.0f;
constexpr float kToolsPanelMinWidth = 120.0f;
constexpr float kCentralMinWidth = 160.0f;
// Scrolling over the roll zooms and pans it, never its window.
constexpr ImGuiWindowFlags kCentralFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

void draw_piano_roll_mode(DawApp& app, std::optional<ClipLocation> location, bool audio) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The toolkit keeps the panel's width under the panel's id for the run.
    ImGuiStorage& storage = *ImGui::GetStateStorage();
    const ImGuiID width_id = ImGui::GetID("piano_tools");
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With 300 available the limit is 140, so the default 220 becomes 140; with 200 it
    // is max(120, 40), so the panel stays at 120.
    float width = std::clamp(storage.GetFloat(width_id, kToolsPanelDefaultWidth), kToolsPanelMinWidth,
                             std::max(kToolsPanelMinWidth, available.x - kCentralMinWidth));

    PianoToolsRequests requests;
    ImGui::BeginChild("piano_tools", ImVec2(width, available.y), false);
    const ImVec2 panel = ImGui::GetWindowPos();
    // The child already has its size, so a width changed here shows from the next frame.
    edge_splitter(CanvasRect{panel.x, panel.y, panel.x + width, panel.y + available.y}, true, width);
    requests = draw_piano_tools_panel(app, location);
    ImGui::EndChild();
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::BeginChild("piano_central", ImVec2(0.0f, available.y), false, kCentralFlags);
    if (audio) {
        draw_audio_clip_view(app, location);
    } else {
        draw_piano_roll(app, location);
    }
    ImGui::EndChild();
    // The storage was fetched before the children began, so it belongs to the outer window; inside
    // a child GetStateStorage would give the child's own.
    storage.SetFloat(width_id, width);
    carry_out_piano_tools_requests(app, requests);
}

}  // namespace

void draw_piano_side_panels(DawApp& app, bool show_parameters, bool show_piano_roll) {
    app.piano_roll.piano_view_height = ImGui::GetContentRegionAvail().y;
    app.piano_roll.piano_roll_hovered = false;
    const std::optional<ClipLocation> location =
        app.selected_clip ? find_clip_location(app.project.tracks, *app.selected_clip) : std::nullopt;
    const Clip* clip = clip_at_location(app.project.tracks, location);
    const bool audio = clip != nullptr && !clip->is_midi;
    // The roll wins if both flags are set, and with neither nothing is drawn.
    if (show_piano_roll) {
        draw_piano_roll_mode(app, location, audio);
    } else if (show_parameters) {
        const std::optional<std::size_t> track = app.selected_track;
        // The selected index may lie past the last track, so it is checked before a colour is
        // looked up.
        const bool track_exists = track && *track < app.project.tracks.size();
        const ParametersViewInputs inputs{app.piano_roll.piano_view_height, audio, location,
                                          track_exists ? std::optional(track_color_for(app, *track)) : std::nullopt};
        ParametersRequests requests;
        draw_parameters_view(app, inputs, requests);
        carry_out_parameters_requests(app, requests);
    }
}

}  // namespace velmora
