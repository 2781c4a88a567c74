// Playback on the test JACK server (48000 Hz): a held note of the test synth
// reaches a listening client at its pitch and level, also when the settings
// ask for 44100 Hz; pause keeps the position, stop returns to the start, and
// the stream's client comes and goes with playback.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/live/audio_device_layer.h"
#include "live/instrument_fixture.h"
#include "support/jack_test_client.h"
#include "support/project_fixture.h"
#include "support/signal_measure.h"
#include "support/wait_until.h"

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
        app->set_song_playing(true);
    }
    ~PlaybackOnJack() override { app->stop_playback(); }

    // The note as a listener hears it: the stream opens on the listener.
    Heard hear_note(std::uint32_t setting_rate) {
        Heard heard;
        auto listener = testing::open_test_client("velmora-test-listener", {.audio_inputs = 2});
        if (!listener) return heard;
        app->settings.sample_rate = setting_rate;
        app->settings.output_device = listener->name();
        // As the Play button does: a stop leaves the arrangement silent.
        app->set_song_playing(true);
        const Result<void> started = app->start_playback(true);
        EXPECT_TRUE(started.ok()) << started.error();
        heard.engine_rate = app->engine_sample_rate();
        EXPECT_TRUE(listener->wait_for_captured_frames(kServerRate * 3 / 2));
        app->stop_playback();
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
    ASSERT_TRUE(app->start_playback(true).ok());
    EXPECT_TRUE(listener->client_exists(kOutputClientName));
    ASSERT_TRUE(testing::wait_until([&] { return app->engine->playhead_samples.load() > kServerRate / 2; }));

    app->pause_playback();
    EXPECT_FALSE(app->playing);
    EXPECT_FALSE(listener->client_exists(kOutputClientName));
    const std::uint64_t paused_at = app->engine->playhead_samples.load();
    EXPECT_GT(paused_at, kServerRate / 2);

    app->set_song_playing(true);
    ASSERT_TRUE(app->start_playback(false).ok());
    EXPECT_TRUE(listener->client_exists(kOutputClientName));
    ASSERT_TRUE(testing::wait_until([&] { return app->engine->playhead_samples.load() > paused_at; }));

    app->stop_playback();
    EXPECT_FALSE(app->playing);
    EXPECT_FALSE(listener->client_exists(kOutputClientName));
    EXPECT_EQ(app->engine->playhead_samples.load(), 0u);
    EXPECT_EQ(app->cursor_beat, 0.0f);
}

}  // namespace
}  // namespace velmora
