// Starting and stopping a recording. A start plays the song when nothing
// plays yet, arms capture and, for audio, opens the input and its take file
// at once, so a take that cannot be written fails before anything is
// recorded. A stop takes every kind of material out together, ends the take
// file and commits the rest even when the file failed.

#include <algorithm>
#include <cmath>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

std::size_t recording_track(const DawApp& app) {
    const std::size_t last = app.project.tracks.empty() ? 0 : app.project.tracks.size() - 1;
    return std::min(app.selected_track.value_or(0), last);
}

}  // namespace

Result<void> DawApp::start_recording() {
    if (recording) return {};
    if (render_in_progress()) return fail("Cannot record while rendering");
    const std::size_t track = recording_track(*this);
    const float start_beat = std::fmax(current_beat(), 0.0f);
    if (!playing) {
        set_song_playing(true);
        if (Result<void> started = play_from_start(); !started) return started;
        seek_to_beat(start_beat);
        recording_started_playback = true;
    } else {
        recording_started_playback = false;
    }
    arm_recording_capture(track, start_beat);
    if (record_audio) {
        if (Result<void> opened = open_input_stream(); !opened) {
            // Nothing more is captured into a recording that did not start.
            (void)take_recorded_material();
            return opened;
        }
    }
    recording = true;
    status_text = "Recording...";
    return {};
}

Result<void> DawApp::stop_recording() {
    if (!recording) return {};
    recording = false;
    RecordedMaterial material = take_recorded_material();
    input_stream.reset();
    const Result<std::string> audio =
        material.recording.record_audio
            ? finish_audio_recording(material.recording.track, material.recording.start_beat)
            : Result<std::string>{std::string{}};
    // A take file that failed loses only the audio.
    commit_recorded_material(std::move(material));
    if (recording_started_playback) {
        recording_started_playback = false;
        stop_playback();
    }
    if (!audio) return fail(audio.error());
    status_text = audio->empty() ? "Recording stopped" : "Recording stopped, take cut short: " + *audio;
    return {};
}

void DawApp::toggle_recording() {
    if (recording) {
        if (Result<void> stopped = stop_recording(); !stopped) status_text = "Stop recording failed: " + stopped.error();
    } else if (Result<void> started = start_recording(); !started) {
        status_text = "Record failed: " + started.error();
    }
}

void DawApp::end_recording() {
    if (!recording) return;
    if (Result<void> stopped = stop_recording(); !stopped) status_text = "Stop recording failed: " + stopped.error();
}

}  // namespace velmora
