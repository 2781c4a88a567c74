// Pushes the project's tracks, mixer settings, meter layout, routes and loop
// range to the engine, which never reads the project directly, and the
// track handles as the list live playback and MIDI input play. Each shared
// list is locked on its own and only while it is replaced or resized.

#include <algorithm>

#include "app/mix/live_track_exchange.h"
#include "app/mix/track_room.h"
#include "app/model/clip_location.h"
#include "app/live/engine_tables.h"
#include "app/live/loop_range.h"
#include "app/live/performance_slot_sync.h"
#include "app/project/project_repairs.h"
#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

bool plays_quillsynth(const Track& track) {
    return track.instrument_path && is_quillsynth_path(*track.instrument_path);
}

// A block of the stream at the project's tempo, which the tracks' working
// lists are sized for.
PlaybackBlock stream_block(const DawApp& app) {
    const double samples_per_beat = static_cast<double>(app.engine_sample_rate()) * 60.0 /
                                    std::max(static_cast<double>(app.project.tempo_bpm), 1.0);
    return {std::max(app.stream_buffer_frames(), app.live_max_block), app.stream_channels, samples_per_beat};
}

}  // namespace

void DawApp::sync_tracks_to_engine() {
    rebuild_all_track_notes();
    for (Track& track : project.tracks) {
        if (plays_quillsynth(track) && !track.quillsynth) track.quillsynth = default_quillsynth_state();
    }
    if (track_runtimes.size() == project.tracks.size()) {
        // Same tracks: the live plug-in instances stay where they are.
        for (std::size_t i = 0; i < project.tracks.size(); ++i) {
            const Track& track = project.tracks[i];
            TrackRuntime& runtime = track_runtimes[i];
            set_runtime_notes(runtime, track);
            set_runtime_automation(runtime, track);
            set_runtime_effect_bypass(runtime, track);
            apply_quillsynth_state(runtime, track, plays_quillsynth(track), engine->audio_cache);
        }
    } else {
        // The audio callback may still be processing the old instances, so
        // they are retired rather than released with their handles.
        for (SharedPluginInstance& instance : take_out_plugin_instances(track_runtimes)) {
            retire_live_instance(std::move(instance));
        }
        track_runtimes.clear();
        // Playback start fills the new handles' instrument and effect slots.
        for (const Track& track : project.tracks) track_runtimes.push_back(new_track_runtime(track));
    }
    const PlaybackBlock block = stream_block(*this);
    for (TrackRuntime& runtime : track_runtimes) {
        prepare_track_playback(runtime, block);
        runtime.state->retired.release_unused();
    }
    engine->audio_cache.lock()->release_unused_audio();
    sync_engine_meter_slots();
    publish_track_mix_settings();
    // Last, so the list starts from the settings and routes just published.
    publish_track_list();
}

void DawApp::publish_track_list() {
    // The mix memory is made for the longest block a stream really gave
    // (a start makes it for its own stream's blocks), never for a
    // requested size no stream may give.
    publish_live_tracks(*engine, track_runtimes, live_max_block);
    engine->retired.release_unused();
}

void DawApp::sync_engine_meter_slots() {
    engine->meter_slots.with([&](std::vector<TrackMeterSlot>& slots) { fit_meter_slots(slots, project.tracks); });
}

void DawApp::publish_track_mix_settings() {
    engine->track_mix_settings.set(track_mix_settings_of(project.tracks));
    reconcile_track_links();
}

void DawApp::reconcile_track_links() {
    project.node_routes = prune_node_routes(project.node_routes, project.tracks);
    project.performance_clip_settings = prune_performance_clip_settings(project.performance_clip_settings, project.tracks);
    engine->performance_slots->with([&](std::vector<SharedPerformanceSlot>& slots) {
        sync_performance_slots(slots, project.tracks, engine->retired);
    });
    if (performance_focus_clip && !velmora::find_clip_location(project.tracks, *performance_focus_clip)) {
        performance_focus_clip.reset();
    }
    engine->routes.set(project.node_routes);
}

void DawApp::publish_loop_range() {
    const LoopRangeSamples range = loop_range_samples(loop_start_beat, loop_end_beat, project.tempo_bpm, engine_sample_rate());
    engine->loop_start_samples.store(range.start, std::memory_order_relaxed);
    engine->loop_end_samples.store(range.end, std::memory_order_relaxed);
}

bool DawApp::song_follows_transport() const { return engine->song_playing.load(std::memory_order_relaxed); }

void DawApp::sync_engine(EngineSyncScope sync) {
    switch (sync.kind) {
        case EngineSyncScope::Kind::Nothing: return;
        case EngineSyncScope::Kind::TrackNotes: sync_track_notes(sync.track); return;
        case EngineSyncScope::Kind::TrackAutomation:
            if (sync.track < project.tracks.size() && sync.track < track_runtimes.size()) {
                set_runtime_automation(track_runtimes[sync.track], project.tracks[sync.track]);
            }
            return;
    }
}

MasterCompSettings DawApp::snapshot_master_settings() { return engine->master_settings.get(); }

}  // namespace velmora
