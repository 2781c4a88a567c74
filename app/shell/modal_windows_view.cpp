#include "app/shell/modal_windows_view.h"

#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/import_midi_view.h"
#include "app/shell/plugin_picker_view.h"
#include "app/shell/settings_window_view.h"

namespace velmora {
namespace {

void draw_import_midi_window(DawApp& app) {
    if (!app.midi_files.show_import_midi) return;
    ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Import MIDI", &app.midi_files.show_import_midi)) show_import_midi_body(app);
    ImGui::End();
}

}  // namespace

void show_modal_windows(DawApp& app) {
    draw_unsaved_changes_window(app);
    show_settings_window(app);
    show_plugin_picker_window(app);
    draw_import_midi_window(app);
    draw_rename_windows(app);
    draw_project_info_window(app);
    draw_metadata_window(app);
    draw_about_window(app);
    draw_help_window(app);
    draw_shortcuts_window(app);
}

}  // namespace velmora
