// Seek, stop and pause on the handles shared with the output callback.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "app/live/sample_position.h"
#include "app/shell/daw_app.h"
#include "support/sandboxed_app.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/notes_off_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::recording_instance;
using testing::RecordingConnection;

// Checks the transport commands without an audio device. The fixture sets the flags of a running
// stream by hand and installs fake connections and a recording synth. A test then calls one
// command and reads the engine's atomics, the app's live state, the synth's calls and the journal,
// which shows the order in which connections closed. Stopping is the delicate path: it has to wait
// for callbacks still running before the synth gets its note-offs and the streams close.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

TEST(PlayheadSamples, ConvertsBeatsAtTheTempoAndRate) {
    struct Case {
        float beat;
        float tempo;
        std::uint32_t rate;
        std::uint64_t samples;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Samples are beats * 60 / tempo * rate. Half a beat at 90 bpm is a third of a second, so
    // 14700 at 44100 Hz; one beat at the lowest tempo of 1 is 60 seconds, so 2646000. A negative
    // or NaN beat gives 0.
    const Case cases[] = {
        {2.0f, 120.0f, 48000, 48000},
        {-3.0f, 120.0f, 48000, 0},
        {nan, 120.0f, 48000, 0},
        {1.0f, 0.0f, 48000, 2880000},    // a tempo below 1 counts as 1
        {1.0f, 0.25f, 44100, 2646000},
        {1.0f, nan, 48000, 2880000},     // so does one that is not a number
        {4.0f, 120.0f, 0, 0},            // the rate enters without a floor
        {1e30f, 1.0f, 48000, kU64Max},   // saturates
        {0.5f, 90.0f, 44100, 14700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beat << " beats at " << c.tempo << " bpm, " << c.rate << " Hz");
        EXPECT_EQ(beats_to_playhead_samples(c.beat, c.tempo, c.rate), c.samples);
    }
}

class TransportTest : public testing::SandboxedApp {
protected:
    std::uint64_t playhead() const { return app.engine->playhead_samples.load(); }

    // The app as it is while the output stream runs.
    void start_fake_playback() {
        // Only the state is set and no callback thread runs, so callbacks_running has to be
        // changed by the test itself where it matters.
        app.live.playing = true;
        app.engine->stop_flag = false;
        app.engine->song_playing = true;
        app.live.output_stream = std::make_unique<RecordingConnection>(journal, "output");
        app.live.input_stream = std::make_unique<RecordingConnection>(journal, "input");
        app.live.midi_inputs.push_back(std::make_unique<RecordingConnection>(journal, "midi in"));
    }

    // The synth goes into the track's runtime, where the commands look for it. The returned
    // pointer lets the test read the recorded calls afterwards.
    testing::RecordingPlugin* install_instrument(std::size_t track) {
        auto instance = recording_instance(journal, "synth");
        app.track_runtimes[track].instrument = instance.shared;
        return instance.plugin;
    }

    void launch_clip_on(std::size_t track) {
        // The lock is held until the function returns, covering both the resize and the store. The
        // list must have an entry for each track before it is indexed.
        auto slots = app.engine->performance_slots->lock();
        slots->resize(app.project.tracks.size());
        (*slots)[track] = std::make_shared<const PerformanceSlot>();
    }

    // A launched clip is a non-null slot, so an empty list and a list of nulls both count as
    // nothing launched.
    bool any_slot_launched() {
        auto slots = app.engine->performance_slots->lock();
        return std::any_of(slots->begin(), slots->end(), [](const SharedPerformanceSlot& s) { return s != nullptr; });
    }
};

TEST_F(TransportTest, SeekMovesCursorAndPlayheadAndForgetsTheInterpolation) {
    app.settings.sample_rate = 48000;
    app.live.playhead_stamp = 12.5;
    seek_to_beat(app, 2.0f);
    EXPECT_EQ(app.cursor_beat, 2.0f);
    // Two beats giving 48000 samples at 48000 Hz means one second, so the project starts at 120
    // bpm.
    EXPECT_EQ(playhead(), 48000u);
    EXPECT_FALSE(app.live.playhead_stamp.has_value());

    // The cursor is clamped along with the playhead; otherwise it would show -3 while playback
    // stood at 0.
    seek_to_beat(app, -3.0f);
    EXPECT_EQ(app.cursor_beat, 0.0f);
    EXPECT_EQ(playhead(), 0u);

    seek_to_beat(app, std::numeric_limits<float>::quiet_NaN());
    // NaN equals nothing, so this passes only if the cursor was stored as a real 0.
    EXPECT_EQ(app.cursor_beat, 0.0f);

    app.project.tempo_bpm = 0.0f;
    seek_to_beat(app, 1.0f);
    // Tempo 0 counts as 1 here too: 60 seconds * 48000 = 2880000.
    EXPECT_EQ(playhead(), 2880000u);
}

// A tempo of 0 or below plays as 1, and the cursor follows the playhead at
// that tempo: it stood still at tempo 0 and ran backwards below it.
TEST_F(TransportTest, TheCursorFollowsThePlayheadAtATempoOfAtLeastOne) {
    struct Case {
        float tempo;
        float cursor;
    };
    app.settings.sample_rate = 48000;
    start_fake_playback();
    // 1440000 samples at 48000 Hz are 30 seconds: 60 beats at 120 bpm, and 0.5 beats at the floor
    // of 1, which the other three tempos all fall back to.
    for (const Case& c : {Case{120.0f, 60.0f}, Case{0.0f, 0.5f}, Case{-60.0f, 0.5f}, Case{0.5f, 0.5f}}) {
        SCOPED_TRACE(c.tempo);
        app.project.tempo_bpm = c.tempo;
        app.engine->playhead_samples.store(1440000);  // 30 seconds played
        sync_transport_frame(app, 1.0);
        // The engine receives the tempo as set, even 0 or -60; the floor is applied where the
        // tempo is used, not where it is published.
        EXPECT_EQ(app.engine->tempo(), c.tempo);
        EXPECT_FLOAT_EQ(app.cursor_beat, c.cursor);
    }
    // Depends on the loop's last case: infinity is not passed on, so the engine keeps the 0.5 from
    // there.
    app.project.tempo_bpm = std::numeric_limits<float>::infinity();
    sync_transport_frame(app, 2.0);
    EXPECT_EQ(app.engine->tempo(), 0.5f);  // the last finite tempo stays
}

TEST_F(TransportTest, StopWithResetSilencesEverythingAndReturnsToTheStart) {
    // Synth, launched clip and live note sit on tracks 1, 3 and 0, so a stop that silenced a
    // single track would fail.
    testing::RecordingPlugin* synth = install_instrument(1);
    start_fake_playback();
    launch_clip_on(3);
    app.engine->test_tone_on = true;
    app.track_runtimes[0].state->live_midi.lock()->push_back(midi_note_on_at(0, 60, 100, 0));
    seek_to_beat(app, 8.0f);
    // Set after the seek, because seeking clears the stamp and the check below would then prove
    // nothing.
    app.live.playhead_stamp = 3.0;

    stop_playback(app);

    EXPECT_FALSE(app.live.playing);
    EXPECT_TRUE(app.engine->stop_flag.load());
    EXPECT_FALSE(app.engine->song_playing.load());
    EXPECT_FALSE(app.engine->test_tone_on.load());
    EXPECT_FALSE(any_slot_launched());
    EXPECT_TRUE(app.live.midi_inputs.empty());
    EXPECT_EQ(app.live.output_stream, nullptr);
    EXPECT_EQ(app.live.input_stream, nullptr);
    EXPECT_TRUE(app.track_runtimes[0].state->live_midi.lock()->empty());
    EXPECT_EQ(playhead(), 0u);
    EXPECT_EQ(app.cursor_beat, 0.0f);
    EXPECT_FALSE(app.live.playhead_stamp.has_value());
    EXPECT_EQ(synth->calls.size(), 1u);  // the all-notes-off block
    // MIDI inputs close first; the streams only after the callbacks left, input first.
    EXPECT_EQ(*journal, (std::vector<std::string>{"close midi in", "close input", "close output"}));
}

TEST_F(TransportTest, StopWithoutResetKeepsThePositionAndSendsNoNoteOffs) {
    testing::RecordingPlugin* synth = install_instrument(0);
    start_fake_playback();
    seek_to_beat(app, 4.0f);
    // Read after the seek, so it is the position of beat 4 and not 0, which a reset would also
    // give.
    const std::uint64_t position = playhead();

    stop_engine(app, false);

    EXPECT_FALSE(app.live.playing);
    EXPECT_EQ(app.live.output_stream, nullptr);
    EXPECT_EQ(playhead(), position);
    EXPECT_EQ(app.cursor_beat, 4.0f);
    EXPECT_TRUE(synth->calls.empty());
}

TEST_F(TransportTest, StopWhileStoppedStillClearsLaunchedClipsAndInputs) {
    testing::RecordingPlugin* synth = install_instrument(0);
    launch_clip_on(2);
    app.live.midi_inputs.push_back(std::make_unique<RecordingConnection>(journal, "midi in"));
    seek_to_beat(app, 3.0f);

    // Nothing is playing here, yet the stop does its full cleanup: clips can be launched and MIDI
    // inputs open without a running stream.
    stop_playback(app);

    EXPECT_FALSE(any_slot_launched());
    EXPECT_TRUE(app.live.midi_inputs.empty());
    EXPECT_EQ(synth->calls.size(), 1u);
    EXPECT_EQ(app.cursor_beat, 0.0f);
    EXPECT_EQ(playhead(), 0u);
}

TEST_F(TransportTest, PauseKeepsThePositionButSilencesNotes) {
    testing::RecordingPlugin* synth = install_instrument(0);
    start_fake_playback();
    launch_clip_on(0);
    seek_to_beat(app, 6.0f);
    app.live.playhead_stamp = 1.5;
    const std::uint64_t position = playhead();

    pause_playback(app);

    EXPECT_FALSE(app.live.playing);
    EXPECT_TRUE(app.engine->stop_flag.load());
    EXPECT_FALSE(app.engine->song_playing.load());
    EXPECT_FALSE(any_slot_launched());
    EXPECT_EQ(app.live.output_stream, nullptr);
    EXPECT_EQ(playhead(), position);
    EXPECT_EQ(app.cursor_beat, 6.0f);
    // Unlike a stop or a seek, a pause leaves the stamp alone together with the position.
    EXPECT_EQ(app.live.playhead_stamp, 1.5);
    EXPECT_EQ(synth->calls.size(), 1u);
}

TEST_F(TransportTest, PauseWhileStoppedChangesNothing) {
    testing::RecordingPlugin* synth = install_instrument(0);
    launch_clip_on(0);
    app.engine->test_tone_on = true;
    app.live.midi_inputs.push_back(std::make_unique<RecordingConnection>(journal, "midi in"));

    // The opposite of stopping while stopped: a pause without playback leaves the test tone, the
    // MIDI input, the launched clip and the stop flag as they were, and sends no note-offs.
    pause_playback(app);

    EXPECT_TRUE(app.engine->test_tone_on.load());
    EXPECT_EQ(app.live.midi_inputs.size(), 1u);
    EXPECT_TRUE(any_slot_launched());
    EXPECT_FALSE(app.engine->stop_flag.load());
    EXPECT_TRUE(synth->calls.empty());
}

TEST_F(TransportTest, StopWaitsForARunningCallbackBeforeTheNoteOffs) {
    testing::RecordingPlugin* synth = install_instrument(0);
    // A value the counter never takes here, so the test also fails if the synth is never called.
    std::size_t running_at_note_offs = 99;
    // Runs inside the synth's process call, so it catches the counter at the very moment the
    // note-offs arrive.
    synth->on_process = [&] { running_at_note_offs = app.engine->callbacks_running.load(); };
    start_fake_playback();
    // Pretends that one callback is still inside the engine. The thread below lets it leave after
    // 100 ms, and the stop must not reach the synth before that.
    app.engine->callbacks_running = 1;
    std::thread callback([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        app.engine->callbacks_running = 0;
    });

    stop_playback(app);
    // The thread must be joined before it is destroyed, or the program terminates; it also uses
    // the app by reference.
    callback.join();
    synth->on_process = nullptr;  // the app outlives this test's locals

    EXPECT_EQ(running_at_note_offs, 0u);
}

TEST_F(TransportTest, AStuckCallbackDoesNotHangTheStop) {
    start_fake_playback();
    // Nobody ever lowers this counter, so the stop has to run into its time limit and close the
    // output all the same.
    app.engine->callbacks_running = 1;
    stop_playback(app);  // gives up after about a second
    EXPECT_FALSE(app.live.playing);
    EXPECT_EQ(app.live.output_stream, nullptr);
}

TEST_F(TransportTest, AllNotesOffIsOneFrameOfEveryKeyOnEveryChannel) {
    testing::RecordingPlugin* synth = install_instrument(2);
    // Zero is the channel count when no stream has set one; the block then still needs one
    // channel, hence the max below.
    for (const std::size_t channels : {std::size_t{2}, std::size_t{0}}) {
        // Drops the block of the previous round, so calls[0] belongs to this one.
        synth->calls.clear();
        app.live.stream_channels = channels;
        send_all_notes_off(app);
        ASSERT_EQ(synth->calls.size(), 1u);
        const auto& call = synth->calls[0];
        const std::size_t expected_channels = std::max<std::size_t>(channels, 1);
        EXPECT_EQ(call.channels, expected_channels);
        // One frame holds one sample per channel, so the sample count equals the channel count.
        EXPECT_EQ(call.samples, expected_channels);
        // 16 channels * 128 keys = 2048 events, ordered by channel and then key: index 128 is key
        // 0 of channel 1, and the last, 2047, is key 127 of channel 15.
        ASSERT_EQ(call.events.size(), 2048u);
        EXPECT_EQ(call.events.front(), midi_note_off_at(0, 0, 0, 0));
        EXPECT_EQ(call.events[128], midi_note_off_at(1, 0, 0, 0));
        EXPECT_EQ(call.events.back(), midi_note_off_at(15, 127, 0, 0));
    }
}

TEST_F(TransportTest, BufferSizes) {
    struct Case {
        std::uint32_t setting;
        std::optional<std::uint32_t> pending;
        bool triple;
        std::uint32_t effective;
        std::uint32_t stream;
    };
    // A pending size wins over the setting, and a setting of 0 counts as 1. Triple buffering
    // multiplies the stream's size by three, so 2048 becomes 6144. The last case would be
    // 6000000000, which does not fit 32 bits, so it stops at the largest value and does not wrap.
    const Case cases[] = {
        {512, std::nullopt, false, 512, 512},
        {512, std::nullopt, true, 512, 1536},
        {512, 2048, true, 2048, 6144},
        {0, std::nullopt, false, 1, 1},
        {0, std::nullopt, true, 1, 3},
        {2000000000, std::nullopt, true, 2000000000, 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        app.settings.buffer_size = c.setting;
        app.live.pending_buffer_size = c.pending;
        app.settings.triple_buffer = c.triple;
        EXPECT_EQ(effective_buffer_size(app), c.effective);
        EXPECT_EQ(stream_buffer_frames(app), c.stream);
    }
}

TEST_F(TransportTest, PublishesTheSelectedTrackForLiveMidi) {
    app.selected_track = 3;
    publish_selected_track(app);
    EXPECT_EQ(app.engine->midi_target_track.load(), 3u);
    app.selected_track.reset();
    publish_selected_track(app);
    // No selection is published as the largest size_t, an index no track can have, since 0 would
    // name the first track.
    EXPECT_EQ(app.engine->midi_target_track.load(), std::numeric_limits<std::size_t>::max());
}

TEST_F(TransportTest, SongFlag) {
    set_song_playing(app, true);
    EXPECT_TRUE(app.engine->song_playing.load());
    set_song_playing(app, false);
    EXPECT_FALSE(app.engine->song_playing.load());
}

}  // namespace
}  // namespace velmora
