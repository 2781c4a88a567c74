// The transport bar's commands and arithmetic.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <variant>

#include "app/shell/daw_app.h"
#include "app/transport/transport_bar.h"
#include "app/shell/edit_project.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_bar_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

// Clips at beats 2 to 6 and 4 to 12 give 2 to 12; a lone clip at beat 8 that is 0.1 long gives 8
// to 8.25.
std::optional<std::pair<float, float>> song_clip_range(std::span<const Track> tracks) {
    std::optional<float> earliest;
    std::optional<float> latest;
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) {
            earliest = std::min(earliest.value_or(clip.start_beats), clip.start_beats);
            const float end = clip.start_beats + clip.length_beats;
            latest = std::max(latest.value_or(end), end);
        }
    }
    // Both ends are set together in the loop, so testing one covers the other.
    if (!earliest) return std::nullopt;
    return std::pair{std::max(*earliest, 0.0f), std::max(*latest, *earliest + 0.25f)};
}

// From a level of 1.0, a peak of 0.5 gives 0.92, while a peak of 0.95 is taken as it is.
float smoothed_meter_level(float previous, float peak) {
    // A peak that is not a number leaves the meter falling.
    const float fallen = previous * kMeterFallPerFrame;
    return peak > fallen ? peak : fallen;
}

// A level that is not a number fails the comparison and gives an empty bar; 1.4 gives a full one.
float meter_fill(float level) { return level > 0.0f ? std::min(level, 1.0f) : 0.0f; }

// The limits themselves belong to the lower colour: exactly 0.7 is green and exactly 0.9 is amber.
Rgba8 meter_color(float level) {
    if (level > 0.9f) return opaque(255, 90, 64);
    if (level > 0.7f) return opaque(250, 200, 80);
    return opaque(90, 210, 120);
}

void transport_play_or_pause(DawApp& app) {
    if (app.live.playing) {
        pause_playback(app);
        app.status_text = "Paused";
        return;
    }
    // start_playback with from_start false plays from the playhead, so the cursor's beat has to be
    // put there first.
    seek_to_beat(app, app.cursor_beat);
    set_song_playing(app, true);
    if (Result<void> started = start_playback(app, false); !started)
        app.status_text = "Play failed: " + started.error();
}

void transport_stop(DawApp& app) {
    // Ending a recording stops playback only if the recording had started it. Otherwise the song
    // plays on, and a second stop is needed to halt it.
    if (app.live.recording) {
        end_recording(app);
        return;
    }
    stop_playback(app);
    app.status_text = "Stop";
}

void toggle_song_loop(DawApp& app) {
    // Only a loop with both ends set counts as on; with one end missing, the song range replaces
    // it.
    if (app.live.loop_start_beat && app.live.loop_end_beat) {
        app.live.loop_start_beat.reset();
        app.live.loop_end_beat.reset();
        app.status_text = "Loop: off";
        return;
    }
    const std::optional<std::pair<float, float>> range = song_clip_range(app.project.tracks);
    if (!range) {
        app.status_text = "Loop: no clips";
        return;
    }
    app.live.loop_start_beat = range->first;
    app.live.loop_end_beat = range->second;
    app.status_text = "Loop: song range";
}

void set_tempo_from_field(DawApp& app, float bpm) {
    // Typed "inf" or "nan" would reach the engine and every beat conversion.
    if (!std::isfinite(bpm)) return;
    edit_project(app, EngineChange::none(), [bpm](ProjectState& state) {
        // An unchanged tempo reports no change to edit_project.
        if (state.tempo_bpm == bpm) return false;
        state.tempo_bpm = bpm;
        return true;
    });
}

void carry_out_transport_bar_requests(DawApp& app, const TransportBarRequests& requests) {
    for (const TransportBarRequest& request : requests) {
        std::visit(
            [&app](const auto& asked) {
                using Asked = std::decay_t<decltype(asked)>;
                if constexpr (std::is_same_v<Asked, PlayOrPauseRequest>) {
                    transport_play_or_pause(app);
                } else if constexpr (std::is_same_v<Asked, StopRequest>) {
                    transport_stop(app);
                } else if constexpr (std::is_same_v<Asked, ToggleRecordingRequest>) {
                    toggle_recording(app);
                } else if constexpr (std::is_same_v<Asked, ToggleSongLoopRequest>) {
                    toggle_song_loop(app);
                } else {
                    // The last branch takes whatever request type remains and reads its bpm, so a
                    // new type without that member fails to compile until it gets a branch of its
                    // own.
                    set_tempo_from_field(app, asked.bpm);
                }
            },
            request);
    }
}

// Each call applies one step of the fall, so the meter's speed depends on how often this is
// called.
void update_master_meter(DawApp& app) {
    app.live.master_meter_level =
        smoothed_meter_level(app.live.master_meter_level, app.engine->output_peak.load(std::memory_order_relaxed));
}

}  // namespace velmora
