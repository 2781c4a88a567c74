// The Unsaved Changes prompt. It records the user's answer; the
// application's answer_unsaved_prompt runs or drops what waits behind it.

#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/modal_windows_view.h"

namespace velmora {

std::optional<UnsavedAnswer> draw_unsaved_changes_window(DawApp& app) {
    if (!app.unsaved_prompt.show_unsaved_dialog) return std::nullopt;
    bool open = true;
    std::optional<UnsavedAnswer> answer;
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    if (ImGui::Begin("Unsaved Changes", &open, flags)) {
        ImGui::TextUnformatted("Current project has unsaved changes.");
        ImGui::TextUnformatted("Save before continuing?");
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        if (dialog_icon_button(app, "save.svg", "Save & Continue")) answer = UnsavedAnswer::SaveAndContinue;
        ImGui::SameLine();
        if (dialog_icon_button(app, "trash-2.svg", "Discard")) answer = UnsavedAnswer::Discard;
        ImGui::SameLine();
        if (dialog_icon_button(app, "x.svg", "Cancel")) answer = UnsavedAnswer::Cancel;
    }
    ImGui::End();
    // The close button dismisses the prompt as Cancel does: nothing waiting
    // runs and the changes stay.
    if (!answer && !open) answer = UnsavedAnswer::Cancel;
    return answer;
}

}  // namespace velmora
