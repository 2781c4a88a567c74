// After undo and redo every track plays through, and saves the state of, its
// own live instrument, with the real VST3 test synth: tracks that moved,
// went or came back in between must not trade instances.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/plugins/plugin_states.h"
#include "live/instrument_fixture.h"
#include "support/stored_param_lists.h"
#include "app/arranger/track_list_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/live_plugins/plugin_state_commands.h"
#include "app/live_plugins/refresh_track_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/project_commands/undo_commands.h"

namespace velmora {
namespace {

using Blob = std::vector<std::uint8_t>;

constexpr std::size_t kFrames = 256;
constexpr std::size_t kLevel = 0;  // position in the synth's parameter list

class UndoInstrumentPairing : public testing::InstrumentFixture {
protected:
    // Two tracks on the synth, each live with its own level, so that their
    // saved states differ.
    void two_live_tracks() {
        const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
        Track first = instrument_track(synth);
        first.name = "First";
        Track second = instrument_track(synth);
        second.name = "Second";
        use_tracks({first, second});
        first_state = make_live(0, 0.2);
        second_state = make_live(1, 0.9);
        ASSERT_NE(first_state, second_state);
        capture_plugin_states(*app);
    }

    Blob make_live(std::size_t t, double level) {
        std::optional<SharedPluginInstance> instance = load_track_plugin(*app, t, 2);
        EXPECT_TRUE(instance.has_value()) << "track " << t;
        if (!instance) return {};
        refresh_track(*app, t);
        const std::vector<std::uint32_t> ids = testing::param_ids(app->project.tracks[t].instrument_params);
        EXPECT_FALSE(ids.empty());
        if (ids.empty()) return {};
        set_shared_plugin_param(*instance, ids[kLevel], level);
        std::vector<float> out(kFrames * 2, 0.0f);
        EXPECT_EQ(process_shared_instrument(*instance, out, 2, {}), ProcessStatus::Ok);
        return save_shared_plugin_state(*instance).first;
    }

    // The saved state of the live instrument of track t; empty when none.
    Blob live_state(std::size_t t) const {
        const std::optional<SharedPluginInstance>& instrument = app->track_runtimes.at(t).instrument;
        return instrument ? save_shared_plugin_state(*instrument).first : Blob{};
    }

    const Track& track(std::size_t t) const { return app->project.tracks.at(t); }

    void move_track(std::size_t from, std::size_t to) {
        push_undo_snapshot(*app);
        std::swap(app->project.tracks[from], app->project.tracks[to]);
        std::swap(app->track_runtimes[from], app->track_runtimes[to]);
    }

    // As the track commands remove a track: no entry, its instances retired.
    void remove_track(std::size_t t) {
        app->project.tracks.erase(app->project.tracks.begin() + static_cast<std::ptrdiff_t>(t));
        TrackRuntime runtime = std::move(app->track_runtimes[t]);
        app->track_runtimes.erase(app->track_runtimes.begin() + static_cast<std::ptrdiff_t>(t));
        if (runtime.instrument) retire_live_instance(*app, std::move(*runtime.instrument));
    }

    Blob first_state;
    Blob second_state;
};

TEST_F(UndoInstrumentPairing, UndoAndRedoOfAMoveKeepEachInstrumentOnItsTrack) {
    two_live_tracks();
    move_track(0, 1);

    undo(*app);
    ASSERT_EQ(track(0).name, "First");
    EXPECT_EQ(live_state(0), first_state);
    EXPECT_EQ(live_state(1), second_state);
    capture_plugin_states(*app);
    EXPECT_EQ(track(0).plugin_state_component, first_state);
    EXPECT_EQ(track(1).plugin_state_component, second_state);

    redo(*app);
    ASSERT_EQ(track(0).name, "Second");
    EXPECT_EQ(live_state(0), second_state);
    capture_plugin_states(*app);
    EXPECT_EQ(track(0).plugin_state_component, second_state);
    EXPECT_EQ(track(1).plugin_state_component, first_state);
}

// A removed track comes back without an instance of its own (its old one
// was retired) and keeps its stored state; the other track does not hand it
// its instrument, and nothing stores one track's state in the other.
TEST_F(UndoInstrumentPairing, ATrackThatComesBackKeepsItsOwnStoredState) {
    two_live_tracks();
    push_undo_snapshot(*app);
    remove_track(0);

    undo(*app);
    ASSERT_EQ(app->project.tracks.size(), 2u);
    ASSERT_EQ(app->track_runtimes.size(), 2u);
    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
    EXPECT_EQ(live_state(1), second_state);
    capture_plugin_states(*app);
    EXPECT_EQ(track(0).plugin_state_component, first_state);
    EXPECT_EQ(track(1).plugin_state_component, second_state);

    // Made live again, it sounds as it was saved.
    const std::optional<SharedPluginInstance> again = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(save_shared_plugin_state(*again).first, first_state);
}

// An instrument chosen after the entry was taken is not the one the restored
// track names: it leaves the engine instead of saving its state there.
TEST_F(UndoInstrumentPairing, AnotherInstrumentChosenSinceIsRetired) {
    two_live_tracks();
    push_undo_snapshot(*app);
    const std::size_t retired = app->retired_plugins.size();
    app->project.tracks[1].instrument_path = install_in(VELMORA_TEST_SYNTH_VST3, "Other");

    undo(*app);
    EXPECT_FALSE(app->track_runtimes[1].instrument.has_value());
    EXPECT_EQ(app->retired_plugins.size(), retired + 1);
    EXPECT_EQ(live_state(0), first_state);
    capture_plugin_states(*app);
    EXPECT_EQ(track(1).plugin_state_component, second_state);
}

}  // namespace
}  // namespace velmora
