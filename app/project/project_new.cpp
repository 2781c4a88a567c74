// New Project: an empty project in place of the open one. The tempo, key,
// launch quantisation and settings stay as they were.

#include "app/mix/track_labels.h"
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
    reset_project_runtime();

    project_name = "Untitled Project";
    project_path.clear();
    project_artist.clear();
    project_title.clear();
    project_album.clear();
    project_genre.clear();
    project_year.clear();
    project_comment.clear();

    tracks.clear();
    tracks.push_back(first_empty_track());

    clear_project_selection();
    selected_track = 0;
    cursor_beat = 0.0f;

    engine->master_settings.set(default_master_comp_settings());
    engine->master_comp_state.set(1.0f);

    performance_clip_settings.clear();
    performance_focus_clip.reset();

    node_routes = default_node_routes(tracks);
    reconcile_track_links();
    sync_tracks_to_engine();

    // Undo would otherwise bring the replaced project's tracks back.
    clear_undo_history();
    mark_clean();
    status_text = "New project";
}

}  // namespace velmora
