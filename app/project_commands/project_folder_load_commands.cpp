// Opening a project folder: read, repair, and only then replace the open
// project, so a load that fails leaves the open project as it was.

#include <cmath>
#include <string>

#include "app/project/project_folder_read.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/project_commands/recent_project_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {

namespace fs = std::filesystem;

void install_project(DawApp& app, ProjectState loaded) {
    app.project = std::move(loaded);
    app.performance_view.performance_focus_clip.reset();
    app.engine->master_settings.set(app.project.master_settings);
    app.engine->master_comp_state.set(1.0f);
    clear_project_selection(app);
    // Undo would otherwise bring the replaced project's tracks back.
    clear_undo_history(app);
}

Result<void> load_project_folder(DawApp& app, std::string_view folder_text) {
    auto loaded = read_project_folder(fs::path(folder_text));
    if (!loaded) return fail(loaded.error());
    const ClearedPlugins cleared = loaded->cleared;

    // Only now is the replacement certain: until here a failure keeps the open
    // project playable with its engine handles.
    reset_project_runtime(app);
    install_project(app, std::move(loaded->project));
    app.project_path = std::string(folder_text);
    sync_tracks_to_engine(app);
    debug_log_all_track_params(app, "after_load");
    app.selected_track = app.project.tracks.empty() ? std::nullopt : std::optional<std::size_t>(0);
    add_recent_project(app, folder_text);
    if (cleared.instruments != 0 || cleared.effects != 0) {
        mark_dirty(app);
        app.status_text = "Loaded " + app.project_path + " | cleared " + std::to_string(cleared.instruments) +
                          " missing instrument(s), " + std::to_string(cleared.effects) + " missing effect(s)";
    } else {
        mark_clean(app);
        app.status_text = "Loaded " + app.project_path;
    }
    return {};
}

}  // namespace velmora
