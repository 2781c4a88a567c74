// New Project: an empty project in place of the open one. The tempo, key,
// launch quantisation and settings stay as they were.

#include "app/model/track_labels.h"
#include "app/model/master_comp.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {

namespace {

Track first_empty_track() {
    Track track;
    track.name = "Track 1";
    track.level = 0.8f;
    track.muted = false;
    track.solo = false;
    track.instrument_params = params_named(default_cc_lane_names());
    return track;
}

}  // namespace

void new_project(DawApp& app) {
    // A new project keeps the key, tempo and launch quantisation in use.
    ProjectState fresh;
    fresh.name = "Untitled Project";
    fresh.project_key = app.project.project_key;
    fresh.project_key_minor = app.project.project_key_minor;
    fresh.tempo_bpm = app.project.tempo_bpm;
    fresh.performance_launch_quantize_beats = app.project.performance_launch_quantize_beats;
    fresh.tracks.push_back(first_empty_track());
    fresh.node_routes = default_node_routes(fresh.tracks);
    fresh.master_settings = default_master_comp_settings();

    reset_project_runtime(app);
    install_project(app, std::move(fresh));
    app.project_path.clear();
    app.selected_track = 0;
    app.cursor_beat = 0.0f;
    sync_tracks_to_engine(app);
    mark_clean(app);
    app.status_text = "New project";
}

}  // namespace velmora
