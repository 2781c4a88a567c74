// The live steps of every frame: what the audio side asked for (a larger
// device buffer), what it needs to know (tempo, the track live MIDI plays,
// the loop range) and what it tells (the playhead the cursor follows, errors
// its threads queued).

#include <cmath>

#include "app/core/logging.h"
#include "app/live/audio_device_errors.h"
#include "app/live/stream_errors.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// An overrun asked for a larger device buffer: the next start opens it.
// A graph client's block length is the graph's (a JACK server's), which no
// start of ours changes, so its requests are let go without a word.
void take_buffer_request(DawApp& app) {
    EngineHandles& engine = *app.engine;
    if (!engine.buffer_increase_requested.exchange(false, std::memory_order_relaxed)) return;
    if (app.live_output && app.live_output->stream().graph_client()) return;
    const std::uint32_t requested = engine.requested_buffer_frames.load(std::memory_order_relaxed);
    if (requested == 0) return;
    app.pending_buffer_size = app.settings.triple_buffer ? std::max<std::uint32_t>(requested / 3, 1) : requested;
    if (app.playing) {
        app.buffer_change_pending = true;
        app.status_text = "Audio buffer increase pending (stop to apply)";
    } else {
        app.buffer_change_pending = false;
        app.status_text = "Audio buffer set to " + std::to_string(requested) + " samples";
    }
}

// The device ended the output stream on its own (a JACK server that went
// away): whatever plays stops as a stop would, a recording keeps its take,
// and the stream goes, so the next play opens a new one. Only a stop that
// ended something says so in the status.
void handle_lost_output(DawApp& app) {
    if (!app.live_output) return;
    const std::optional<std::string> reason = app.live_output->stream().lost();
    if (!reason) return;
    log_target(kLogDawApp)->error("audio device lost: {}", *reason);
    const bool interrupted = app.playing || app.recording;
    app.end_recording();
    app.pause_playback();
    // A request of the lost stream's last blocks means nothing for the next.
    app.engine->buffer_increase_requested.store(false, std::memory_order_relaxed);
    app.live_output.reset();
    if (interrupted) app.status_text = "Audio device lost: " + *reason;
}

}  // namespace

void DawApp::sync_transport_frame(double toolkit_time) {
    // A tempo that is not finite never reaches the audio thread; it keeps the
    // last good one. One of 0 or below plays, as everywhere, as 1.
    if (std::isfinite(project.tempo_bpm)) engine->publish_tempo(project.tempo_bpm);
    if (playing) {
        if (song_follows_transport()) {
            const double playhead = static_cast<double>(engine->playhead_samples.load(std::memory_order_relaxed));
            const double tempo = std::fmax(static_cast<double>(engine->tempo()), 1.0);
            cursor_beat = static_cast<float>(playhead / engine_sample_rate() * tempo / 60.0);
        }
        playhead_stamp = toolkit_time;
    } else {
        playhead_stamp.reset();
    }
    if (song_follows_transport() && loop_start_beat && loop_end_beat && *loop_end_beat > *loop_start_beat &&
        *loop_end_beat <= cursor_beat) {
        seek_to_beat(*loop_start_beat);
    }
    publish_loop_range();
}

void DawApp::update_live_playback(double toolkit_time) {
    handle_lost_output(*this);
    // A take the disk refused ends its recording at once, with what it holds.
    if (recording && audio_take && audio_take->failed()) end_recording();
    take_buffer_request(*this);
    if (resume_at && clock() >= *resume_at) {
        resume_at.reset();
        if (!playing) {
            if (Result<void> resumed = play_from_start(); !resumed) status_text = "Audio resume failed: " + resumed.error();
        }
    }
    publish_selected_track();
    sync_transport_frame(toolkit_time);
    log_stream_errors(engine->stream_errors);
    log_audio_device_errors();
}

}  // namespace velmora
