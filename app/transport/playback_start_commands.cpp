// Taking the application from stopped to playing: the output stream opens on
// the chosen device first, so that everything the engine prepares (plug-in
// instances, the clip schedule, positions, MIDI input) uses the rate and block
// length the device really gave, then every track's instances are filled, the
// callback's env is made and the stream starts.

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "app/live/device_choice.h"
#include "app/live/live_instances.h"
#include "app/live/live_output.h"
#include "app/live/midi_input.h"
#include "app/live/plugin_warm_up.h"
#include "app/live/synth_soundfont.h"
#include "app/model/plugin_path_kinds.h"
#include "app/plugins/plugin_states.h"
#include "app/plugins/pulsesynth_name.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/export/render_commands.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/live_plugins/plugin_state_commands.h"
#include "app/live_plugins/track_plugin_params_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/midi_input_commands.h"
#include "app/transport/notes_off_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

// The request serves twice: it is compared with a kept output to see whether that one still fits,
// and it opens a new stream when it does not. A settings rate of 0 counts as 1 before the rate is
// chosen.
AudioStreamRequest output_request(const DawApp& app, const AudioDeviceInfo& device) {
    return {.device_name = device.name,
            .channels = device.output_channels,
            .sample_rate = choose_stream_rate(std::max<std::uint32_t>(app.settings.sample_rate, 1), device),
            .frames = stream_buffer_frames(app),
            .format = device.format,
            .client_name = kOutputClientName};
}

// Every effect's current values into its stored list, before its instance goes.
void capture_effect_values(DawApp& app) {
    // Tracks and runtimes are matched by index, as are effect slots and instances, and the shorter
    // list of each pair ends the loop. A slot without an instance keeps the values it has stored.
    for (std::size_t t = 0; t < app.project.tracks.size() && t < app.track_runtimes.size(); ++t) {
        std::vector<EffectSlot>& slots = app.project.tracks[t].effects;
        const std::vector<std::optional<SharedPluginInstance>>& effects = app.track_runtimes[t].effects;
        for (std::size_t j = 0; j < slots.size() && j < effects.size(); ++j) {
            if (effects[j]) read_values_from_instance(slots[j].params, *effects[j]);
        }
    }
}

}  // namespace

// A live_sample_rate of 0 means that no stream format has been adopted yet. The result is at least
// 1 in that case, which matters because adopt_stream_format divides by it.
std::uint32_t engine_sample_rate(const DawApp& app) {
    return app.live.live_sample_rate != 0 ? app.live.live_sample_rate
                                          : std::max<std::uint32_t>(app.settings.sample_rate, 1);
}

// Instances are made for the longer of the longest block seen so far and the block the settings
// ask for: with 512 seen and 1024 set, max_block is 1024.
LiveLoadSettings live_load_settings(const DawApp& app, std::size_t channels) {
    return {.sample_rate = static_cast<double>(engine_sample_rate(app)),
            .max_block = std::max(app.live.live_max_block, stream_buffer_frames(app)),
            .channels = channels};
}

void adopt_stream_format(DawApp& app, std::uint32_t sample_rate, std::uint32_t max_block) {
    // Read before live_sample_rate is overwritten at the end of this function; the comparison and
    // the playhead scaling both need the rate in force until now.
    const std::uint32_t old_rate = engine_sample_rate(app);
    const bool rate_changed = sample_rate != old_rate;
    // This is the same limit that live_load_settings gives to new instances. With live_max_block
    // 512 and a setting of 256, a 480-frame block changes nothing, while one of 1024 frames has
    // the instances made again.
    const bool block_grew = max_block > std::max(app.live.live_max_block, stream_buffer_frames(app));
    if (rate_changed || block_grew) {
        // Instances set up for another rate or a shorter block are made again
        // below, with the sound they have now: one silent block hands them
        // the edits still queued for their processors, then their states and
        // values are stored.
        warm_up_plugins(app.track_runtimes, app.live.stream_channels,
                        std::max(app.live.live_max_block, stream_buffer_frames(app)), 1);
        capture_plugin_states(app);
        capture_effect_values(app);
        // The instances leave the runtimes only after their states and values are stored, since
        // the replacements get their sound from the project. fill_track_instances makes an
        // instrument only where the runtime holds none, so this step is what lets it load new
        // ones.
        for (SharedPluginInstance& instance : take_out_plugin_instances(app.track_runtimes)) {
            retire_live_instance(app, std::move(instance));
        }
        for (TrackRuntime& runtime : app.track_runtimes) runtime.short_effect_chain.reset();
    }
    if (rate_changed) {
        // The same beat at the new rate.
        const double playhead = static_cast<double>(app.engine->playhead_samples.load(std::memory_order_relaxed));
        // The position scales with the rate: sample 88200 at 44100 Hz becomes 96000 at 48000 Hz,
        // two seconds in either case. The product is computed in double, and the cast drops any
        // fraction of a sample.
        app.engine->playhead_samples.store(static_cast<std::uint64_t>(playhead * sample_rate / old_rate),
                                           std::memory_order_relaxed);
    }
    // From here engine_sample_rate returns the stream's rate, so instances and the clip schedule
    // made afterwards follow it. The block length only grows here, so a later stream with shorter
    // blocks does not by itself cause new instances.
    app.live.live_sample_rate = sample_rate;
    app.live.live_max_block = std::max(app.live.live_max_block, max_block);
}

// An instrument already in place is left alone, so a second call returns false. Effects do not
// count towards the result, even when some were missing or failed to load.
bool fill_track_instances(DawApp& app, std::size_t track_index, std::size_t channels) {
    if (track_index >= app.project.tracks.size() || track_index >= app.track_runtimes.size()) return false;
    Track& track = app.project.tracks[track_index];
    TrackRuntime& runtime = app.track_runtimes[track_index];
    bool made_instrument = false;
    if (track.instrument_path && !runtime.instrument) {
        if (std::optional<SharedPluginInstance> instrument =
                load_live_instrument(track, live_load_settings(app, channels))) {
            // The values are adopted while the local optional still holds the instance, before it
            // moves into the runtime.
            adopt_instrument_values(track, *instrument);
            runtime.instrument = std::move(*instrument);
            // A native path that gives no instance is passed over without a message; only the
            // other formats report a failed load.
            made_instrument = true;
        } else if (plugin_format_of_path(*track.instrument_path) != PluginFormat::Native) {
            app.status_text = "Plugin host error: unable to load";
        }
    }
    // This runs last, so a failed effect replaces the instrument's error text in the status.
    if (fit_live_effect_chain(app, track_index, channels) > 0) app.status_text = "FX host error: unable to load";
    return made_instrument;
}

Result<void> play_from_start(DawApp& app) { return start_playback(app, true); }

// The order matters: the stream is opened first, its real format adopted, the engine's data and
// the instances prepared from that format, and the callback started last. The app counts as
// playing only after output.start has succeeded.
Result<void> start_playback(DawApp& app, bool from_start) {
    if (render_in_progress(app)) return fail("Cannot start playback while rendering");
    if (app.live.playing) return {};
    app.engine->load_stats = std::make_shared<AudioLoadStats>();
    app.engine->stop_flag.store(false, std::memory_order_relaxed);

    Result<AudioDeviceInfo> device = choose_output_device(*app.live.audio_devices, app.settings.output_device);
    if (!device) return fail(device.error());
    if (Result<void> usable = check_output_channels(device->output_channels); !usable) return usable;
    if (device->format == DeviceSampleFormat::Unsupported) return fail(kUnsupportedSampleFormat);
    const AudioStreamRequest request = output_request(app, *device);
    app.engine->requested_buffer_frames.store(request.frames, std::memory_order_relaxed);
    app.engine->underrun_flag.store(false, std::memory_order_relaxed);

    // A graph client kept from an earlier play serves while it is the same
    // device's and usable; else it goes, and a new stream opens.
    if (app.live.live_output && (!app.live.live_output->reusable() || app.live.live_output->stream().lost() ||
                                 !serves_request(*app.live.live_output, request))) {
        app.live.live_output.reset();
    }
    // A newly opened output stays in this local until it has started, so a return with an error
    // before that closes it and leaves app.live.live_output empty. A kept output is used in place
    // through the reference below.
    std::unique_ptr<LiveOutput> opened;
    if (!app.live.live_output) {
        Result<std::unique_ptr<LiveOutput>> made = LiveOutput::open(*app.live.audio_devices, request);
        if (!made) return fail(made.error());
        opened = std::move(*made);
    }
    LiveOutput& output = opened ? *opened : *app.live.live_output;
    const AudioStream& stream = output.stream();
    const std::size_t channels = stream.channels();
    // Checked again because the channel count now comes from the opened stream, while the first
    // check used the device's description.
    if (Result<void> usable = check_output_channels(channels); !usable) return usable;
    const std::size_t frames = std::max<std::uint32_t>(stream.frames(), 1);
    app.live.stream_channels = channels;
    // This must come before the schedule, the instances and the env are made, since they all read
    // the rate through engine_sample_rate. stream_channels is set just before it because the
    // warm-up inside uses that count.
    adopt_stream_format(app, stream.sample_rate(), static_cast<std::uint32_t>(frames));

    // Set after the format is adopted, which may have moved the playhead. Without from_start the
    // playhead keeps its beat, and neither the restart nor the fade-in is armed here.
    if (from_start) {
        app.engine->playhead_samples.store(0, std::memory_order_relaxed);
        app.engine->restart_flag.store(true, std::memory_order_relaxed);
        app.engine->fade_in_flag.store(true, std::memory_order_relaxed);
    }
    ensure_synth_soundfont();
    app.engine->publish_tempo(app.project.tempo_bpm);
    sync_tracks_to_engine(app);
    // The schedule is built in a local first, so that only a move happens while the engine's
    // shared list is held.
    std::vector<ScheduledAudioClip> schedule = build_audio_clip_schedule(app, engine_sample_rate(app));
    app.engine->clip_schedule.with([&](std::vector<ScheduledAudioClip>& clips) { clips = std::move(schedule); });
    preload_clip_audio(app, app.engine->audio_cache);
    publish_loop_range(app);

    std::set<std::size_t> program_tracks;
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
        const Track& track = app.project.tracks[i];
        // Stored parameters are applied below only to tracks that pass this test and whose
        // instrument was made in this start. An instrument that was already live returns false
        // from fill_track_instances and keeps its current values.
        const bool program_candidate =
            track.instrument_path && is_pulsesynth_name(*track.instrument_path) && track.midi_program;
        if (fill_track_instances(app, i, channels) && program_candidate) program_tracks.insert(i);
    }
    for (const std::size_t i : program_tracks) apply_track_plugin_params(app, i);
    // Note-offs and warm-up blocks go through the instances here, after every track is filled and
    // before output.start lets the callback run.
    send_all_notes_off(app);
    warm_up_plugins(app.track_runtimes, channels, frames, kWarmUpPasses);
    reconcile_track_links(app);
    // Notes played while no stream ran (a reconnect, a keyboard left on)
    // must not all sound at once in the first block.
    clear_live_midi_queues(app.track_runtimes);

    // The stream starts with the tracks' instances just made.
    publish_track_list(app);
    OutputCallbackEnv env = new_output_callback_env(app.engine, channels, static_cast<float>(engine_sample_rate(app)));
    // These are copies taken for this start. The env then moves into the output, so a later edit
    // of app.settings does not change it.
    env.safe_underruns = app.settings.safe_underruns;
    env.smart_disable_plugins = app.settings.smart_disable_plugins;
    env.smart_suspend_tracks = app.settings.smart_suspend_tracks;
    env.adaptive_buffer = app.settings.adaptive_buffer;
    prepare_output_env(env, frames, request.format);
    if (Result<void> started = output.start(std::move(env)); !started) return started;
    if (opened) app.live.live_output = std::move(opened);
    app.live.output_stream = play_on(app.live.live_output);

    // A MIDI input that fails to connect only sets the status; playback goes on without it and the
    // start still succeeds.
    if (Result<void> midi = connect_midi_inputs(app); !midi) app.status_text = midi.error();
    app.live.playing = true;
    // The request above already asked for the current buffer length, so a pending change ends with
    // this start.
    if (app.live.buffer_change_pending) {
        app.live.buffer_change_pending = false;
        app.status_text = "Audio buffer applied";
    }
    return {};
}

}  // namespace velmora
