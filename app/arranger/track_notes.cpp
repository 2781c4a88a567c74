// Keeps the project's tracks and the engine-side copies in step.

#include <algorithm>

#include "app/arranger/clip_ids.h"
#include "app/arranger/note_flattening.h"
#include "app/project/project_repairs.h"
#include "app/quillsynth/instrument_identity.h"
#include "app/shell/daw_app.h"

namespace velmora {

std::uint64_t DawApp::next_clip_id() const { return next_clip_id_of(tracks); }

void DawApp::rebuild_track_notes(std::size_t track_index) {
    if (track_index >= tracks.size()) return;
    tracks[track_index].midi_notes = flatten_track_notes(tracks[track_index]);
}

void DawApp::rebuild_all_track_notes() {
    for (std::size_t i = 0; i < tracks.size(); ++i) rebuild_track_notes(i);
}

void DawApp::reconcile_track_links() {
    node_routes = prune_node_routes(node_routes, tracks);
    performance_clip_settings = prune_performance_clip_settings(performance_clip_settings, tracks);
    if (performance_focus_clip) {
        const bool exists = std::any_of(tracks.begin(), tracks.end(), [&](const Track& track) {
            return std::any_of(track.clips.begin(), track.clips.end(),
                               [&](const Clip& clip) { return clip.id == *performance_focus_clip; });
        });
        if (!exists) performance_focus_clip.reset();
    }
    engine.engine_routes->set(node_routes);
}

void DawApp::sync_tracks_to_engine() {
    rebuild_all_track_notes();
    for (Track& track : tracks) {
        if (track.instrument_path && is_quillsynth_path(*track.instrument_path) && !track.quillsynth) {
            track.quillsynth = default_quillsynth_state();
        }
    }
    reconcile_track_links();
}

void DawApp::reset_project_runtime() {
    // Playback, recording and plug-in instances join the application with the
    // live audio; until then a project has no run-time state to tear down.
}

void DawApp::capture_plugin_states() {
    // Without live plug-in instances the tracks already hold the latest states.
}

MasterCompSettings DawApp::snapshot_master_settings() { return engine.master_comp->get(); }

}  // namespace velmora
