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
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

bool plays_quillsynth(const Track& track) {
    return track.instrument_path && is_quillsynth_path(*track.instrument_path);
}

// A block of the stream at the project's tempo, which the tracks' working
// lists are sized for.
PlaybackBlock stream_block(const DawApp& app) {
    const double samples_per_beat =
        static_cast<double>(engine_sample_rate(app)) * 60.0 / std::max(static_cast<double>(app.project.tempo_bpm), 1.0);
    return {std::max(stream_buffer_frames(app), app.live.live_max_block), app.live.stream_channels, samples_per_beat};
}

}  // namespace

void sync_tracks_to_engine(DawApp& app) {
    rebuild_all_track_notes(app);
    for (Track& track : app.project.tracks) {
        if (plays_quillsynth(track) && !track.quillsynth) track.quillsynth = default_quillsynth_state();
    }
    if (app.track_runtimes.size() == app.project.tracks.size()) {
        // Same tracks: the live plug-in instances stay where they are.
        for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
            const Track& track = app.project.tracks[i];
            TrackRuntime& runtime = app.track_runtimes[i];
            set_runtime_notes(runtime, track);
            set_runtime_automation(runtime, track);
            set_runtime_effect_bypass(runtime, track);
            apply_quillsynth_state(runtime, track, plays_quillsynth(track), app.engine->audio_cache);
        }
    } else {
        // The audio callback may still be processing the old instances, so
        // they are retired rather than released with their handles.
        for (SharedPluginInstance& instance : take_out_plugin_instances(app.track_runtimes)) {
            retire_live_instance(app, std::move(instance));
        }
        app.track_runtimes.clear();
        // Playback start fills the new handles' instrument and effect slots.
        for (const Track& track : app.project.tracks) app.track_runtimes.push_back(new_track_runtime(track));
    }
    const PlaybackBlock block = stream_block(app);
    for (TrackRuntime& runtime : app.track_runtimes) {
        prepare_track_playback(runtime, block);
        runtime.state->retired.release_unused();
    }
    app.engine->audio_cache.lock()->release_unused_audio();
    sync_engine_meter_slots(app);
    publish_track_mix_settings(app);
    // Last, so the list starts from the settings and routes just published.
    publish_track_list(app);
}

void publish_track_list(DawApp& app) {
    // The mix memory is made for the longest block a stream really gave
    // (a start makes it for its own stream's blocks), never for a
    // requested size no stream may give.
    publish_live_tracks(*app.engine, app.track_runtimes, app.live.live_max_block);
    app.engine->retired.release_unused();
}

void sync_engine_meter_slots(DawApp& app) {
    app.engine->meter_slots.with(
        [&](std::vector<TrackMeterSlot>& slots) { fit_meter_slots(slots, app.project.tracks); });
}

void publish_track_mix_settings(DawApp& app) {
    app.engine->track_mix_settings.set(track_mix_settings_of(app.project.tracks));
    reconcile_track_links(app);
}

void reconcile_track_links(DawApp& app) {
    app.project.node_routes = prune_node_routes(app.project.node_routes, app.project.tracks);
    app.project.performance_clip_settings =
        prune_performance_clip_settings(app.project.performance_clip_settings, app.project.tracks);
    app.engine->performance_slots->with([&](std::vector<SharedPerformanceSlot>& slots) {
        sync_performance_slots(slots, app.project.tracks, app.engine->retired);
    });
    if (app.performance_view.performance_focus_clip &&
        !velmora::find_clip_location(app.project.tracks, *app.performance_view.performance_focus_clip)) {
        app.performance_view.performance_focus_clip.reset();
    }
    app.engine->routes.set(app.project.node_routes);
}

void publish_loop_range(DawApp& app) {
    const LoopRangeSamples range = loop_range_samples(app.live.loop_start_beat, app.live.loop_end_beat,
                                                      app.project.tempo_bpm, engine_sample_rate(app));
    app.engine->loop_start_samples.store(range.start, std::memory_order_relaxed);
    app.engine->loop_end_samples.store(range.end, std::memory_order_relaxed);
}

bool song_follows_transport(const DawApp& app) { return app.engine->song_playing.load(std::memory_order_relaxed); }

void publish_engine_change(DawApp& app, const EngineChange& change) {
    if (change.tracks) {
        // Everything on the tracks, in the order a new list needs.
        sync_tracks_to_engine(app);
    } else {
        for (const std::size_t track : change.note_tracks) sync_track_notes(app, track);
        for (const std::size_t track : change.automation_tracks) {
            if (track < app.project.tracks.size() && track < app.track_runtimes.size()) {
                set_runtime_automation(app.track_runtimes[track], app.project.tracks[track]);
            }
        }
        if (change.mix_settings) publish_track_mix_settings(app);
        if (change.instances) publish_track_list(app);
    }
    for (const std::size_t track : change.sampler_tracks) {
        if (track < app.project.tracks.size() && track < app.track_runtimes.size()) {
            TrackRuntime& runtime = app.track_runtimes[track];
            apply_quillsynth_state(runtime, app.project.tracks[track], plays_quillsynth(app.project.tracks[track]),
                                   app.engine->audio_cache);
            silence_sampler_voices(runtime);
        }
    }
    if (change.new_audio_files) {
        play_new_audio_clips(app);
    } else if (change.audio_clips) {
        refresh_engine_audio_clips(app);
    }
}

MasterCompSettings snapshot_master_settings(DawApp& app) { return app.engine->master_settings.get(); }

}  // namespace velmora
