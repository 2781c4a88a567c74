// Starting and stopping a recording against the fake device layer: the song
// plays from the cursor when nothing played, refusals leave nothing armed, and
// every way playback ends (stop, pause, the R and Space keys, closing the
// window) ends the recording first, with what it captured committed at the
// beat it reached.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/render/render_job.h"
#include "app/shell/daw_app.h"
#include "support/empty_project.h"
#include "support/fake_audio_devices.h"
#include "support/sandboxed_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/shell/close_request_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/shortcut_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_capture_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::fake_device;
using testing::FakeAudioDevices;

constexpr float kSamplesPerBeat = 24000.0f;  // 120 bpm at 48 kHz

class RecordingTransport : public testing::SandboxedApp {
protected:
    RecordingTransport() {
        testing::make_project_empty(app);
        app.project.tracks.resize(2);
        app.project.tempo_bpm = 120.0f;
        sync_tracks_to_engine(app);
        app.project_path = (temp / "song").string();
        devices->devices = {fake_device("Card", DeviceSampleFormat::Float32, 2, 48000)};
        app.live.audio_devices = devices;
        app.settings.sample_rate = 48000;
        mark_clean(app);
    }
    ~RecordingTransport() override { stop_playback(app); }

    // The play position reaches the beat, as the device's blocks would move it.
    void play_to(float beat) {
        app.engine->playhead_samples = static_cast<std::uint64_t>(beat * kSamplesPerBeat);
    }

    // A key played on a MIDI input at the beat, and one still held since then.
    void capture_notes(float played_at, float held_since) {
        app.engine->recording_state.with([&](RecordingState& state) {
            state.notes.push_back(new_piano_roll_note(played_at, 0.5f, 60, 100));
            state.note_starts[64] = HeldKeyStart{held_since, 90};
        });
    }

    std::vector<const Clip*> clips_named(const std::string& name) const {
        std::vector<const Clip*> found;
        for (const Track& track : app.project.tracks) {
            for (const Clip& clip : track.clips) {
                if (clip.name == name) found.push_back(&clip);
            }
        }
        return found;
    }

    bool capture_armed() { return app.engine->recording_state.lock()->active; }

    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
};

TEST_F(RecordingTransport, StartingPlaysTheSongFromTheCursorAndTheStopReturnsToTheStart) {
    seek_to_beat(app, 2.0f);
    app.selected_track = 1;

    ASSERT_TRUE(start_recording(app).ok());
    EXPECT_TRUE(app.live.recording);
    EXPECT_TRUE(app.live.playing);
    EXPECT_TRUE(song_follows_transport(app));
    EXPECT_EQ(app.engine->playhead_samples.load(), 48000u);
    EXPECT_EQ(app.status_text, "Recording...");
    EXPECT_TRUE(start_recording(app).ok());  // a second start changes nothing
    EXPECT_EQ(app.engine->recording_state.lock()->track, 1u);

    play_to(3.0f);
    capture_notes(2.5f, 2.75f);
    ASSERT_TRUE(stop_recording(app).ok());
    EXPECT_FALSE(app.live.recording);
    EXPECT_FALSE(app.live.playing);
    EXPECT_EQ(app.engine->playhead_samples.load(), 0u);
    EXPECT_EQ(app.cursor_beat, 0.0f);
    EXPECT_EQ(app.status_text, "Recording stopped");
    EXPECT_TRUE(stop_recording(app).ok());  // and so does a second stop
    const std::vector<const Clip*> recorded = clips_named("MIDI Rec");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]->track, 1u);
    EXPECT_EQ(recorded[0]->start_beats, 2.0f);
    EXPECT_TRUE(app.dirty);
}

TEST_F(RecordingTransport, ARecordingStartedWhilePlayingLeavesPlaybackRunning) {
    set_song_playing(app, true);
    ASSERT_TRUE(start_playback(app, false).ok());
    play_to(4.0f);
    ASSERT_TRUE(start_recording(app).ok());
    EXPECT_EQ(app.engine->recording_state.lock()->start_beat, 4.0f);
    ASSERT_TRUE(stop_recording(app).ok());
    EXPECT_TRUE(app.live.playing);
}

TEST_F(RecordingTransport, RefusedStartsArmNothing) {
    struct Case {
        const char* name;
        bool rendering;
        bool output_device;
        bool record_audio;
        const char* error;
        bool leaves_playing;
    };
    const std::vector<Case> cases = {
        {"rendering", true, true, false, "Cannot record while rendering", false},
        {"no output device", false, false, false, "No output device", false},
        // The song the start began keeps playing without the recording.
        {"no input device", false, true, true, "No input device", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.export_dialog.render_job = c.rendering ? std::make_shared<RenderJobHandle>() : nullptr;
        devices->devices = {fake_device("Card", DeviceSampleFormat::Float32, 2, 48000)};
        if (!c.output_device) devices->devices.clear();
        // An output-only device: what a machine without a microphone has.
        if (c.record_audio) devices->devices[0].input_channels = 0;
        app.live.record_audio = c.record_audio;

        toggle_recording(app);

        EXPECT_EQ(app.status_text, std::string("Record failed: ") + c.error);
        EXPECT_FALSE(app.live.recording);
        EXPECT_FALSE(capture_armed());
        EXPECT_EQ(app.live.playing, c.leaves_playing);
        stop_playback(app);
    }
    app.export_dialog.render_job.reset();
}

// Stop and pause close the inputs: the recording ends first, so notes and
// keys still held end where playback was, not at beat 0 after the stop.
TEST_F(RecordingTransport, StopAndPauseEndTheRecordingAtThePlayPositionFirst) {
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        set_song_playing(app, true);
        ASSERT_TRUE(start_playback(app, false).ok());
        play_to(1.0f);
        ASSERT_TRUE(start_recording(app).ok());
        play_to(6.0f);
        capture_notes(2.0f, 3.0f);

        if (pause) {
            pause_playback(app);
        } else {
            stop_playback(app);
        }

        EXPECT_FALSE(app.live.recording);
        EXPECT_FALSE(capture_armed());
        ASSERT_FALSE(clips_named("MIDI Rec").empty());
        const Clip& clip = *clips_named("MIDI Rec").back();
        ASSERT_EQ(clip.midi_notes.size(), 2u);
        // The held key ends at beat 6, where the recording stopped.
        EXPECT_EQ(clip.midi_notes[1].start_beats, 3.0f);
        EXPECT_EQ(clip.midi_notes[1].length_beats, 3.0f);
        EXPECT_EQ(clip.length_beats, 5.0f);
    }
}

TEST_F(RecordingTransport, SpaceEndsTheRecordingAndClosingTheWindowFindsItsChanges) {
    ASSERT_TRUE(start_recording(app).ok());
    capture_notes(0.5f, 0.75f);
    press_space_key(app);
    EXPECT_FALSE(app.live.recording);
    EXPECT_FALSE(app.live.playing);
    EXPECT_EQ(clips_named("MIDI Rec").size(), 1u);

    mark_clean(app);
    ASSERT_TRUE(start_recording(app).ok());
    capture_notes(0.5f, 0.75f);
    // Nothing was committed yet: the close must not let the window go.
    EXPECT_FALSE(handle_close_request(app));
    EXPECT_FALSE(app.live.recording);
    EXPECT_TRUE(app.unsaved_prompt.show_unsaved_dialog);
    EXPECT_EQ(clips_named("MIDI Rec").size(), 2u);
}

// Replacing the project while recording (a template, an import, a new
// project reached without the menu's prompt): the recording ends with the
// project it was made in, so nothing captured there turns up in the next one,
// whether the song was playing or the recording ran while stopped.
TEST_F(RecordingTransport, ANewProjectEndsTheRecordingBeforeReplacingTheOldOne) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        testing::make_project_empty(app);
        app.project.tracks.resize(2);
        sync_tracks_to_engine(app);
        if (playing) {
            ASSERT_TRUE(start_recording(app).ok());
        } else {
            app.live.record_midi = true;
            arm_recording_capture(app, 1, 0.0f);
            app.live.recording = true;
        }
        capture_notes(0.5f, 0.75f);

        new_project(app);

        EXPECT_FALSE(app.live.recording);
        EXPECT_FALSE(app.live.playing);
        EXPECT_FALSE(capture_armed());
        // A stop now finds no recording whose notes it could put here.
        end_recording(app);
        EXPECT_TRUE(clips_named("MIDI Rec").empty());
        EXPECT_EQ(app.project.name, "Untitled Project");
    }
}

}  // namespace
}  // namespace velmora
