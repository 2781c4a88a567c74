// New Project: an empty project in place of the open one. The tempo, key,
// launch quantisation and settings stay as they were.

#include "app/model/track_labels.h"
#include "app/model/master_comp.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"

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

void DawApp::new_project() {
    // A new project keeps the key, tempo and launch quantisation in use.
    ProjectState fresh;
    fresh.name = "Untitled Project";
    fresh.project_key = project.project_key;
    fresh.project_key_minor = project.project_key_minor;
    fresh.tempo_bpm = project.tempo_bpm;
    fresh.performance_launch_quantize_beats = project.performance_launch_quantize_beats;
    fresh.tracks.push_back(first_empty_track());
    fresh.node_routes = default_node_routes(fresh.tracks);
    fresh.master_settings = default_master_comp_settings();

    reset_project_runtime();
    install_project(std::move(fresh));
    project_path.clear();
    selected_track = 0;
    cursor_beat = 0.0f;
    sync_tracks_to_engine();
    mark_clean();
    status_text = "New project";
}

}  // namespace velmora
