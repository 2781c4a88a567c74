// The parameter list against the real test synth, VST3 and CLAP, playing on
// a fake device whose blocks the test pulls: a row change travels through
// the track's queue to the playing instrument, a track without ids takes
// the instrument's list, and clearing the instrument restarts playback.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/parameters/instrument_params_commands.h"
#include "app/parameters/live_param_refresh_commands.h"
#include "app/parameters/instrument_chooser_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/plugins/clap/clap_instance.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"
#include "live/instrument_fixture.h"
#include "support/fake_audio_devices.h"
#include "support/fake_stream_output.h"
#include "support/project_fixture.h"
#include "support/signal_measure.h"
#include "support/stored_param_lists.h"

namespace velmora {
namespace {

using testing::fake_device;
using testing::FakeAudioDevices;

class LiveParamChange : public testing::InstrumentFixture, public ::testing::WithParamInterface<const char*> {
protected:
    LiveParamChange() {
        devices->devices = {fake_device("Card", DeviceSampleFormat::Float32)};
        app->live.audio_devices = devices;
    }
    ~LiveParamChange() override { stop_playback(*app); }

    // The synth holding key 69 from beat 0.5 for 64 beats: a peak of 0.5 at
    // its default gain of 0 dB.
    void use_synth() {
        Track track = instrument_track(install(GetParam()));
        track.clips.push_back(
            testing::ProjectFixture::midi_clip(1, 0.0f, 64.0f, {new_piano_roll_note(0.5f, 64.0f, 69, 127)}));
        use_tracks({track});
        app->project.tempo_bpm = 120.0f;
    }

    // The peak of channel 0 over the last 2400 frames of `blocks` blocks.
    float level_after(std::size_t blocks) {
        const std::vector<float> left = testing::pull_left_channel(*devices, blocks);
        if (left.size() < 2400) return -1.0f;
        return testing::peak_level(std::span(left).subspan(left.size() - 2400, 2400));
    }

    std::size_t row_named(const std::string& name) const {
        const std::vector<std::string> names = testing::param_names(app->project.tracks[0].instrument_params);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }

    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
};

TEST_P(LiveParamChange, ARowChangeReachesThePlayingInstrumentThroughTheTracksQueue) {
    use_synth();
    set_song_playing(*app, true);
    ASSERT_TRUE(start_playback(*app, true).ok());
    EXPECT_NEAR(level_after(200), 0.5f, 0.02f);

    // "Gain dB" at the bottom of its range: -24 dB.
    ParametersRequests requests;
    apply_param_row_change(*app, 0, row_named("Gain dB"), 0.0f, requests);
    const std::vector<PendingParamChange> queued = app->track_runtimes[0].state->pending_param_changes.get();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].value, 0.0);

    EXPECT_NEAR(level_after(20), 0.5f * std::pow(10.0f, -24.0f / 20.0f), 0.005f);
    EXPECT_TRUE(app->track_runtimes[0].state->pending_param_changes.get().empty());
}

TEST_P(LiveParamChange, ATrackWithoutIdsTakesTheLiveInstrumentsList) {
    use_synth();
    app->project.tracks[0].instrument_params = {StoredParam{.name = "Gain dB", .id = {}, .value = 0.25f}};
    const std::optional<SharedPluginInstance> live = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(live);
    // Loading gave the track the list already; a list without ids again
    // stands for one that lost them.
    app->project.tracks[0].instrument_params = {StoredParam{.name = "Gain-dB", .id = {}, .value = 0.25f}};

    ensure_live(*app);

    const std::vector<PluginParamInfo> listed = list_shared_plugin_params(*live);
    const std::vector<StoredParam>& stored = app->project.tracks[0].instrument_params;
    ASSERT_EQ(stored.size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(stored[i].name, listed[i].name);
        EXPECT_EQ(stored[i].id, listed[i].id);
        // The stored value by its normalised name, else the default.
        const float expected = listed[i].name == "Gain dB" ? 0.25f : static_cast<float>(listed[i].default_value);
        EXPECT_EQ(stored[i].value, expected) << listed[i].name;
    }
    // Consistent now: another frame changes nothing.
    const std::vector<StoredParam> before = stored;
    ensure_live(*app);
    refresh_clap(*app);
    EXPECT_EQ(app->project.tracks[0].instrument_params, before);
}

TEST_P(LiveParamChange, ClearingTheInstrumentWhilePlayingRestartsFromTheStart) {
    use_synth();
    set_song_playing(*app, true);
    ASSERT_TRUE(start_playback(*app, true).ok());
    level_after(10);
    app->cursor_beat = 3.0f;

    clear_track_instrument(*app, 0);

    EXPECT_TRUE(app->live.playing);
    EXPECT_EQ(app->status_text, "Audio restarted for new VST3");
    EXPECT_EQ(app->cursor_beat, 0.0f);
    EXPECT_FALSE(app->track_runtimes[0].instrument);
    EXPECT_NEAR(level_after(100), 0.0f, 1e-6f);
}

TEST_P(LiveParamChange, ARestartWhileStoppedChangesNothing) {
    use_synth();
    app->status_text = "Ready";
    clear_track_instrument(*app, 0);
    EXPECT_FALSE(app->live.playing);
    EXPECT_EQ(app->status_text, "Ready");
    EXPECT_TRUE(devices->streams.empty());
}

using EditorPickUp = testing::InstrumentFixture;

TEST_F(EditorPickUp, TheVst3EditorsLastEditBecomesTheStoredValueAndTheLastEdit) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_VST3))});
    const std::optional<SharedPluginInstance> live = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(live);
    std::vector<StoredParam>& stored = app->project.tracks[0].instrument_params;
    ASSERT_GE(stored.size(), 2u);
    const std::uint32_t id = *stored[1].id;
    // The plug-in reports a value set on it as an edit, as its editor does.
    set_shared_plugin_param(*live, id, 0.25);

    pick_up_editor_edit(*app, 0);
    EXPECT_EQ(stored[1].value, 0.25f);
    EXPECT_EQ(app->parameters.last_param_edit, (ParamEditValue{id, 0.25f}));

    // Taken once; an id the track does not store changes nothing.
    stored[1].value = 0.5f;
    pick_up_editor_edit(*app, 0);
    EXPECT_EQ(stored[1].value, 0.5f);
    stored.erase(stored.begin() + 1);
    const std::vector<StoredParam> without = stored;
    set_shared_plugin_param(*live, id, 0.75);
    pick_up_editor_edit(*app, 0);
    EXPECT_EQ(stored, without);
}

using ClapRescan = testing::InstrumentFixture;

TEST_F(ClapRescan, AnAnnouncedRescanReplacesNamesAndIdsAndKeepsValuesByPositionForTheSameCount) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_CLAP))});
    const std::optional<SharedPluginInstance> live = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(live);
    const std::vector<PluginParamInfo> listed = list_shared_plugin_params(*live);
    const auto announce = [&] {
        PluginInstanceLock lock(*live);
        static_cast<ClapInstance&>(lock.instance()).host_requests().param_rescan_flags |= 1;
    };
    std::vector<StoredParam>& stored = app->project.tracks[0].instrument_params;

    // Nothing announced: nothing read.
    std::vector<StoredParam> old;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        old.push_back(StoredParam{.name = "Old " + std::to_string(i), .id = 900 + static_cast<std::uint32_t>(i),
                                  .value = 0.1f * static_cast<float>(i + 1)});
    }
    stored = old;
    refresh_clap(*app);
    EXPECT_EQ(stored, old);

    announce();
    refresh_clap(*app);
    ASSERT_EQ(stored.size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(stored[i].name, listed[i].name);
        EXPECT_EQ(stored[i].id, listed[i].id);
        EXPECT_EQ(stored[i].value, old[i].value);
    }

    // Another count: values carried over by id, else the default.
    stored = {StoredParam{.name = "x", .id = listed[1].id, .value = 0.75f}};
    announce();
    refresh_clap(*app);
    ASSERT_EQ(stored.size(), listed.size());
    EXPECT_EQ(stored[1].value, 0.75f);
    EXPECT_EQ(stored[0].value, static_cast<float>(listed[0].default_value));

    // The announcement was taken: the next frame reads nothing.
    stored = old;
    refresh_clap(*app);
    EXPECT_EQ(stored, old);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, LiveParamChange,
                         ::testing::Values(VELMORA_TEST_SYNTH_VST3, VELMORA_TEST_SYNTH_CLAP));

}  // namespace
}  // namespace velmora
