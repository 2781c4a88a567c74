// Playback on the test JACK server (48000 Hz): a held note of the test synth
// reaches a listening client at its pitch and level, also when the settings
// ask for 44100 Hz; pause keeps the position, stop returns to the start; the
// stream's client opens at the first play and stays, with the connections
// made to it, silent between plays; a server that goes away stops playback.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/live/audio_device_layer.h"
#include "app/live/system_audio_devices.h"
#include "live/instrument_fixture.h"
#include "support/jack_test_client.h"
#include "support/project_fixture.h"
#include "support/signal_measure.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"
#include "app/transport/live_frame_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::JackTestClient;

constexpr std::size_t kServerRate = 48000;
// Frames measured, from a while after the note began.
constexpr std::size_t kSettle = 4800;
constexpr std::size_t kMeasured = 24000;

struct Heard {
    double frequency = 0.0;
    float peak = 0.0f;
    std::uint32_t engine_rate = 0;
    std::size_t xruns = 0;
};

class PlaybackOnJack : public testing::InstrumentFixture {
protected:
    PlaybackOnJack() {
        Track track = instrument_track(install(VELMORA_TEST_SYNTH_VST3));
        track.clips.push_back(
            testing::ProjectFixture::midi_clip(1, 0.0f, 64.0f, {new_piano_roll_note(0.5f, 64.0f, 69, 127)}));
        use_tracks({track});
        app->project.tempo_bpm = 120.0f;
        set_song_playing(*app, true);
    }
    ~PlaybackOnJack() override { stop_playback(*app); }

    // The note as a listener hears it: the stream opens on the listener.
    Heard hear_note(std::uint32_t setting_rate) {
        Heard heard;
        auto listener = testing::open_test_client("velmora-test-listener", {.audio_inputs = 2});
        if (!listener) return heard;
        app->settings.sample_rate = setting_rate;
        app->settings.output_device = listener->name();
        // As the Play button does: a stop leaves the arrangement silent.
        set_song_playing(*app, true);
        const Result<void> started = start_playback(*app, true);
        EXPECT_TRUE(started.ok()) << started.error();
        heard.engine_rate = engine_sample_rate(*app);
        EXPECT_TRUE(listener->wait_for_captured_frames(kServerRate * 3 / 2));
        stop_playback(*app);
        // The listener leaves with this call: the next hearing opens a new
        // client on the next one.
        app->live.live_output.reset();
        const std::vector<float> left = listener->captured()[0];
        const std::size_t onset = testing::first_sound(left);
        if (onset + kSettle + kMeasured <= left.size()) {
            const std::span<const float> steady = std::span(left).subspan(onset + kSettle, kMeasured);
            heard.frequency = testing::tone_frequency(steady, kServerRate);
            heard.peak = testing::peak_level(steady);
        }
        heard.xruns = listener->xruns();
        return heard;
    }
};

TEST_F(PlaybackOnJack, ANoteSoundsAtItsPitchAndLevelWhateverRateTheSettingsAskFor) {
    for (const std::uint32_t setting : {48000u, 44100u}) {
        SCOPED_TRACE(setting);
        const Heard heard = testing::repeat_while_overrun([&] { return hear_note(setting); });
        EXPECT_EQ(heard.engine_rate, kServerRate);
        EXPECT_NEAR(heard.frequency, 440.0, 0.5);
        EXPECT_NEAR(heard.peak, 0.5f, 0.01f);
    }
}

TEST_F(PlaybackOnJack, PauseKeepsThePositionStopReturnsToTheStart) {
    auto listener = testing::open_test_client("velmora-test-listener", {.audio_inputs = 2});
    ASSERT_NE(listener, nullptr);
    app->settings.output_device = listener->name();
    ASSERT_TRUE(start_playback(*app, true).ok());
    EXPECT_TRUE(listener->client_exists(kOutputClientName));
    ASSERT_TRUE(testing::wait_until([&] { return app->engine->playhead_samples.load() > kServerRate / 2; }));

    pause_playback(*app);
    EXPECT_FALSE(app->live.playing);
    const std::uint64_t paused_at = app->engine->playhead_samples.load();
    EXPECT_GT(paused_at, kServerRate / 2);

    set_song_playing(*app, true);
    ASSERT_TRUE(start_playback(*app, false).ok());
    ASSERT_TRUE(testing::wait_until([&] { return app->engine->playhead_samples.load() > paused_at; }));

    stop_playback(*app);
    EXPECT_FALSE(app->live.playing);
    EXPECT_EQ(app->engine->playhead_samples.load(), 0u);
    EXPECT_EQ(app->cursor_beat, 0.0f);
}

// The output client is the program's place in the graph: a pause neither
// removes it nor the connections a user made to it in a patchbay; it plays
// silence, and the next play sounds within a few blocks.
TEST_F(PlaybackOnJack, TheOutputClientAndItsConnectionsOutlivePauseAndStop) {
    // The note from a 32nd beat (750 frames at 120 bpm), so the time to
    // sound is nearly all start.
    constexpr std::size_t kNoteFrame = 750;
    Track track = app->project.tracks.at(0);
    track.clips = {testing::ProjectFixture::midi_clip(1, 0.0f, 64.0f, {new_piano_roll_note(1.0f / 32, 64.0f, 69, 127)})};
    use_tracks({track});
    auto listener = testing::open_test_client("velmora-test-listener", {.audio_inputs = 2});
    ASSERT_NE(listener, nullptr);
    app->settings.output_device = listener->name();
    ASSERT_TRUE(start_playback(*app, true).ok());
    const LiveOutput* client = app->live.live_output.get();
    // A patchbay connects the output to a second listener.
    auto patched = testing::open_test_client("velmora-test-patched", {.audio_inputs = 2});
    ASSERT_NE(patched, nullptr);
    ASSERT_TRUE(patched->connect_from(kOutputClientName).ok());
    const std::string patched_port = patched->ports_of(patched->name(), 0).at(0);
    ASSERT_EQ(patched->connections_of(patched_port).size(), 1u);
    ASSERT_TRUE(patched->wait_for_captured_frames(kServerRate / 4));

    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        if (pause) {
            pause_playback(*app);
        } else {
            stop_playback(*app);
        }
        EXPECT_TRUE(listener->client_exists(kOutputClientName));
        EXPECT_EQ(patched->connections_of(patched_port).size(), 1u);
        patched->restart_capture();
        ASSERT_TRUE(patched->wait_for_captured_frames(kServerRate / 10));
        EXPECT_EQ(testing::peak_level(patched->captured()[0]), 0.0f);

        patched->restart_capture();
        set_song_playing(*app, true);
        ASSERT_TRUE(start_playback(*app, true).ok());
        EXPECT_EQ(app->live.live_output.get(), client);
        ASSERT_TRUE(patched->wait_for_captured_frames(kServerRate / 4));
        // Reopening the client took 280 ms and more; a kept one sounds within
        // a few blocks. Thirty-two (170 ms) leave room for a busy machine.
        const std::vector<float> heard = patched->captured()[0];
        EXPECT_LT(testing::first_sound(heard), kNoteFrame + 32u * 256u);
        EXPECT_GT(testing::peak_level(heard), 0.1f);
    }
}

// A JACK server of the test's own, with a name no other test uses, that it
// can stop and start again while Velmora plays on it.
class OwnJackServer {
public:
    explicit OwnJackServer(const std::string& role)
        : name_(name_for(role)), env_("JACK_DEFAULT_SERVER", name_) {}
    ~OwnJackServer() { stop(); }
    OwnJackServer(const OwnJackServer&) = delete;
    OwnJackServer& operator=(const OwnJackServer&) = delete;

    bool start() { return run("start"); }
    bool stop() { return run("stop"); }

private:
    // Named after the build's own server: JACK keeps a few server slots per
    // user and frees a dead server's slot only for a server of the same name,
    // so a name per process would fill them after a few killed runs.
    static std::string name_for(const std::string& role) {
        const char* base = std::getenv("JACK_DEFAULT_SERVER");
        return std::string(base != nullptr ? base : "velmora") + "-" + role;
    }

    // exec: the script's parent is this process, which its watcher follows.
    bool run(const char* action) {
        const std::string command = std::string("exec ") + VELMORA_SOURCE_DIR + "/tests/support/jack_server.sh " +
                                    action + " " + name_ + " " + state_.path().string() + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }

    std::string name_;
    testing::TempFolder state_;
    testing::ScopedEnv env_;
};

// The server goes away while an audio recording runs on it: playback and
// recording stop, the take becomes a clip, the status says why; the next
// play starts on the server that comes up.
TEST_F(PlaybackOnJack, AServerThatGoesAwayStopsPlaybackAndTheNextPlayStartsAgain) {
    OwnJackServer server("lost");
    ASSERT_TRUE(server.start());
    app->live.audio_devices = make_system_audio_devices({.api = AudioHostApi::Jack});
    app->project_path = (temp_ / "song").string();
    app->live.record_audio = true;
    ASSERT_TRUE(start_playback(*app, true).ok());
    ASSERT_TRUE(start_recording(*app).ok());
    ASSERT_TRUE(testing::wait_until([&] { return app->live.audio_take->frames_written() > kServerRate / 4; }));

    ASSERT_TRUE(server.stop());
    EXPECT_TRUE(testing::wait_until([&] {
        update_live_playback(*app, 1.0);
        return !app->live.playing;
    }));

    EXPECT_FALSE(app->live.recording);
    EXPECT_EQ(app->status_text.rfind("Audio device lost: ", 0), 0u) << app->status_text;
    EXPECT_EQ(app->live.live_output, nullptr);
    ASSERT_FALSE(app->project.tracks[0].clips.empty());
    EXPECT_EQ(app->project.tracks[0].clips.back().name, "Recording");
    EXPECT_GT(app->project.tracks[0].clips.back().length_beats, 0.4f);
    // Another server comes up (a server killed under a name may leave it
    // taken for a while).
    OwnJackServer next_server("back");
    ASSERT_TRUE(next_server.start());
    // The device lists are read at most once a second.
    ASSERT_TRUE(testing::wait_until([&] { return start_playback(*app, false).ok(); }));
    const std::uint64_t restarted_at = app->engine->playhead_samples.load();
    EXPECT_TRUE(testing::wait_until([&] { return app->engine->playhead_samples.load() > restarted_at + kServerRate / 4; }));
    stop_playback(*app);
    app->live.live_output.reset();
}

}  // namespace
}  // namespace velmora
