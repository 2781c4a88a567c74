// Edits made while playing on the test JACK server are heard within a few
// blocks, made the way the user makes them: a track moved, muted, given an
// effect, set to another level; and parameter edits queued for the effects
// of a track that has no plug-in instrument.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "live/instrument_fixture.h"
#include "support/clip_fixtures.h"
#include "support/jack_test_client.h"
#include "support/playback_listener.h"
#include "support/project_fixture.h"
#include "support/signal_measure.h"
#include "app/arranger/track_list_commands.h"
#include "app/arranger/track_mix_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/plugin_picker_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::JackTestClient;

constexpr std::size_t kServerRate = 48000;
constexpr std::size_t kBlockFrames = 256;  // the test server's period
// An edit may take this long to be heard: a few blocks, and room for a busy
// machine (with the output's own latency).
constexpr std::size_t kAllowedFrames = 24 * kBlockFrames;
// What is judged of the sound after that.
constexpr std::size_t kJudgedFrames = 4800;

// The test gain's only parameter: -60..+12 dB; 0.75 is -6 dB, about half.
constexpr std::uint32_t kGainParam = 0;
constexpr double kMinusSixDb = 0.75;
const float kHalf = static_cast<float>(std::pow(10.0, -6.0 / 20.0));

using Heard = testing::HeardTone;

// What each step of a run sounded like, and the overruns the listener saw.
struct Steps {
    std::vector<Heard> heard;
    std::size_t xruns = 0;
};

class LiveEditsOnJack : public testing::InstrumentFixture {
protected:
    ~LiveEditsOnJack() override {
        if (app) stop_playback(*app);
    }

    PluginEntry gain_entry() {
        if (gain_path.empty()) gain_path = install(VELMORA_TEST_GAIN_VST3);
        PluginEntry entry;
        entry.path = gain_path;
        entry.format = PluginFormat::Vst3;
        entry.name = "Gain";
        return entry;
    }

    // A test synth track holding one key from just after the start (a note
    // at the very start would meet the start's all-notes-off) to beat 64.
    Track held_key_track(const std::string& name, std::uint8_t key) {
        if (synth_path.empty()) synth_path = install(VELMORA_TEST_SYNTH_VST3);
        Track track = instrument_track(synth_path);
        track.name = name;
        track.level = 1.0f;
        track.clips.push_back(testing::ProjectFixture::midi_clip(next_clip_id++, 0.0f, 64.0f,
                                                                 {new_piano_roll_note(0.25f, 63.0f, key, 127)}));
        return track;
    }

    // Opens a listener, plays from the start and waits until it hears sound.
    std::unique_ptr<JackTestClient> start_listening() {
        app->project.tempo_bpm = 120.0f;
        return testing::listen_to_playback(*app, true);
    }

    // The sound from a few blocks after now on, and its overruns.
    static Heard hear_after_edit(JackTestClient& listener, std::size_t& xruns) {
        return testing::hear_tone_after(listener, xruns, kAllowedFrames, kJudgedFrames);
    }

    std::string synth_path;
    std::string gain_path;
    std::uint64_t next_clip_id = 1;
};

// Two tracks: "High" (440 Hz) playing, "Low" (220 Hz) muted. Each edit is
// heard within a few blocks; before, the running output kept the track list
// it started with, so after the move it played each track with the other's
// mute and level.
TEST_F(LiveEditsOnJack, AMoveAMuteAnEffectAndALevelAreHeardWithinAFewBlocks) {
    const Steps steps = testing::repeat_while_overrun([&] {
        Steps run;
        Track low = held_key_track("Low", 57);
        low.muted = true;
        use_tracks({held_key_track("High", 69), low});
        // An automation lane for the gain the track does not have yet: the
        // effect, once there, plays at -6 dB.
        app->project.tracks[0].automation_lanes = {
            {"Gain", kGainParam, AutomationTarget::effect(0), {{0.0f, static_cast<float>(kMinusSixDb)}}}};
        auto listener = start_listening();
        if (!listener) return run;
        run.heard.push_back(hear_after_edit(*listener, run.xruns));

        // "Low" goes first; "High" is now track 1.
        move_track(*app, 1, 0);
        run.heard.push_back(hear_after_edit(*listener, run.xruns));

        toggle_track_mute(*app, 1);
        run.heard.push_back(hear_after_edit(*listener, run.xruns));
        toggle_track_mute(*app, 1);
        run.heard.push_back(hear_after_edit(*listener, run.xruns));

        // Chosen from the muted track's row: a picker choice activates the
        // selected track, which releases every key held on it.
        app->selected_track = 0;
        open_plugin_picker(*app, PickerTarget::Kind::Effect, 1);
        apply_plugin_picker_choice(*app, PluginPickerChoice{.refresh = false, .chosen = gain_entry()});
        EXPECT_EQ(app->status_text, "Effect added");
        run.heard.push_back(hear_after_edit(*listener, run.xruns));

        // As the mixer's fader does.
        edit_project(*app, EngineChange::none(), [](ProjectState& edited) {
            edited.tracks[1].level = 0.5f;
            return true;
        });
        publish_track_mix_settings(*app);
        run.heard.push_back(hear_after_edit(*listener, run.xruns));

        stop_playback(*app);
        app->live.live_output.reset();
        return run;
    });
    ASSERT_EQ(steps.heard.size(), 6u);
    struct Expected {
        const char* step;
        double frequency;  // 0: silence
        float peak;
    };
    const Expected expected[] = {
        {"playing", 440.0, 0.5f},
        {"moved", 440.0, 0.5f},
        {"muted", 0.0, 0.0f},
        {"unmuted", 440.0, 0.5f},
        {"effect added", 440.0, 0.5f * kHalf},
        {"level halved", 440.0, 0.25f * kHalf},
    };
    for (std::size_t i = 0; i < steps.heard.size(); ++i) {
        SCOPED_TRACE(expected[i].step);
        EXPECT_NEAR(steps.heard[i].frequency, expected[i].frequency, 0.5);
        EXPECT_NEAR(steps.heard[i].peak, expected[i].peak, 0.01f);
    }
}

// A float WAV of a 440 Hz sine at `amplitude`, stereo, at the server's rate.
void write_sine_wav(const std::filesystem::path& path, float amplitude, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * kServerRate);
    std::vector<float> samples(frames * 2);
    for (std::size_t f = 0; f < frames; ++f) {
        const double phase = 2.0 * std::numbers::pi * 440.0 * static_cast<double>(f) / kServerRate;
        samples[2 * f] = samples[2 * f + 1] = amplitude * static_cast<float>(std::sin(phase));
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(kServerRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

// A track without an instrument plays an audio clip through the test gain;
// parameter edits queued for the gain while it plays are heard. Before, only
// a track with a plug-in instrument took its queue, so these never arrived.
TEST_F(LiveEditsOnJack, QueuedEffectEditsReachATrackWithoutAnInstrument) {
    const std::filesystem::path sine = temp_.path() / "sine.wav";
    write_sine_wav(sine, 0.4f, 10.0);
    const Steps steps = testing::repeat_while_overrun([&] {
        Steps run;
        Track track;
        track.name = "Audio";
        track.level = 1.0f;
        track.clips.push_back(testing::audio(next_clip_id++, 0.0f, 20.0f, sine.string()));
        track.effects.push_back(EffectSlot{gain_entry().path, std::nullopt, false, {}, EffectListEntries{}});
        use_tracks({track});
        auto listener = start_listening();
        if (!listener) return run;
        run.heard.push_back(hear_after_edit(*listener, run.xruns));

        for (const double value : {kMinusSixDb, 0.0}) {
            app->track_runtimes[0].state->pending_param_changes.with([&](auto& queue) {
                queue.push_back({AutomationTarget::effect(0), value, kGainParam});
            });
            run.heard.push_back(hear_after_edit(*listener, run.xruns));
        }
        stop_playback(*app);
        app->live.live_output.reset();
        return run;
    });
    ASSERT_EQ(steps.heard.size(), 3u);
    const float expected[] = {0.4f, 0.4f * kHalf, 0.0f};  // 0.0 is -60 dB: silent to the tolerance
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(steps.heard[i].peak, expected[i], 0.01f);
    }
}

}  // namespace
}  // namespace velmora
