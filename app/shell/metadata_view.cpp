// The Metadata window: six fields bound to the project's metadata; every
// edit takes effect at once and marks the project changed.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/modal_windows_view.h"

namespace velmora {

namespace {

struct MetadataField {
    const char* label;
    const char* id;
    std::string ProjectState::*field;
    bool multi_line;
};

constexpr MetadataField kMetadataFields[] = {
    {"Artist", "##artist", &ProjectState::artist, false}, {"Title", "##title", &ProjectState::title, false},
    {"Album", "##album", &ProjectState::album, false},    {"Genre", "##genre", &ProjectState::genre, false},
    {"Year", "##year", &ProjectState::year, false},       {"Comment", "##comment", &ProjectState::comment, true},
};

}  // namespace

void draw_metadata_window(DawApp& app) {
    if (!app.info_windows.show_metadata) return;
    bool open = true;
    if (ImGui::Begin("Metadata", &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        for (const MetadataField& field : kMetadataFields) {
            ImGui::TextUnformatted(field.label);
            std::string text = app.project.*field.field;
            const bool edited =
                field.multi_line ? ImGui::InputTextMultiline(field.id, &text) : ImGui::InputText(field.id, &text);
            if (edited) set_project_metadata(app, field.field, std::move(text));
        }
    }
    ImGui::End();
    if (!open) app.info_windows.show_metadata = false;
}

}  // namespace velmora
