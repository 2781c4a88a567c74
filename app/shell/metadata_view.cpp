// The Metadata window: six fields showing the project's metadata. An edit is
// recorded while drawing; carried out, it marks the project changed.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "app/shell/info_windows_state.h"
#include "app/shell/modal_windows_view.h"

namespace velmora {

namespace {

struct MetadataField {
    const char* label;
    const char* id;
    // A pointer to member lets one loop read any of the fields, and lets an edit name the field it
    // changes without pointing into the project.
    std::string ProjectState::*field;
    bool multi_line;
};

// The window draws the fields in this order. The "##" keeps ImGui from showing the id beside the
// input, since the label is drawn as text of its own.
constexpr MetadataField kMetadataFields[] = {
    {"Artist", "##artist", &ProjectState::artist, false}, {"Title", "##title", &ProjectState::title, false},
    {"Album", "##album", &ProjectState::album, false},    {"Genre", "##genre", &ProjectState::genre, false},
    {"Year", "##year", &ProjectState::year, false},       {"Comment", "##comment", &ProjectState::comment, true},
};

}  // namespace

std::vector<MetadataEdit> draw_metadata_window(InfoWindowsState& windows, const ProjectState& project) {
    std::vector<MetadataEdit> edits;
    if (!windows.show_metadata) return edits;
    bool open = true;
    if (ImGui::Begin("Metadata", &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        for (const MetadataField& field : kMetadataFields) {
            ImGui::TextUnformatted(field.label);
            // The project is const here, so ImGui edits a copy, which is moved into the edit list
            // only if it changed.
            std::string text = project.*field.field;
            const bool edited =
                field.multi_line ? ImGui::InputTextMultiline(field.id, &text) : ImGui::InputText(field.id, &text);
            if (edited) edits.push_back({field.field, std::move(text)});
        }
    }
    // ImGui needs End even when Begin returned false, as it does for a collapsed window.
    ImGui::End();
    if (!open) windows.show_metadata = false;
    return edits;
}

}  // namespace velmora
