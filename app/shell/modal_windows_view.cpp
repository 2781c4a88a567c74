/*
 * Runs one frame of the dialogs by pairing draw functions with the commands that apply their
 * results. A draw function hands back what the user asked for as an optional or a list, and an
 * empty optional skips its command. Import MIDI has its own helper, which keeps the same split
 * between drawing and applying.
 */
#include "app/shell/modal_windows_view.h"

#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/plugin_picker_commands.h"
#include "app/shell/settings_window_commands.h"
#include "app/project_commands/midi_import_commands.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/shell/import_midi_view.h"
#include "app/shell/plugin_picker_view.h"
#include "app/shell/settings_window_view.h"

namespace velmora {
namespace {

void draw_import_midi_window(DawApp& app) {
    if (!app.midi_files.show_import_midi) return;
    ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_FirstUseEver);
    bool import = false;
    if (ImGui::Begin("Import MIDI", &app.midi_files.show_import_midi)) import = show_import_midi_body(app);
    ImGui::End();
    // The click is only remembered while the body draws; the import runs after End, so it cannot
    // change the state in the middle of drawing.
    if (import) apply_midi_import(app);
}

}  // namespace

void show_modal_windows(DawApp& app) {
    // Each window's requests are carried out once it is drawn, before the
    // next window draws from the state they leave.
    if (const std::optional<UnsavedAnswer> answer = draw_unsaved_changes_window(app))
        answer_unsaved_prompt(app, *answer);
    // The inner call is an argument, so it draws the window first and the outer call then receives
    // its requests.
    carry_out_settings_requests(app, show_settings_window(app));
    if (const std::optional<PluginPickerChoice> choice = show_plugin_picker_window(app)) {
        apply_plugin_picker_choice(app, *choice);
    }
    draw_import_midi_window(app);
    carry_out_rename_applies(app, draw_rename_windows(app));
    if (const std::optional<ProjectKeyChoice> key = draw_project_info_window(app, app.info_windows)) {
        set_project_key(app, key->key, key->minor);
    }
    carry_out_metadata_edits(app, draw_metadata_window(app.info_windows, app.project));
    draw_about_window(app);
    draw_help_window(app);
    draw_shortcuts_window(app);
}

}  // namespace velmora
