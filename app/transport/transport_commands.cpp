// Seeking, the song flag, stopping and pausing: the transport operations that
// act on the handles shared with the output callback.

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "app/live/midi_input.h"
#include "app/live/sample_position.h"
#include "app/shell/daw_app.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/transport/notes_off_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

constexpr auto kCallbackWaitLimit = std::chrono::milliseconds(1000);
constexpr auto kCallbackPoll = std::chrono::milliseconds(2);

// A stop must not release what a callback still uses, but a callback that
// never returns must not hang the UI either.
void wait_for_callbacks(const std::atomic<std::size_t>& running) {
    const auto start = std::chrono::steady_clock::now();
    while (running.load(std::memory_order_relaxed) != 0) {
        if (std::chrono::steady_clock::now() - start > kCallbackWaitLimit) return;
        std::this_thread::sleep_for(kCallbackPoll);
    }
}

// The meters show what sounds: after a stop, nothing. No block meters any
// more (a graph client kept open plays silence without the engine), so
// they would otherwise hold the last block's levels.
void silence_meters(DawApp& app) {
    app.engine->output_peak.store(0.0f, std::memory_order_relaxed);
    app.engine->meter_slots.with([](std::vector<TrackMeterSlot>& slots) {
        for (TrackMeterSlot& slot : slots) silence_meter_slot(slot);
    });
    app.live.master_meter_level = 0.0f;
}

// The shared part of stop and pause; `reset` returns the position to 0.
void halt(DawApp& app, bool reset, bool notes_off) {
    // Its inputs are about to close: the recording ends first, with
    // everything it captured up to here.
    end_recording(app);
    EngineHandles& engine = *app.engine;
    engine.stop_flag.store(true, std::memory_order_relaxed);
    app.live.playing = false;
    engine.song_playing.store(false, std::memory_order_relaxed);
    // The callback may still be inside a block that plays a slot.
    engine.performance_slots->with([&](std::vector<SharedPerformanceSlot>& slots) {
        for (SharedPerformanceSlot& slot : slots) engine.retired.retire(std::move(slot));
    });
    app.live.midi_inputs.clear();
    // Kept open until the callbacks have left; a device may still call the
    // callback until then, and it sees the stop flag.
    std::unique_ptr<DeviceConnection> output = std::move(app.live.output_stream);
    std::unique_ptr<DeviceConnection> input = std::move(app.live.input_stream);
    wait_for_callbacks(engine.callbacks_running);
    if (notes_off) send_all_notes_off(app);
    engine.test_tone_on.store(false, std::memory_order_relaxed);
    silence_meters(app);
    if (reset) engine.playhead_samples.store(0, std::memory_order_relaxed);
    clear_live_midi_queues(app.track_runtimes);
    if (reset) {
        app.cursor_beat = 0.0f;
        app.live.playhead_stamp.reset();
    }
    input.reset();
    output.reset();
    finish_live_retirements(app);
}

}  // namespace

void seek_to_beat(DawApp& app, float beat) {
    app.cursor_beat = std::fmax(beat, 0.0f);  // a NaN beat gives 0
    app.engine->playhead_samples.store(
        beats_to_playhead_samples(app.cursor_beat, app.project.tempo_bpm, engine_sample_rate(app)),
        std::memory_order_relaxed);
    app.live.playhead_stamp.reset();
}

void set_song_playing(DawApp& app, bool on) { app.engine->song_playing.store(on, std::memory_order_relaxed); }

void stop_engine(DawApp& app, bool reset) { halt(app, reset, reset); }

void stop_playback(DawApp& app) { stop_engine(app, true); }

void pause_playback(DawApp& app) {
    if (!app.live.playing) return;
    halt(app, false, true);
}

std::uint32_t effective_buffer_size(const DawApp& app) {
    return std::max<std::uint32_t>(app.live.pending_buffer_size.value_or(app.settings.buffer_size), 1);
}

std::uint32_t stream_buffer_frames(const DawApp& app) {
    const std::uint64_t frames = effective_buffer_size(app);
    if (!app.settings.triple_buffer) return static_cast<std::uint32_t>(frames);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * 3, std::numeric_limits<std::uint32_t>::max()));
}

void publish_selected_track(DawApp& app) {
    app.engine->midi_target_track.store(app.selected_track.value_or(kNoTrack), std::memory_order_relaxed);
}

}  // namespace velmora
