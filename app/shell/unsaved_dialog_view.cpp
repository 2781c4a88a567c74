// The Unsaved Changes prompt. Its answers are the application's
// unsaved_prompt_* commands, which run or drop what waits behind it.

#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/modal_windows_view.h"
#include "app/project_commands/pending_action_commands.h"

namespace velmora {

namespace {

enum class UnsavedAnswer { None, SaveAndContinue, Discard, Cancel };

}  // namespace

void draw_unsaved_changes_window(DawApp& app) {
    if (!app.unsaved_prompt.show_unsaved_dialog) return;
    bool open = true;
    UnsavedAnswer answer = UnsavedAnswer::None;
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

    switch (answer) {
        case UnsavedAnswer::SaveAndContinue:
            // A failed save keeps the prompt open, the request waiting and
            // the reason in the status.
            unsaved_prompt_save_and_continue(app);
            return;
        case UnsavedAnswer::Discard:
            unsaved_prompt_discard(app);
            return;
        case UnsavedAnswer::Cancel:
            unsaved_prompt_cancel(app);
            return;
        case UnsavedAnswer::None:
            // The close button dismisses the prompt as Cancel does: nothing
            // waiting runs and the changes stay.
            if (!open) unsaved_prompt_cancel(app);
            return;
    }
}

}  // namespace velmora
