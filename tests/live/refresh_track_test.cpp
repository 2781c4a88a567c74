// refresh_track against the real test plug-ins, copied into the working
// directory's `synths` folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/track_labels.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "live/instrument_fixture.h"
#include "support/stored_param_lists.h"
#include "support/temp_folder.h"
#include "app/live_plugins/refresh_track_commands.h"
#include "app/live_plugins/track_instrument_commands.h"

namespace velmora {
namespace {

using testing::param_names;
using testing::ScopedEnv;

// The tests compare the whole name list, so this is also the order in which the VST3 and the CLAP
// synth must report their parameters.
const std::vector<std::string> kSynthNames{"Level", "Gain dB", "Program"};

class RefreshTrack : public testing::InstrumentFixture {
protected:
    // A known text that is not empty lets a test tell a status line left alone from one that was
    // written or cleared.
    RefreshTrack() { app->status_text = "untouched"; }

    // Reads ids and defaults straight from the installed file, so that the tests need not
    // hard-code them. A failed scan is recorded as a test failure and gives an empty list, so a
    // caller has to check the size before it indexes.
    std::vector<PluginParamInfo> scanned_synth_params() {
        auto params = scan_vst3_parameters(installed(synth_vst3_).string());
        EXPECT_TRUE(params.ok()) << (params.ok() ? "" : params.error());
        return params.ok() ? *params : std::vector<PluginParamInfo>{};
    }

    // Initialised before the constructor body and anew for each test, so the plug-in is in place
    // before a test starts, and a test may delete its copy. Tracks store this string; installed()
    // turns it into the path on disk.
    std::string synth_vst3_ = install(VELMORA_TEST_SYNTH_VST3);
};

TEST_F(RefreshTrack, TrackWithoutInstrumentGetsTheControllerLaneNames) {
    Track track = instrument_track(std::nullopt);
    // The stale entry has a name, an id and a value, so the comparison below fails if any of the
    // three survives the refresh.
    track.instrument_params = {{"Old", 4, 0.5f}};
    use_tracks({track});

    refresh_track(*app, 0);

    // Only a track with no instrument gets the controller names; an instrument that yields no
    // parameters gets default_param_lane_names() instead.
    EXPECT_EQ(app->project.tracks[0].instrument_params, params_named(default_cc_lane_names()));
    EXPECT_EQ(app->status_text, "untouched");
}

TEST_F(RefreshTrack, ReadsTheFileCarriesStoredValuesAndAppliesTheProgram) {
    Track track = instrument_track(synth_vst3_);
    // stored under another spelling and an old id
    track.instrument_params = {{"level", 999, 0.9f}};
    // 127 is the top program, so it becomes 127 / 127 = 1.0 in the "Program" parameter, whatever
    // default the plug-in gives it.
    track.midi_program = 127;
    use_tracks({track});
    const std::vector<PluginParamInfo> expected = scanned_synth_params();
    // Stops the test here on a failed or short scan, because expected[0] to expected[2] are read
    // below.
    ASSERT_EQ(expected.size(), 3u);

    refresh_track(*app, 0);

    const Track& refreshed = app->project.tracks[0];
    // "Level" keeps 0.9 although its stored name was "level", and its id is now the plug-in's own
    // instead of 999. "Gain dB" had nothing stored and takes its default, narrowed to float
    // because stored values are floats and are compared exactly.
    EXPECT_EQ(refreshed.instrument_params,
              (std::vector<StoredParam>{{"Level", expected[0].id, 0.9f},
                                        {"Gain dB", expected[1].id, static_cast<float>(expected[1].default_value)},
                                        {"Program", expected[2].id, 1.0f}}));
    EXPECT_EQ(app->status_text, "untouched");
    // Listing reads the file; it does not put an instance into the engine.
    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
}

TEST_F(RefreshTrack, PrefersTheLiveInstanceToTheFile) {
    use_tracks({instrument_track(synth_vst3_)});
    // The instance has to be loaded while the file still exists. Once the folder is removed below,
    // only the live instance can supply the names, and a read of the file would show up as an
    // error status.
    ASSERT_TRUE(load_track_plugin(*app, 0, 2).has_value());
    std::filesystem::remove_all(installed(synth_vst3_));

    refresh_track(*app, 0);

    EXPECT_EQ(param_names(app->project.tracks[0].instrument_params), kSynthNames);
    // The track stored no values, so all three were filled in by the refresh.
    EXPECT_EQ(count_values(app->project.tracks[0].instrument_params), 3u);
    EXPECT_EQ(app->status_text, "untouched");
}

TEST_F(RefreshTrack, ClapTrackWithoutIdGetsItsFilesFirstPluginId) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_CLAP))});

    refresh_track(*app, 0);

    // The track was made without a CLAP id; the refresh looks one up in the file and stores it in
    // the track along with the parameters.
    EXPECT_EQ(app->project.tracks[0].instrument_clap_id, "org.velmora.tests.synth");
    EXPECT_EQ(param_names(app->project.tracks[0].instrument_params), kSynthNames);
    EXPECT_EQ(count_ids(app->project.tracks[0].instrument_params), 3u);
    EXPECT_EQ(app->status_text, "untouched");
}

TEST_F(RefreshTrack, PluginWithoutParametersGivesDefaultNamesSilently) {
    // Has to be set before the probe is first loaded or read, and stays set for both rounds of the
    // loop.
    ScopedEnv no_params("VELMORA_PROBE_FAIL", "no_params");
    const std::string probe = install(VELMORA_PROBE_CLAP);

    // Once read from the file, once from a live instance.
    use_tracks({instrument_track(probe), instrument_track(probe)});
    // Only track 1 gets an instance, so the loop takes the file path for track 0 and the live path
    // for track 1.
    ASSERT_TRUE(load_track_plugin(*app, 1, 2).has_value());
    for (std::size_t t : {0u, 1u}) {
        // Set after the load, directly before the refresh, so each round starts from an entry that
        // the default names must replace.
        app->project.tracks[t].instrument_params = {{std::nullopt, 1, 0.5f}};
        refresh_track(*app, t);
        EXPECT_EQ(app->project.tracks[t].instrument_params, params_named(default_param_lane_names())) << t;
    }
    EXPECT_EQ(app->status_text, "untouched");
}

TEST_F(RefreshTrack, BuiltInSamplerHasNoPluginParameters) {
    // This path names a built-in instrument and no file on disk, yet the refresh must not report a
    // missing plug-in.
    use_tracks({instrument_track("native:quillsynth")});
    refresh_track(*app, 0);
    EXPECT_EQ(app->project.tracks[0].instrument_params, params_named(default_param_lane_names()));
    EXPECT_EQ(app->status_text, "untouched");
}

TEST_F(RefreshTrack, FailureFallsBackToDefaultNamesAndReportsTheError) {
    // A bundle folder without a module, a CLAP file that is no module, a
    // CLAP id the file does not hold, and a real plug-in outside the plug-in
    // folders, which must not be opened.
    std::filesystem::create_directories(temp_ / "cwd/synths/Empty/Empty.vst3/Contents/x86_64-linux");
    testing::write_text(temp_ / "cwd/synths/Junk/Junk.clap", "not a module");
    const std::string clap = install(VELMORA_TEST_SYNTH_CLAP);
    struct Case {
        std::string path;
        std::optional<std::string> clap_id;
        std::string status_start;
    };
    // Each status_start is only a prefix. The CLAP case with the unknown id checks no more than
    // the common opening, since the rest of its text is left open here.
    const std::vector<Case> cases{
        {"synths/Empty/Empty.vst3", std::nullopt, "Plugin params unavailable: Plugin error: VST3 binary not found"},
        {"synths/Junk/Junk.clap", std::nullopt, "Plugin params unavailable: CLAP plugin id not found"},
        {clap, "org.velmora.tests.nothing", "Plugin params unavailable: "},
        {VELMORA_TEST_SYNTH_VST3, std::nullopt,
         std::string("Plugin params unavailable: Plugin error: Plugin not found in the plug-in folders: ") +
             VELMORA_TEST_SYNTH_VST3},
    };
    for (const Case& c : cases) {
        Track track = instrument_track(c.path, c.clap_id);
        track.instrument_params = {{"Old", 3, 0.5f}};
        use_tracks({track});
        // The previous case left its own error here; without the reset a refresh that reports
        // nothing could pass on the old text.
        app->status_text = "untouched";

        refresh_track(*app, 0);

        EXPECT_EQ(app->project.tracks[0].instrument_params, params_named(default_param_lane_names())) << c.path;
        EXPECT_TRUE(app->status_text.starts_with(c.status_start)) << c.path << ": " << app->status_text;
        // Makes sure that an error text follows the opening, which the prefix check alone does not
        // show for the unknown CLAP id.
        EXPECT_GT(app->status_text.size(), std::string("Plugin params unavailable: ").size()) << c.path;
    }
}

TEST_F(RefreshTrack, DerivesLanesForStoredChannelNamesThatMatchExactly) {
    Track track = instrument_track(synth_vst3_);
    // Only "Level" yields a lane: "Drive" is no parameter of the synth, and "program" differs from
    // "Program" in its first letter. Lane names are matched more strictly than stored values,
    // which ignore letter case.
    track.automation_channels = {"Level", "Drive", "program"};
    use_tracks({track});

    refresh_track(*app, 0);

    const Track& refreshed = app->project.tracks[0];
    ASSERT_EQ(refreshed.automation_lanes.size(), 1u);
    EXPECT_EQ(refreshed.automation_lanes[0],
              (AutomationLane{.name = "Level",
                              .param_id = refreshed.instrument_params[0].id.value_or(0),
                              .target = AutomationTarget::instrument(),
                              .points = {}}));
}

TEST_F(RefreshTrack, KeepsLanesThatAlreadyExist) {
    Track track = instrument_track(synth_vst3_);
    track.automation_channels = {"Level"};
    // "Level" would yield a lane on a track without lanes. Here one lane exists already, so the
    // list must stay as it is, even though 77 and "Mine" were not taken from the plug-in.
    track.automation_lanes = {AutomationLane{.name = "Mine", .param_id = 77, .target = {}, .points = {{1.0f, 0.5f}}}};
    use_tracks({track});
    const std::vector<AutomationLane> lanes = track.automation_lanes;

    refresh_track(*app, 0);

    EXPECT_EQ(app->project.tracks[0].automation_lanes, lanes);
}

TEST_F(RefreshTrack, TrackThatDoesNotExistChangesNothing) {
    use_tracks({instrument_track(synth_vst3_)});
    const std::vector<Track> before = app->project.tracks;
    // With one track, index 1 is the first one past the end.
    refresh_track(*app, 1);
    EXPECT_EQ(app->project.tracks, before);
    EXPECT_EQ(app->status_text, "untouched");
}

}  // namespace
}  // namespace velmora
