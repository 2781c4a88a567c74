// Keeps the project's tracks and the engine-side copies in step.

#include <algorithm>

#include "app/arranger/clip_ids.h"
#include "app/arranger/engine_tables.h"
#include "app/arranger/note_flattening.h"
#include "app/project/project_repairs.h"
#include "app/quillsynth/instrument_identity.h"
#include "app/shell/daw_app.h"

namespace velmora {

std::uint64_t DawApp::next_clip_id() const { return next_clip_id_of(tracks); }

// An index past the end is ignored. The flattened notes are derived from the track's clips and
// replaced whole, so this has to run again after a clip edit.
void DawApp::rebuild_track_notes(std::size_t track_index) {
    if (track_index >= tracks.size()) return;
    tracks[track_index].midi_notes = flatten_track_notes(tracks[track_index]);
}

void DawApp::rebuild_all_track_notes() {
    for (std::size_t i = 0; i < tracks.size(); ++i) rebuild_track_notes(i);
}

// Rebuilds first, because the runtime is then given the track with its fresh notes. The second
// range check also covers track_runtimes, which can be shorter than tracks until
// sync_tracks_to_engine has run.
void DawApp::sync_track_notes(std::size_t track_index) {
    rebuild_track_notes(track_index);
    if (track_index < tracks.size() && track_index < track_runtimes.size()) {
        set_runtime_notes(track_runtimes[track_index], tracks[track_index]);
    }
}

// Pruning against the current tracks comes before the routes are published at the end, so the
// engine gets no route that was just dropped.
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
    engine->routes.set(node_routes);
}

void DawApp::sync_tracks_to_engine() {
    rebuild_all_track_notes();
    for (Track& track : tracks) {
        if (track.instrument_path && is_quillsynth_path(*track.instrument_path) && !track.quillsynth) {
            track.quillsynth = default_quillsynth_state();
        }
    }
    // Only the counts are compared. After moving one of three tracks, 3 == 3 keeps the handles by
    // index, so whoever reorders tracks must reorder track_runtimes the same way first, or a track
    // would drive another's plug-ins.
    if (track_runtimes.size() == tracks.size()) {
        // Same tracks: the live plug-in instances stay where they are.
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const Track& track = tracks[i];
            TrackRuntime& runtime = track_runtimes[i];
            set_runtime_notes(runtime, track);
            set_runtime_automation(runtime, track);
            set_runtime_effect_bypass(runtime, track);
            // The call is made for other tracks too, with sampler false. The loop above has
            // already given a default state to a sampler track that had none.
            const bool sampler = track.instrument_path && is_quillsynth_path(*track.instrument_path);
            apply_quillsynth_state(runtime, track, sampler, engine->audio_cache);
        }
    } else {
        // Playback start fills the new handles' instrument and effect slots.
        track_runtimes.clear();
        for (const Track& track : tracks) track_runtimes.push_back(new_track_runtime(track));
    }
    engine->meter_slots.with([&](std::vector<TrackMeterSlot>& slots) { fit_meter_slots(slots, tracks); });
    engine->track_mix_settings.set(track_mix_settings_of(tracks));
    reconcile_track_links();
}

void DawApp::reset_project_runtime() {
    resume_at.reset();
    plugin_ui_open = false;
    close_track_editors();
    plugin_ui_hidden = false;
    focus_requested = true;
    // Raises the countdown to at least 12 and never shortens it: 5 becomes 12, 30 stays 30.
    repaint_countdown = std::max(repaint_countdown, 12);
    if (playing) stop_playback();
    // The old project's instances may still be referenced by an editor or a
    // finished callback's copy; they wait in the retired list until exit.
    take_out_plugin_instances(track_runtimes, retired_plugins);
    // Cleared only after playback has stopped and the instances have been moved to
    // retired_plugins, since clearing drops the handles that held them.
    track_runtimes.clear();
    engine->audio_cache.lock()->clear();
    engine->clip_schedule.lock()->clear();
}

MasterCompSettings DawApp::snapshot_master_settings() { return engine->master_settings.get(); }

}  // namespace velmora
