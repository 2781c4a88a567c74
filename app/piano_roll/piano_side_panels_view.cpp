#include "app/piano_roll/piano_side_panels_view.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "app/model/clip_location.h"
#include "app/piano_roll/audio_clip_view.h"
#include "app/piano_roll/piano_roll_view.h"
#include "app/piano_roll/piano_tools_commands.h"
#include "app/piano_roll/piano_tools_panel_view.h"

namespace velmora {

namespace {

constexpr float kToolsPanelDefaultWidth = 220.0f;
constexpr float kToolsPanelMinWidth = 120.0f;
constexpr float kCentralMinWidth = 160.0f;
constexpr float kSplitterWidth = 6.0f;
// Scrolling over the roll zooms and pans it, never its window.
constexpr ImGuiWindowFlags kCentralFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

// The grip between the tools panel and the roll; dragging it moves the edge.
void splitter(float& width, float height) {
    ImGui::InvisibleButton("##piano_tools_splitter", ImVec2(kSplitterWidth, std::max(height, 1.0f)));
    const bool active = ImGui::IsItemActive();
    if (active || ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (active) width += ImGui::GetIO().MouseDelta.x;
    const ImU32 colour = ImGui::GetColorU32(active                   ? ImGuiCol_SeparatorActive
                                            : ImGui::IsItemHovered() ? ImGuiCol_SeparatorHovered
                                                                     : ImGuiCol_Separator);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float x = (min.x + max.x) * 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), colour);
}

void draw_piano_roll_mode(DawApp& app, std::optional<ClipLocation> location, bool audio) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The toolkit keeps the panel's width under the panel's id for the run.
    float& width = *ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID("piano_tools"), kToolsPanelDefaultWidth);
    width = std::clamp(width, kToolsPanelMinWidth,
                       std::max(kToolsPanelMinWidth, available.x - kSplitterWidth - kCentralMinWidth));

    PianoToolsRequests requests;
    ImGui::BeginChild("piano_tools", ImVec2(width, available.y), false);
    requests = draw_piano_tools_panel(app, location);
    ImGui::EndChild();
    ImGui::SameLine(0.0f, 0.0f);
    splitter(width, available.y);
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::BeginChild("piano_central", ImVec2(0.0f, available.y), false, kCentralFlags);
    if (audio) {
        draw_audio_clip_view(app, location);
    } else {
        draw_piano_roll(app, location);
    }
    ImGui::EndChild();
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
    if (show_piano_roll) {
        draw_piano_roll_mode(app, location, audio);
    } else if (show_parameters) {
        // The Parameters view takes this place once it exists; until then
        // the area stays empty.
    }
}

}  // namespace velmora
