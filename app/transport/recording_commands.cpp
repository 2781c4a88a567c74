// Starting and stopping a recording. A start plays the song when nothing
// plays yet, arms capture and, for audio, opens the input and its take file
// at once, so a take that cannot be written fails before anything is
// recorded. A stop takes every kind of material out together, ends the take
// file and commits the rest even when the file failed.

#include <algorithm>
#include <cmath>

#include "app/shell/daw_app.h"
#include "app/export/render_commands.h"
#include "app/transport/audio_take_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_capture_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/recording_commit_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace {

std::size_t recording_track(const DawApp& app) {
    const std::size_t last = app.project.tracks.empty() ? 0 : app.project.tracks.size() - 1;
    return std::min(app.selected_track.value_or(0), last);
}

}  // namespace

Result<void> start_recording(DawApp& app) {
    if (app.live.recording) return {};
    if (render_in_progress(app)) return fail("Cannot record while rendering");
    const std::size_t track = recording_track(app);
    const float start_beat = std::fmax(current_beat(app), 0.0f);
    if (!app.live.playing) {
        set_song_playing(app, true);
        if (Result<void> started = play_from_start(app); !started) return started;
        seek_to_beat(app, start_beat);
        app.live.recording_started_playback = true;
    } else {
        app.live.recording_started_playback = false;
    }
    arm_recording_capture(app, track, start_beat);
    if (app.live.record_audio) {
        if (Result<void> opened = open_input_stream(app); !opened) {
            // Nothing more is captured into a recording that did not start.
            (void)take_recorded_material(app);
            return opened;
        }
    }
    app.live.recording = true;
    app.status_text = "Recording...";
    return {};
}

Result<void> stop_recording(DawApp& app) {
    if (!app.live.recording) return {};
    app.live.recording = false;
    RecordedMaterial material = take_recorded_material(app);
    app.live.input_stream.reset();
    const Result<std::string> audio =
        material.recording.record_audio
            ? finish_audio_recording(app, material.recording.track, material.recording.start_beat)
            : Result<std::string>{std::string{}};
    // A take file that failed loses only the audio.
    commit_recorded_material(app, std::move(material));
    if (app.live.recording_started_playback) {
        app.live.recording_started_playback = false;
        stop_playback(app);
    }
    if (!audio) return fail(audio.error());
    app.status_text = audio->empty() ? "Recording stopped" : "Recording stopped, take cut short: " + *audio;
    return {};
}

void toggle_recording(DawApp& app) {
    if (app.live.recording) {
        if (Result<void> stopped = stop_recording(app); !stopped)
            app.status_text = "Stop recording failed: " + stopped.error();
    } else if (Result<void> started = start_recording(app); !started) {
        app.status_text = "Record failed: " + started.error();
    }
}

void end_recording(DawApp& app) {
    if (!app.live.recording) return;
    if (Result<void> stopped = stop_recording(app); !stopped)
        app.status_text = "Stop recording failed: " + stopped.error();
}

}  // namespace velmora
