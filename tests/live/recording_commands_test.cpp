// The recording commands of the application: capture armed and taken out,
// the audio take opened on the input device and finished into its clip, and
// the commits of notes, automation and performance takes, each of which
// marks the project changed.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/live/take_file.h"
#include "app/shell/daw_app.h"
#include "render/sound_file.h"
#include "support/empty_project.h"
#include "support/fake_audio_devices.h"
#include "render/file_size_limit.h"
#include "support/sandboxed_app.h"
#include "support/wait_until.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/transport/audio_take_commands.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_capture_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/recording_commit_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using testing::FakeAudioDevices;
using testing::FakeStream;
using testing::fake_device;

// The velocity is fixed at 100, so notes built here for the input and for the expectation compare
// equal as whole values.
PianoRollNote note(float start, float length, std::uint8_t key = 60) {
    return new_piano_roll_note(start, length, key, 100);
}

// Fixture with an empty project of two tracks at 120 bpm, so indices 0 and 1 are valid and 2 is
// the first that names no track. One beat lasts half a second, which the expected clip lengths
// below rely on.
class RecordingCommandsTest : public testing::SandboxedApp {
protected:
    RecordingCommandsTest() {
        testing::make_project_empty(app);
        app.project.tracks.resize(2);
        app.project.tempo_bpm = 120.0f;
        // The tracks must exist before this call, because the tests read the engine's side through
        // app.track_runtimes by the same index.
        sync_tracks_to_engine(app);
        // Takes are written under this folder, at song/audio, which is where takes_on_disk looks.
        app.project_path = (temp / "song").string();
        // The app and the fixture share one fake: a device list a test fills in later is what the
        // app sees, and the streams the app opens can be inspected here.
        app.live.audio_devices = devices;
        // Comes last, so that a dirty flag found by a test was raised by the command under test
        // and not by this set-up.
        mark_clean(app);
    }

    std::vector<PianoRollNote> runtime_notes(std::size_t track) {
        // The engine's note list may be a null handle. That reads as no notes, so tests can
        // compare plain vectors.
        const NoteList notes = app.track_runtimes[track].state->notes.get();
        return notes ? *notes : std::vector<PianoRollNote>{};
    }

    // The last opened input stream.
    FakeStream& input() { return *devices->streams.back(); }

    std::vector<fs::path> takes_on_disk() const {
        std::vector<fs::path> found;
        // The audio folder is absent until something creates it, and directory_iterator throws on
        // a missing path, so absence counts as no takes.
        if (!fs::exists(temp / "song/audio")) return found;
        for (const auto& entry : fs::directory_iterator(temp / "song/audio")) found.push_back(entry.path());
        return found;
    }

    // Initialised before the constructor's body runs, which hands this pointer to the app.
    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
};

// Float blocks of the mono test device, as its input stream hands them over.
std::vector<std::uint8_t> mono_block(std::size_t frames, float value) {
    const std::vector<float> samples(frames, value);
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(float));
    // The samples are copied as raw bytes in the machine's own float layout, four bytes per mono
    // frame: 4800 frames give 19200 bytes.
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST_F(RecordingCommandsTest, EveryRecordingOfNotesMakesAMidiRecClipTheEnginePlays) {
    create_midi_record_clip(app, 1, 8.0f, {note(8.0f, 0.5f)});
    create_midi_record_clip(app, 1, 12.0f, {note(12.5f, 1.0f, 64)});

    const std::vector<Clip>& clips = app.project.tracks[1].clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].name, "MIDI Rec");
    EXPECT_EQ(clips[1].name, "MIDI Rec");
    EXPECT_EQ(clips[0].id, 1u);
    EXPECT_EQ(clips[1].id, 2u);
    // A clip reaches from its own start to the end of its last note. The first runs from beat 8 to
    // 8.5. The second starts at 12 and its note ends at 12.5 + 1.0 = 13.5, so it is 1.5 beats
    // long, with the silence before the note included.
    EXPECT_FLOAT_EQ(clips[0].length_beats, 0.5f);
    EXPECT_FLOAT_EQ(clips[1].length_beats, 1.5f);
    EXPECT_TRUE(app.dirty);
    // The engine holds the notes of both clips in one list at song positions, so the second note
    // stands at 12.5 and not at 0.5 within its clip.
    EXPECT_EQ(runtime_notes(1), (std::vector<PianoRollNote>{note(8.0f, 0.5f), note(12.5f, 1.0f, 64)}));
}

TEST_F(RecordingCommandsTest, MaterialForATrackThatIsGoneIsDroppedAndChangesNothing) {
    // A copy of the whole project state, so a change anywhere in it would show, not just one in
    // the tracks.
    const ProjectState before = app.project;

    // With two tracks, index 2 is one past the end, the nearest value that must be turned down.
    create_midi_record_clip(app, 2, 0.0f, {note(0.0f, 1.0f)});
    commit_recorded_automation(app, 2, {{AutomationTarget::instrument(), 1, 0.0f, 0.5f}});

    EXPECT_EQ(app.project, before);
    EXPECT_FALSE(app.dirty);
}

TEST_F(RecordingCommandsTest, RecordedAutomationReachesTheLanesAndTheEngine) {
    commit_recorded_automation(
        app, 0, {{AutomationTarget::instrument(), 7, 1.0f, 0.25f}, {AutomationTarget::instrument(), 7, 2.0f, 0.75f}});

    // Both points have the same target and parameter number, so they share one new lane, whose
    // name is made from that number.
    ASSERT_EQ(app.project.tracks[0].automation_lanes.size(), 1u);
    const AutomationLane& lane = app.project.tracks[0].automation_lanes[0];
    EXPECT_EQ(lane.name, "Param 7");
    EXPECT_EQ(lane.points, (std::vector<AutomationPoint>{{1.0f, 0.25f}, {2.0f, 0.75f}}));
    EXPECT_TRUE(app.dirty);
    // The engine reads lanes from its own handle. Comparing it with the project's lanes shows that
    // the commit also passed the result on.
    const LaneList live = app.track_runtimes[0].state->automation_lanes.get();
    ASSERT_TRUE(live);
    EXPECT_EQ(*live, app.project.tracks[0].automation_lanes);
}

TEST_F(RecordingCommandsTest, PerformanceTakesBecomeClipsAndAreInspected) {
    app.project.tracks[0].clips = {Clip{}};
    Clip& source = app.project.tracks[0].clips[0];
    source.id = 5;
    source.is_midi = true;
    source.length_beats = 4.0f;
    source.name = "Riff";
    source.midi_notes = {note(0.0f, 1.0f)};
    sync_tracks_to_engine(app);
    // The source clip was put into the project by hand. Syncing and marking clean afterwards
    // leaves the dirty flag to the commit alone.
    mark_clean(app);

    // The first take plays clip 5 onto track 1 from beat 8 to 10. The second names clip 99, which
    // does not exist; it is skipped without stopping the first, and the status counts one clip.
    commit_performance_recording(app, {{1, 5, 8.0f, 10.0f, false}, {1, 99, 8.0f, 10.0f, false}});

    ASSERT_EQ(app.project.tracks[1].clips.size(), 1u);
    const Clip& take = app.project.tracks[1].clips[0];
    // The new id is one above the highest in the project, 5 + 1 = 6, although that clip sits on
    // another track.
    EXPECT_EQ(take.id, 6u);
    EXPECT_EQ(take.start_beats, 8.0f);
    EXPECT_EQ(app.selected_clip, 6u);
    EXPECT_EQ(app.performance_view.performance_focus_clip, 6u);
    EXPECT_EQ(app.status_text, "Performance recorded: 1 clips");
    EXPECT_TRUE(app.dirty);
    // The source note at beat 0 of its clip lands at 0 + 8 = 8 in the song.
    EXPECT_EQ(runtime_notes(1), (std::vector<PianoRollNote>{note(8.0f, 1.0f)}));
}

TEST_F(RecordingCommandsTest, TakesThatProduceNoClipLeaveTheStatusAndTheProject) {
    app.status_text = "Recording...";

    // No clip has id 42, so the commit yields nothing and must not replace the status with a count
    // of zero.
    commit_performance_recording(app, {{0, 42, 0.0f, 1.0f, false}});

    EXPECT_EQ(app.status_text, "Recording...");
    EXPECT_FALSE(app.dirty);
    EXPECT_FALSE(app.selected_clip);
}

TEST_F(RecordingCommandsTest, OnlyTheKindsTheRecordingCapturedAreCommitted) {
    RecordedMaterial material;
    // The material below holds notes as well as automation, but its recording has MIDI switched
    // off. The flags decide what is committed, not what the lists happen to contain.
    material.recording = {.track = 0, .record_midi = false, .record_automation = true};
    material.notes = {note(0.0f, 1.0f)};
    material.automation_points = {{AutomationTarget::instrument(), 3, 0.0f, 1.0f}};

    commit_recorded_material(app, material);

    EXPECT_TRUE(app.project.tracks[0].clips.empty());
    EXPECT_EQ(app.project.tracks[0].automation_lanes.size(), 1u);
}

TEST_F(RecordingCommandsTest, TheStopTakesOutTheMaterialWithHeldKeysEndingAtTheCurrentBeat) {
    struct Case {
        const char* what;
        bool playing;
        float end;
    };
    // Stopped: the cursor; playing: the playhead, 5 s at 44100 Hz and 120 bpm.
    const Case cases[] = {{"stopped", false, 6.0f}, {"playing", true, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.live.record_midi = true;
        app.live.record_performance = true;
        arm_recording_capture(app, 1, 2.0f);
        {
            // The guard lives in its own block so the lock is released before
            // take_recorded_material works on the same state.
            auto state = app.engine->recording_state.lock();
            // Key 60 is still held, struck at beat 3 with velocity 90. It has no end yet, so the
            // stop has to supply one: 3 beats long when stopped at 6, 7 beats when playing at 10.
            state->note_starts[60] = {3.0f, 90};
            state->open_takes[0] = {5, 2.5f, false, PerformanceTriggerMode::Gate};
        }
        app.cursor_beat = 6.0f;
        app.settings.sample_rate = 44100;
        // Set in the stopped case too, where the expected end of 6 shows that the playhead is
        // ignored in favour of the cursor.
        app.engine->playhead_samples = 5 * 44100;
        app.live.playing = c.playing;

        const RecordedMaterial material = take_recorded_material(app);

        // Reset before the checks, since a failing ASSERT returns at once and would leave the app
        // marked as playing.
        app.live.playing = false;
        EXPECT_FALSE(app.engine->recording_state.lock()->active);
        EXPECT_EQ(material.recording.track, 1u);
        EXPECT_EQ(material.recording.start_beat, 2.0f);
        EXPECT_FLOAT_EQ(material.end_beat, c.end);
        EXPECT_TRUE(material.recording.record_midi && material.recording.record_performance);
        ASSERT_EQ(material.notes.size(), 1u);
        EXPECT_EQ(material.notes[0], new_piano_roll_note(3.0f, c.end - 3.0f, 60, 90));
        ASSERT_EQ(material.takes.size(), 1u);
        EXPECT_FLOAT_EQ(material.takes[0].end_beat, c.end);
    }
}

TEST_F(RecordingCommandsTest, TheCurrentBeatIsThePlayPositionWhilePlayingElseTheCursor) {
    app.cursor_beat = -3.0f;
    // A cursor before the start of the song is raised to beat 0.
    EXPECT_EQ(current_beat(app), 0.0f);
    app.cursor_beat = 7.5f;
    EXPECT_EQ(current_beat(app), 7.5f);
    app.live.playing = true;
    app.settings.sample_rate = 48000;
    app.project.tempo_bpm = 90.0f;
    app.engine->playhead_samples = 96000;  // 2 s
    // 96000 samples at 48000 Hz are 2 s, and 90 bpm is 1.5 beats per second, which makes 3 beats.
    // The cursor still stands at 7.5 and is not used.
    EXPECT_FLOAT_EQ(current_beat(app), 3.0f);
    app.live.playing = false;
}

TEST_F(RecordingCommandsTest, AnAudioTakeStreamsTheInputIntoItsFileAndBecomesARecordingClip) {
    devices->devices = {fake_device("Mic", DeviceSampleFormat::Int16, 2, 48000)};
    app.settings.sample_rate = 44100;  // the device runs at 48000 only
    app.live.record_audio = true;
    arm_recording_capture(app, 1, 4.0f);

    const Result<void> opened = open_input_stream(app);

    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_TRUE(app.live.audio_take);
    EXPECT_EQ(input().request.device_name, "Mic");
    EXPECT_EQ(input().request.client_name, std::string(kInputClientName));
    EXPECT_EQ(input().request.sample_rate, 48000u);
    EXPECT_TRUE(input().started);
    {
        // The recording's format is the stream's.
        auto state = app.engine->recording_state.lock();
        EXPECT_EQ(state->sample_rate, 48000u);
        EXPECT_EQ(state->channels, 2u);
    }
    // Created at the start, in the project's audio folder.
    ASSERT_EQ(takes_on_disk().size(), 1u);
    const fs::path take = takes_on_disk()[0];
    // rfind with position 0 can match at the very start only, which makes this a prefix test.
    EXPECT_EQ(take.filename().string().rfind("recording_", 0), 0u);
    // 24000 frames: half a second, one beat at 120 bpm.
    std::vector<std::int16_t> block(2 * 24000);
    // Left is full scale and right about minus half, so swapped channels or wrong scaling would
    // show in the file.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i % 2 == 0 ? 32767 : -16384);
    std::vector<std::uint8_t> bytes(block.size() * 2);
    std::memcpy(bytes.data(), block.data(), bytes.size());
    ASSERT_TRUE(input().push_block(bytes));

    // The material comes out first because it ends the capture and carries the track and start
    // beat that the finish needs. The stream is closed next, and then the file is turned into a
    // clip.
    const RecordedMaterial material = take_recorded_material(app);
    app.live.input_stream.reset();
    const Result<std::string> finished =
        finish_audio_recording(app, material.recording.track, material.recording.start_beat);

    ASSERT_TRUE(finished.ok()) << finished.error();
    EXPECT_FALSE(app.live.audio_take);
    ASSERT_EQ(app.project.tracks[1].clips.size(), 1u);
    const Clip& clip = app.project.tracks[1].clips[0];
    EXPECT_EQ(clip.name, "Recording");
    // The path is stored relative to the project folder, not as the absolute path on disk.
    EXPECT_EQ(clip.audio_path, "audio/" + take.filename().string());
    EXPECT_FALSE(clip.is_midi);
    EXPECT_EQ(clip.start_beats, 4.0f);
    // The length follows the stream's rate: 24000 / 48000 × 2 = 1 beat. Taking the 44100 Hz of the
    // settings would give about 1.09.
    EXPECT_FLOAT_EQ(clip.length_beats, 1.0f);
    EXPECT_EQ(clip.audio_source_beats, clip.length_beats);
    EXPECT_EQ(app.selected_track, 1u);
    EXPECT_EQ(app.selected_clip, clip.id);
    EXPECT_TRUE(app.dirty);
    const std::optional<testing::SoundFile> sound = testing::read_sound_file(take);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(sound->channels, 2);
    ASSERT_EQ(sound->frames, 24000);
    EXPECT_EQ(sound->samples[0], 1.0f);
    // Integer input is divided by 32767, so the positive peak becomes exactly 1.0 and -16384 comes
    // out slightly beyond -0.5. The file is float whatever the device delivers.
    EXPECT_EQ(sound->samples[1], -16384.0f / 32767.0f);
}

// The take ends when its material is taken out, not when the stream closes. The later block has
// the opposite sign, so any of it that leaked into the file would stand out.
TEST_F(RecordingCommandsTest, InputAfterTheStopIsNotPartOfTheTake) {
    devices->devices = {fake_device("Mic", DeviceSampleFormat::Float32, 1, 48000)};
    ASSERT_TRUE(open_input_stream(app).ok());
    const std::vector<float> before(480, 0.5f);
    const std::vector<float> after(480, -0.5f);
    const auto bytes = [](const std::vector<float>& samples) {
        return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                         reinterpret_cast<const std::uint8_t*>(samples.data() + samples.size()));
    };
    ASSERT_TRUE(input().push_block(bytes(before)));

    (void)take_recorded_material(app);
    ASSERT_TRUE(input().push_block(bytes(after)));  // still running until the stop closes it
    ASSERT_TRUE(finish_audio_recording(app, 0, 0.0f).ok());

    const std::optional<testing::SoundFile> sound = testing::read_sound_file(takes_on_disk().at(0));
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->samples, before);
}

TEST_F(RecordingCommandsTest, ATakeForATrackThatIsGoneIsKeptOnDiskWithoutAClip) {
    devices->devices = {fake_device("Mic", DeviceSampleFormat::Float32, 1, 48000)};
    ASSERT_TRUE(open_input_stream(app).ok());
    const std::vector<float> samples(4800, 0.25f);
    // The block is given as a pointer and a size in bytes: 4800 samples × 4 = 19200.
    ASSERT_TRUE(input().push_block({reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 4}));
    (void)take_recorded_material(app);

    // Track 5 does not exist, yet the finish succeeds: the recorded sound stays on disk, and since
    // no clip refers to it the project stays unchanged.
    ASSERT_TRUE(finish_audio_recording(app, 5, 0.0f).ok());

    EXPECT_EQ(takes_on_disk().size(), 1u);
    EXPECT_TRUE(app.project.tracks[0].clips.empty() && app.project.tracks[1].clips.empty());
    EXPECT_FALSE(app.dirty);
}

// The file is created when the stream opens, before any input has arrived. With no block pushed,
// finishing has to remove it again.
TEST_F(RecordingCommandsTest, ATakeOfNothingLeavesNeitherFileNorClip) {
    devices->devices = {fake_device("Mic", DeviceSampleFormat::Float32, 2, 48000)};
    ASSERT_TRUE(open_input_stream(app).ok());
    (void)take_recorded_material(app);

    ASSERT_TRUE(finish_audio_recording(app, 0, 0.0f).ok());

    EXPECT_TRUE(takes_on_disk().empty());
    EXPECT_TRUE(app.project.tracks[0].clips.empty());
    EXPECT_FALSE(app.dirty);
    // Without a take there is nothing to finish.
    EXPECT_TRUE(finish_audio_recording(app, 0, 0.0f).ok());
}

TEST_F(RecordingCommandsTest, TheInputDeviceIsTheOneNamedExactlyElseTheDefault) {
    devices->devices = {fake_device("First", DeviceSampleFormat::Float32), fake_device("Second", DeviceSampleFormat::Float32)};
    struct Case {
        std::string setting;
        std::string opened;
    };
    // Names are compared without trimming, so \" Second\" with its leading space misses and falls
    // back to the default, the first device in the list. A blank setting and a device that is gone
    // end there as well.
    const Case cases[] = {{"Second", "Second"}, {"  ", "First"}, {" Second", "First"}, {"Gone", "First"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        app.settings.input_device = c.setting;

        ASSERT_TRUE(open_input_stream(app).ok());

        EXPECT_EQ(input().request.device_name, c.opened);
    }
}

TEST_F(RecordingCommandsTest, OpeningFailsUpFrontWithTheReasonAndKeepsNothing) {
    struct Case {
        const char* what;
        std::vector<AudioDeviceInfo> devices;
        bool audio_folder_blocked;
        std::string error;
    };
    AudioDeviceInfo odd = fake_device("Odd", DeviceSampleFormat::Unsupported);
    AudioDeviceInfo output_only = fake_device("Speaker", DeviceSampleFormat::Float32);
    // A device without input channels does not count as an input device, even though its sample
    // format is usable.
    output_only.input_channels = 0;
    const Case cases[] = {
        {"no input device", {output_only}, false, "No input device"},
        {"a device of no usable format", {odd}, false, "Unsupported input sample format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devices->devices = c.devices;

        const Result<void> opened = open_input_stream(app);

        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), c.error);
        // Both refusals come from the device's description, before a stream has been requested.
        EXPECT_TRUE(devices->streams.empty());
        EXPECT_FALSE(app.live.input_stream);
        EXPECT_FALSE(app.live.audio_take);
    }
}

TEST_F(RecordingCommandsTest, ATakeFileThatCannotBeMadeFailsTheStartAndClosesTheStream) {
    devices->devices = {fake_device("Mic", DeviceSampleFormat::Float32)};
    // A plain file occupies the folder's path, so the folder cannot be created and the take has
    // nowhere to go.
    testing::write_text(temp / "song/audio", "a file where the audio folder would go");

    const Result<void> opened = open_input_stream(app);

    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.error().empty());
    // The stream is opened before the take file is made, so a failure there has to close it again.
    // It is not started until the file exists, hence closed but not started.
    ASSERT_EQ(devices->streams.size(), 1u);
    EXPECT_TRUE(input().closed);
    EXPECT_FALSE(input().started);
    EXPECT_FALSE(app.live.input_stream);
    EXPECT_FALSE(app.live.audio_take);
}

// The disk fills up while an audio take records: the next frame ends the
// recording (and the playback it started), the part of the take the file
// holds becomes its clip, and the status says why it is short.
TEST_F(RecordingCommandsTest, ATakeTheDiskCutsShortEndsTheRecordingAndBecomesAClip) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32, 1, 48000)};
    app.live.record_audio = true;
    ASSERT_TRUE(start_recording(app).ok());
    ASSERT_TRUE(app.live.audio_take);
    FakeStream& microphone = input();
    {
        // The limit is 65536 bytes and a block takes 19200, so the file fills up during the fourth
        // of the eight blocks.
        const testing::ScopedFileSizeLimit full_disk(64 * 1024);
        for (int block = 0; block < 8; ++block) ASSERT_TRUE(microphone.push_block(mono_block(4800, 0.25f)));
        // Pushing a block succeeds even when its data cannot be stored; the failure shows on the
        // take some time later. The wait stays inside this scope so the limit still holds when the
        // write is tried.
        ASSERT_TRUE(testing::wait_until([&] { return app.live.audio_take->failed(); }));
    }
    // A failed take does not end the recording by itself. The next live update notices it and does
    // the stopping.
    ASSERT_TRUE(app.live.recording);

    update_live_playback(app, 1.0);

    EXPECT_FALSE(app.live.recording);
    EXPECT_FALSE(app.live.playing);
    EXPECT_EQ(app.status_text.rfind("Recording stopped, take cut short: ", 0), 0u) << app.status_text;
    // The reason after the prefix comes from the system and may differ, so the test asks only that
    // there is one.
    EXPECT_GT(app.status_text.size(), std::string("Recording stopped, take cut short: ").size());
    ASSERT_EQ(app.project.tracks[0].clips.size(), 1u);
    const Clip& clip = app.project.tracks[0].clips[0];
    EXPECT_EQ(clip.name, "Recording");
    ASSERT_TRUE(clip.audio_path.has_value());
    const std::optional<testing::SoundFile> sound = testing::read_sound_file(temp / "song" / *clip.audio_path);
    ASSERT_TRUE(sound.has_value());
    // Three whole blocks fit, 14400 frames, and part of the fourth, so the count lies below 19200.
    // The data written before the failure must remain readable.
    EXPECT_GT(sound->frames, 3 * 4800);
    EXPECT_LT(sound->frames, 4 * 4800);
    // 120 bpm: two beats a second.
    EXPECT_FLOAT_EQ(clip.length_beats, static_cast<float>(sound->frames) / 48000.0f * 2.0f);
    EXPECT_EQ(app.selected_clip, clip.id);
}

// The output device goes away while recording (a JACK server stopped): the
// recording ends with its take as a clip, playback stops, the status says
// the device was lost, and the next play opens the device anew.
TEST_F(RecordingCommandsTest, ALostOutputDeviceEndsTheRecordingAndKeepsItsTake) {
    devices->devices = {fake_device("Card", DeviceSampleFormat::Float32, 1, 48000)};
    app.live.record_audio = true;
    ASSERT_TRUE(start_recording(app).ok());
    // Recording opens the output stream first and the input stream last, so index 0 is the output
    // and input() is the microphone. The check on the next line guards that order.
    const std::shared_ptr<FakeStream> output = devices->streams.at(0);
    ASSERT_TRUE(output->output);
    FakeStream& microphone = input();
    ASSERT_TRUE(microphone.push_block(mono_block(24000, 0.25f)));
    // Input reaches the file some time after it is pushed. Losing the device before all 24000
    // frames are written could shorten the take and upset the one-beat length checked below.
    ASSERT_TRUE(testing::wait_until([&] { return app.live.audio_take->frames_written() == 24000; }));
    output->lose("the server went away");

    update_live_playback(app, 1.0);

    EXPECT_FALSE(app.live.recording);
    EXPECT_FALSE(app.live.playing);
    // The loss of the device is what the status reports, even though the recording was finished in
    // the same update.
    EXPECT_EQ(app.status_text, "Audio device lost: the server went away");
    EXPECT_TRUE(output->closed);
    EXPECT_TRUE(microphone.closed);
    ASSERT_EQ(app.project.tracks[0].clips.size(), 1u);
    EXPECT_FLOAT_EQ(app.project.tracks[0].clips[0].length_beats, 1.0f);
    ASSERT_TRUE(start_playback(app, false).ok());
    // Two streams came from the recording. Playing again adds one new output, and the lost one is
    // not reused.
    EXPECT_EQ(devices->streams.size(), 3u);
    EXPECT_TRUE(app.live.playing);
    stop_playback(app);
}

}  // namespace
}  // namespace velmora
