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
    track.params = default_cc_lane_names();
    return track;
}

}  // namespace

void DawApp::new_project() {
    ProjectState project;
    project.name = "Untitled Project";
    project.project_key = project_key;
    project.project_key_minor = project_key_minor;
    project.tempo_bpm = tempo_bpm;
    project.performance_launch_quantize_beats = launch_quantize_beats;
    project.tracks.push_back(first_empty_track());
    project.node_routes = default_node_routes(project.tracks);
    project.master_settings = default_master_comp_settings();

    reset_project_runtime();
    install_project(std::move(project));
    project_path.clear();
    selected_track = 0;
    cursor_beat = 0.0f;
    sync_tracks_to_engine();
    mark_clean();
    status_text = "New project";
}

}  // namespace velmora
