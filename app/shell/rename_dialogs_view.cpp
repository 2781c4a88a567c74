// The three rename windows, which share one form: a label, a text field and
// Apply / Cancel. The buffers keep their text after the window closes.

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/modal_windows_view.h"

namespace velmora {

namespace {

// Describes one window by pointers to members of RenameDialogsState, so a single drawing function
// can reach the right flag and text buffer for each.
struct RenameWindow {
    const char* title;
    const char* label;
    bool RenameDialogsState::*open;
    std::string RenameDialogsState::*text;
    RenameApply apply;
};

// The order here is the drawing order, and so also the order of the returned applies.
constexpr RenameWindow kRenameWindows[] = {
    {"Rename Track", "Track Name", &RenameDialogsState::show_rename_track, &RenameDialogsState::rename_track_text,
     RenameApply::Track},
    {"Rename Clip", "Clip Name", &RenameDialogsState::show_rename_clip, &RenameDialogsState::rename_clip_text,
     RenameApply::Clip},
    {"Rename Project", "Project Name", &RenameDialogsState::show_rename_project,
     &RenameDialogsState::rename_project_text, RenameApply::Project},
};

void draw_rename_window(DawApp& app, const RenameWindow& window, std::vector<RenameApply>& applies) {
    if (!(app.rename.*window.open)) return;
    bool open = true;
    bool apply = false;
    if (ImGui::Begin(window.title, &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(window.label);
        // Without EnterReturnsTrue: Enter only ends the edit.
        ImGui::InputText("##name", &(app.rename.*window.text));
        // Both buttons only set locals; the window is finished first and the outcome is settled
        // after End.
        if (dialog_icon_button(app, "check.svg", "Apply")) apply = true;
        ImGui::SameLine();
        if (dialog_icon_button(app, "x.svg", "Cancel")) open = false;
    }
    ImGui::End();
    if (apply) {
        // The text is not checked here: the window closes on Apply even for a blank name, which
        // the track and clip commands then ignore.
        applies.push_back(window.apply);
        open = false;
    }
    // Apply, Cancel and the title bar's close button all meet here, the one place that lowers the
    // window's flag.
    if (!open) app.rename.*window.open = false;
}

}  // namespace

// Names nothing itself: it collects the clicked applies for the caller to carry out. The app is
// not const because the text fields edit its buffers directly.
std::vector<RenameApply> draw_rename_windows(DawApp& app) {
    std::vector<RenameApply> applies;
    for (const RenameWindow& window : kRenameWindows) draw_rename_window(app, window, applies);
    return applies;
}

}  // namespace velmora
