// The live steps of every frame: what the audio side asked for (a larger
// device buffer), what it needs to know (tempo, the track live MIDI plays,
// the loop range) and what it tells (the playhead the cursor follows, errors
// its threads queued).

#include <cmath>

#include "app/core/logging.h"
#include "app/live/audio_device_errors.h"
#include "app/live/stream_errors.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

// An overrun asked for a larger device buffer: the next start opens it.
// A graph client's block length is the graph's (a JACK server's), which no
// start of ours changes, so its requests are let go without a word.
void take_buffer_request(DawApp& app) {
    EngineHandles& engine = *app.engine;
    if (!engine.buffer_increase_requested.exchange(false, std::memory_order_relaxed)) return;
    if (app.live.live_output && app.live.live_output->stream().graph_client()) return;
    const std::uint32_t requested = engine.requested_buffer_frames.load(std::memory_order_relaxed);
    if (requested == 0) return;
    app.live.pending_buffer_size = app.settings.triple_buffer ? std::max<std::uint32_t>(requested / 3, 1) : requested;
    if (app.live.playing) {
        app.live.buffer_change_pending = true;
        app.status_text = "Audio buffer increase pending (stop to apply)";
    } else {
        app.live.buffer_change_pending = false;
        app.status_text = "Audio buffer set to " + std::to_string(requested) + " samples";
    }
}

// The device ended the output stream on its own (a JACK server that went
// away): whatever plays stops as a stop would, a recording keeps its take,
// and the stream goes, so the next play opens a new one. Only a stop that
// ended something says so in the status.
void handle_lost_output(DawApp& app) {
    if (!app.live.live_output) return;
    const std::optional<std::string> reason = app.live.live_output->stream().lost();
    if (!reason) return;
    log_target(kLogDawApp)->error("audio device lost: {}", *reason);
    const bool interrupted = app.live.playing || app.live.recording;
    end_recording(app);
    pause_playback(app);
    // A request of the lost stream's last blocks means nothing for the next.
    app.engine->buffer_increase_requested.store(false, std::memory_order_relaxed);
    app.live.live_output.reset();
    if (interrupted) app.status_text = "Audio device lost: " + *reason;
}

}  // namespace

void sync_transport_frame(DawApp& app, double toolkit_time) {
    // A tempo that is not finite never reaches the audio thread; it keeps the
    // last good one. One of 0 or below plays, as everywhere, as 1.
    if (std::isfinite(app.project.tempo_bpm)) app.engine->publish_tempo(app.project.tempo_bpm);
    if (app.live.playing) {
        if (song_follows_transport(app)) {
            const double playhead = static_cast<double>(app.engine->playhead_samples.load(std::memory_order_relaxed));
            const double tempo = std::fmax(static_cast<double>(app.engine->tempo()), 1.0);
            app.cursor_beat = static_cast<float>(playhead / engine_sample_rate(app) * tempo / 60.0);
        }
        app.live.playhead_stamp = toolkit_time;
    } else {
        app.live.playhead_stamp.reset();
    }
    if (song_follows_transport(app) && app.live.loop_start_beat && app.live.loop_end_beat &&
        *app.live.loop_end_beat > *app.live.loop_start_beat && *app.live.loop_end_beat <= app.cursor_beat) {
        seek_to_beat(app, *app.live.loop_start_beat);
    }
    publish_loop_range(app);
}

void update_live_playback(DawApp& app, double toolkit_time) {
    handle_lost_output(app);
    // A take the disk refused ends its recording at once, with what it holds.
    if (app.live.recording && app.live.audio_take && app.live.audio_take->failed()) end_recording(app);
    take_buffer_request(app);
    if (app.live.resume_at && app.clock() >= *app.live.resume_at) {
        app.live.resume_at.reset();
        if (!app.live.playing) {
            if (Result<void> resumed = play_from_start(app); !resumed)
                app.status_text = "Audio resume failed: " + resumed.error();
        }
    }
    publish_selected_track(app);
    sync_transport_frame(app, toolkit_time);
    log_stream_errors(app.engine->stream_errors);
    log_audio_device_errors();
}

}  // namespace velmora
