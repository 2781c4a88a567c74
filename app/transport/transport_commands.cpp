// Seeking, the song flag, stopping and pausing: the transport operations that
// act on the handles shared with the output callback.

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "app/live/midi_input.h"
#include "app/live/sample_position.h"
#include "app/shell/daw_app.h"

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
    app.master_meter_level = 0.0f;
}

// The shared part of stop and pause; `reset` returns the position to 0.
void halt(DawApp& app, bool reset, bool notes_off) {
    // Its inputs are about to close: the recording ends first, with
    // everything it captured up to here.
    app.end_recording();
    EngineHandles& engine = *app.engine;
    engine.stop_flag.store(true, std::memory_order_relaxed);
    app.playing = false;
    engine.song_playing.store(false, std::memory_order_relaxed);
    // The callback may still be inside a block that plays a slot.
    engine.performance_slots->with([&](std::vector<SharedPerformanceSlot>& slots) {
        for (SharedPerformanceSlot& slot : slots) engine.retired.retire(std::move(slot));
    });
    app.midi_inputs.clear();
    // Kept open until the callbacks have left; a device may still call the
    // callback until then, and it sees the stop flag.
    std::unique_ptr<DeviceConnection> output = std::move(app.output_stream);
    std::unique_ptr<DeviceConnection> input = std::move(app.input_stream);
    wait_for_callbacks(engine.callbacks_running);
    if (notes_off) app.send_all_notes_off();
    engine.test_tone_on.store(false, std::memory_order_relaxed);
    silence_meters(app);
    if (reset) engine.playhead_samples.store(0, std::memory_order_relaxed);
    clear_live_midi_queues(app.track_runtimes);
    if (reset) {
        app.cursor_beat = 0.0f;
        app.playhead_stamp.reset();
    }
    input.reset();
    output.reset();
    app.finish_live_retirements();
}

}  // namespace

void DawApp::seek_to_beat(float beat) {
    cursor_beat = std::fmax(beat, 0.0f);  // a NaN beat gives 0
    engine->playhead_samples.store(beats_to_playhead_samples(cursor_beat, project.tempo_bpm, engine_sample_rate()),
                                   std::memory_order_relaxed);
    playhead_stamp.reset();
}

void DawApp::set_song_playing(bool on) { engine->song_playing.store(on, std::memory_order_relaxed); }

void DawApp::stop_engine(bool reset) { halt(*this, reset, reset); }

void DawApp::stop_playback() { stop_engine(true); }

void DawApp::pause_playback() {
    if (!playing) return;
    halt(*this, false, true);
}

std::uint32_t DawApp::effective_buffer_size() const {
    return std::max<std::uint32_t>(pending_buffer_size.value_or(settings.buffer_size), 1);
}

std::uint32_t DawApp::stream_buffer_frames() const {
    const std::uint64_t frames = effective_buffer_size();
    if (!settings.triple_buffer) return static_cast<std::uint32_t>(frames);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames * 3, std::numeric_limits<std::uint32_t>::max()));
}

void DawApp::publish_selected_track() {
    engine->midi_target_track.store(selected_track.value_or(kNoTrack), std::memory_order_relaxed);
}

}  // namespace velmora
