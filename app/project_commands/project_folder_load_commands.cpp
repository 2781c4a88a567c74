// Opening a project folder: read, repair, and only then replace the open
// project, so a load that fails leaves the open project as it was.

#include <cmath>
#include <string>

#include "app/project/project_folder_read.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

void DawApp::install_project(ProjectState loaded) {
    project = std::move(loaded);
    performance_focus_clip.reset();
    engine->master_settings.set(project.master_settings);
    engine->master_comp_state.set(1.0f);
    clear_project_selection();
    // Undo would otherwise bring the replaced project's tracks back.
    clear_undo_history();
}

Result<void> DawApp::load_project_folder(std::string_view folder_text) {
    auto loaded = read_project_folder(fs::path(folder_text));
    if (!loaded) return fail(loaded.error());
    const ClearedPlugins cleared = loaded->cleared;

    // Only now is the replacement certain: until here a failure keeps the open
    // project playable with its engine handles.
    reset_project_runtime();
    install_project(std::move(loaded->project));
    project_path = std::string(folder_text);
    sync_tracks_to_engine();
    debug_log_all_track_params("after_load");
    selected_track = project.tracks.empty() ? std::nullopt : std::optional<std::size_t>(0);
    add_recent_project(folder_text);
    if (cleared.instruments != 0 || cleared.effects != 0) {
        mark_dirty();
        status_text = "Loaded " + project_path + " | cleared " + std::to_string(cleared.instruments) +
                      " missing instrument(s), " + std::to_string(cleared.effects) + " missing effect(s)";
    } else {
        mark_clean();
        status_text = "Loaded " + project_path;
    }
    return {};
}

}  // namespace velmora
