// The transport bar's commands and arithmetic.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/shell/daw_app.h"
#include "app/transport/transport_bar.h"

namespace velmora {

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
    if (!earliest) return std::nullopt;
    return std::pair{std::max(*earliest, 0.0f), std::max(*latest, *earliest + 0.25f)};
}

float smoothed_meter_level(float previous, float peak) {
    // A peak that is not a number leaves the meter falling.
    const float fallen = previous * kMeterFallPerFrame;
    return peak > fallen ? peak : fallen;
}

float meter_fill(float level) { return level > 0.0f ? std::min(level, 1.0f) : 0.0f; }

Rgba8 meter_color(float level) {
    if (level > 0.9f) return opaque(255, 90, 64);
    if (level > 0.7f) return opaque(250, 200, 80);
    return opaque(90, 210, 120);
}

void DawApp::transport_play_or_pause() {
    if (playing) {
        pause_playback();
        status_text = "Paused";
        return;
    }
    seek_to_beat(cursor_beat);
    set_song_playing(true);
    if (Result<void> started = start_playback(false); !started) status_text = "Play failed: " + started.error();
}

void DawApp::transport_stop() {
    if (recording) {
        end_recording();
        return;
    }
    stop_playback();
    status_text = "Stop";
}

void DawApp::toggle_song_loop() {
    if (loop_start_beat && loop_end_beat) {
        loop_start_beat.reset();
        loop_end_beat.reset();
        status_text = "Loop: off";
        return;
    }
    const std::optional<std::pair<float, float>> range = song_clip_range(project.tracks);
    if (!range) {
        status_text = "Loop: no clips";
        return;
    }
    loop_start_beat = range->first;
    loop_end_beat = range->second;
    status_text = "Loop: song range";
}

void DawApp::set_tempo_from_field(float bpm) {
    // Typed "inf" or "nan" would reach the engine and every beat conversion.
    if (!std::isfinite(bpm)) return;
    edit_project(EngineSyncScope::none(), [bpm](ProjectState& state) {
        if (state.tempo_bpm == bpm) return false;
        state.tempo_bpm = bpm;
        return true;
    });
}

void DawApp::update_master_meter() {
    master_meter_level = smoothed_meter_level(master_meter_level, engine->output_peak.load(std::memory_order_relaxed));
}

}  // namespace velmora
