// The three rename windows, which share one form: a label, a text field and
// Apply / Cancel. The buffers keep their text after the window closes.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/modal_windows_view.h"
#include "app/project_commands/project_rename_commands.h"

namespace velmora {

namespace {

struct RenameWindow {
    const char* title;
    const char* label;
    bool RenameDialogsState::*open;
    std::string RenameDialogsState::*text;
    void (*apply)(DawApp&);
};

constexpr RenameWindow kRenameWindows[] = {
    {"Rename Track", "Track Name", &RenameDialogsState::show_rename_track, &RenameDialogsState::rename_track_text, apply_track_rename},
    {"Rename Clip", "Clip Name", &RenameDialogsState::show_rename_clip, &RenameDialogsState::rename_clip_text, apply_clip_rename},
    {"Rename Project", "Project Name", &RenameDialogsState::show_rename_project, &RenameDialogsState::rename_project_text,
     [](DawApp& app) { apply_project_rename(app); }},
};

void draw_rename_window(DawApp& app, const RenameWindow& window) {
    if (!(app.rename.*window.open)) return;
    bool open = true;
    bool apply = false;
    if (ImGui::Begin(window.title, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(window.label);
        // Without EnterReturnsTrue: Enter only ends the edit.
        ImGui::InputText("##name", &(app.rename.*window.text));
        if (dialog_icon_button(app, "check.svg", "Apply")) apply = true;
        ImGui::SameLine();
        if (dialog_icon_button(app, "x.svg", "Cancel")) open = false;
    }
    ImGui::End();
    if (apply) {
        window.apply(app);
        open = false;
    }
    if (!open) app.rename.*window.open = false;
}

}  // namespace

void draw_rename_windows(DawApp& app) {
    for (const RenameWindow& window : kRenameWindows) draw_rename_window(app, window);
}

}  // namespace velmora
