// Keys of the piano roll auditioned on the test JACK server (48000 Hz): with
// no track sounding the output plays the test tone at the key's pitch until
// the key is let go; a key reaches the selected track's instrument, which
// sounds it instead.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <vector>

#include "live/instrument_fixture.h"
#include "support/jack_test_client.h"
#include "support/playback_listener.h"
#include "support/project_fixture.h"
#include "support/signal_measure.h"
#include "app/piano_roll/note_audition_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::JackTestClient;

constexpr std::size_t kBlockFrames = 256;  // the test server's period
// A key may take this long to be heard: a few blocks, with room for a busy
// machine and the output's own latency.
constexpr std::size_t kAllowedFrames = 24 * kBlockFrames;
constexpr std::size_t kJudgedFrames = 4800;
// The test tone's amplitude; the test synth plays a key at velocity 127 at
// its level, 0.5.
constexpr float kTestTonePeak = 0.2f;

using Heard = testing::HeardTone;

struct Steps {
    std::vector<Heard> heard;
    std::size_t xruns = 0;
};

class NoteAuditionOnJack : public testing::InstrumentFixture {
protected:
    ~NoteAuditionOnJack() override {
        if (app) stop_playback(*app);
    }

    // A fresh application (an output kept open from an earlier try would
    // stay unconnected to this try's listener), a listener, and the output
    // started: with the song playing, or with only the output running
    // (nothing of the arrangement sounds).
    std::unique_ptr<JackTestClient> start_listening(std::vector<Track> tracks, std::optional<std::size_t> selected,
                                                    bool song) {
        app.reset();
        app = std::make_unique<DawApp>();
        use_tracks(std::move(tracks));
        app->selected_track = selected;
        return testing::listen_to_playback(*app, song);
    }

    // The sound from a few blocks after now on.
    static Heard hear(JackTestClient& listener, std::size_t& xruns) {
        return testing::hear_tone_after(listener, xruns, kAllowedFrames, kJudgedFrames);
    }
};

TEST_F(NoteAuditionOnJack, WithNoTrackSoundingTheTestToneFollowsTheKeyUntilItIsLetGo) {
    const Steps steps = testing::repeat_while_overrun([&] {
        Steps run;
        auto listener = start_listening({instrument_track(std::nullopt)}, 0, false);
        if (!listener) return run;
        audition_note_on(*app, 69, 100);
        run.heard.push_back(hear(*listener, run.xruns));
        audition_note_on(*app, 57, 100);
        run.heard.push_back(hear(*listener, run.xruns));
        audition_note_off(*app, 57);
        run.heard.push_back(hear(*listener, run.xruns));
        stop_playback(*app);
        return run;
    });
    ASSERT_EQ(steps.heard.size(), 3u);
    EXPECT_NEAR(steps.heard[0].frequency, 440.0, 4.0);
    EXPECT_NEAR(steps.heard[0].peak, kTestTonePeak, 0.05f);
    EXPECT_NEAR(steps.heard[1].frequency, 220.0, 2.0);
    EXPECT_LT(steps.heard[2].peak, 1e-4f);
}

TEST_F(NoteAuditionOnJack, WhilePlayingTheKeySoundsOnTheSelectedTracksInstrument) {
    const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
    const Steps steps = testing::repeat_while_overrun([&] {
        Steps run;
        Track lead = instrument_track(synth);
        lead.level = 1.0f;
        // No notes of its own: the held key alone keeps the track playing.
        auto listener = start_listening({instrument_track(std::nullopt), lead}, 1, true);
        if (!listener) return run;
        audition_note_on(*app, 81, 127);
        run.heard.push_back(hear(*listener, run.xruns));
        audition_note_off(*app, 81);
        run.heard.push_back(hear(*listener, run.xruns));
        stop_playback(*app);
        return run;
    });
    ASSERT_EQ(steps.heard.size(), 2u);
    EXPECT_NEAR(steps.heard[0].frequency, 880.0, 8.0);
    // Louder than the test tone: the synth plays it, not the output's tone.
    EXPECT_GT(steps.heard[0].peak, kTestTonePeak * 1.5f);
    EXPECT_LT(steps.heard[1].peak, 1e-4f);
}

}  // namespace
}  // namespace velmora
