// Choosing a track's instrument and loading it for the editor, with the real
// test plug-ins copied into the working directory's `synths` folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/track_labels.h"
#include "live/instrument_fixture.h"
#include "support/stored_param_lists.h"
#include "support/stand_in_editor.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

const std::vector<std::string> kSynthNames{"Level", "Gain dB", "Program"};

// The tests put the project and its runtimes in a known state with use_tracks, run a command, then
// check both sides: app->project.tracks holds the saved data and app->track_runtimes the live
// part, matched by index.
class TrackInstrument : public testing::InstrumentFixture {
protected:
    // A track whose stored parameters and state belong to its instrument.
    static Track track_with_history(std::string path) {
        // Id, parameter and state bytes are leftovers with recognisable values, so a test can see
        // whether a command cleared them.
        Track track = instrument_track(std::move(path), "org.old.id");
        track.instrument_params = {{"Old", 3, 0.25f}};
        track.plugin_state_component = std::vector<std::uint8_t>{1, 2};
        track.plugin_state_controller = std::vector<std::uint8_t>{3};
        return track;
    }

    // Reads the atomic flag of the runtime, not the project's track, so it tells whether a change
    // reached the live side. The index t must belong to an existing runtime.
    bool sampler_enabled(std::size_t t) const { return app->track_runtimes[t].state->sampler_enabled.load(); }
};

// ---- change_track_instrument ----

TEST_F(TrackInstrument, ChangeWhilePlayingStopsRetiresTheOldInstanceAndKeepsTheEditorClosed) {
    const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
    // The old instrument is the probe because it logs its component calls, which is how the test
    // follows the old instance after the change.
    use_tracks({track_with_history(install(VELMORA_PROBE_VST3))});
    ASSERT_TRUE(load_track_plugin(*app, 0, 2).has_value());
    testing::open_stand_in_editor(*app, PluginEditorTarget::instrument(0));
    app->plugin_editors.plugin_ui_open = true;
    app->active_track = 0;
    app->live.playing = true;
    app->cursor_beat = 6.0f;
    // Comes after the load and the other setup, so the dirty flag checked below can be set by
    // nothing but the change.
    mark_clean(*app);

    change_track_instrument(*app, 0, synth, std::nullopt);

    EXPECT_TRUE(app->dirty);  // the new instrument is saved data
    EXPECT_FALSE(app->live.playing);
    EXPECT_EQ(app->cursor_beat, 0.0f);
    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
    ASSERT_EQ(app->retired_plugins.size(), 1u);
    // Deactivated, but kept alive while retired.
    EXPECT_NE(last_line("component.setActive").find("state=0"), std::string::npos);
    // position_of gives the log's length when the text is absent, so equality means that terminate
    // has not been called.
    EXPECT_EQ(testing::position_of(probe_log(), "component.terminate"), probe_log().size());
    EXPECT_EQ(app->status_text, "Instrument changed. Press Play to activate it safely.");
    EXPECT_FALSE(app->plugin_editors.plugin_ui_open);
    EXPECT_FALSE(app->plugin_editors.plugin_editor_window != nullptr);
    EXPECT_FALSE(app->active_track.has_value());

    const Track& track = app->project.tracks[0];
    EXPECT_EQ(track.instrument_path, synth);
    EXPECT_EQ(track.instrument_clap_id, std::nullopt);
    // The synth's real parameters are Level, Gain dB and Program. These five general names show
    // that the change while playing did not load it.
    EXPECT_EQ(track.instrument_params, params_named({"Gain", "Cutoff", "Resonance", "Attack", "Release"}));
    EXPECT_FALSE(track.plugin_state_component.has_value());
    EXPECT_FALSE(track.plugin_state_controller.has_value());
}

TEST_F(TrackInstrument, ChangeWhileStoppedReopensAnOpenEditorAndActivatesTheTrack) {
    const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
    use_tracks({track_with_history("native:quillsynth"), instrument_track(std::nullopt)});
    testing::open_stand_in_editor(*app, PluginEditorTarget::instrument(0));
    app->plugin_editors.plugin_ui_open = true;
    app->plugin_editors.plugin_ui_hidden = true;
    app->status_text = "before";

    change_track_instrument(*app, 0, synth, std::nullopt);

    EXPECT_FALSE(app->plugin_editors.plugin_editor_window != nullptr);  // the next frame opens it anew
    EXPECT_EQ(app->plugin_editors.plugin_editor_target, PluginEditorTarget::instrument(0));
    EXPECT_FALSE(app->plugin_editors.plugin_ui_hidden);
    EXPECT_TRUE(app->plugin_editors.plugin_ui_open);
    EXPECT_EQ(app->active_track, 0u);
    // Unlike the change while playing, this one loads the synth at once, so the track gets the
    // plug-in's real parameter list.
    EXPECT_EQ(testing::param_names(app->project.tracks[0].instrument_params), kSynthNames);
    EXPECT_EQ(count_ids(app->project.tracks[0].instrument_params), 3u);
    EXPECT_EQ(app->status_text, "before");
}

TEST_F(TrackInstrument, OnlyThisTracksInstrumentEditorIsClosedAndReopened) {
    // Both are near misses of instrument(0): the first shares the track but is an effect, the
    // second is an instrument but on track 1.
    const std::vector<PluginEditorTarget> others{PluginEditorTarget::effect(0, 0), PluginEditorTarget::instrument(1)};
    for (const PluginEditorTarget& other : others) {
        use_tracks({instrument_track(std::nullopt), instrument_track(std::nullopt)});
        testing::open_stand_in_editor(*app, other);
        app->plugin_editors.plugin_editor_target = other;
        app->plugin_editors.plugin_ui_open = true;

        change_track_instrument(*app, 0, "native:quillsynth", std::nullopt);

        ASSERT_TRUE(app->plugin_editors.plugin_editor_window != nullptr) << to_string(other);
        EXPECT_EQ(app->plugin_editors.plugin_editor_window->target, other);
        EXPECT_EQ(app->plugin_editors.plugin_editor_target, other);
        EXPECT_TRUE(app->plugin_editors.plugin_ui_open);
    }
}

TEST_F(TrackInstrument, ClosedEditorStaysClosedAfterAChangeWhileStopped) {
    use_tracks({instrument_track(std::nullopt)});

    change_track_instrument(*app, 0, "native:quillsynth", std::nullopt);

    EXPECT_FALSE(app->plugin_editors.plugin_ui_open);
    // The change must not pick an editor target by itself when none was set, though it still makes
    // the track active.
    EXPECT_FALSE(app->plugin_editors.plugin_editor_target.has_value());
    EXPECT_EQ(app->active_track, 0u);
}

TEST_F(TrackInstrument, TheBuiltInSamplerBringsItsDefaultStateAndTakesItAway) {
    const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
    Track track = instrument_track(synth);
    // Starts without sampler state, so the default state found below must come from the change.
    track.quillsynth.reset();
    use_tracks({track});

    change_track_instrument(*app, 0, "native:quillsynth", std::nullopt);
    EXPECT_EQ(app->project.tracks[0].quillsynth, default_quillsynth_state());
    EXPECT_TRUE(sampler_enabled(0));
    // The project's state is not enough: the runtime must hold a sampler state too once its flag
    // is on.
    EXPECT_NE(app->track_runtimes[0].state->sampler_state.get(), nullptr);

    change_track_instrument(*app, 0, synth, std::nullopt);
    EXPECT_FALSE(app->project.tracks[0].quillsynth.has_value());
    EXPECT_FALSE(sampler_enabled(0));
}

TEST_F(TrackInstrument, ChangingATrackThatDoesNotExistOnlyStopsPlayback) {
    use_tracks({instrument_track(std::nullopt)});
    app->live.playing = true;
    const std::vector<Track> before = app->project.tracks;

    // Index 5 is past the one track. Playback stops all the same, so the stop does not depend on
    // the index being valid.
    change_track_instrument(*app, 5, "native:quillsynth", std::nullopt);

    EXPECT_FALSE(app->live.playing);
    EXPECT_EQ(app->project.tracks, before);
}

// ---- load_track_plugin ----

TEST_F(TrackInstrument, DeletedInstrumentFileIsClearedFromTheTrack) {
    const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
    use_tracks({track_with_history(synth)});
    // Removal is recursive because a VST3 plug-in is a bundle directory, not a single file.
    std::filesystem::remove_all(installed(synth));

    EXPECT_FALSE(load_track_plugin(*app, 0, 2).has_value());

    const Track& track = app->project.tracks[0];
    EXPECT_FALSE(track.instrument_path.has_value());
    EXPECT_FALSE(track.instrument_clap_id.has_value());
    EXPECT_FALSE(track.plugin_state_component.has_value());
    EXPECT_FALSE(track.plugin_state_controller.has_value());
    // With no instrument left, the track falls back to a list of MIDI controllers instead of
    // keeping the old plug-in's parameters.
    EXPECT_EQ(track.instrument_params,
              params_named({"CC1 Modwheel", "CC7 Volume", "CC10 Pan", "CC11 Expression", "CC64 Sustain"}));
    EXPECT_EQ(app->status_text, "Missing instrument cleared: VelmoraTestSynth");
}

TEST_F(TrackInstrument, PluginOutsideThePluginFoldersIsTreatedAsMissing) {
    // Proves the file is there, so the clearing below is due to its place and not to its absence.
    ASSERT_TRUE(std::filesystem::exists(VELMORA_TEST_SYNTH_VST3));
    use_tracks({instrument_track(VELMORA_TEST_SYNTH_VST3)});

    EXPECT_FALSE(load_track_plugin(*app, 0, 2).has_value());

    EXPECT_FALSE(app->project.tracks[0].instrument_path.has_value());
    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
    EXPECT_EQ(app->status_text, "Missing instrument cleared: VelmoraTestSynth");
}

TEST_F(TrackInstrument, SecondCallGivesTheInstanceTheFirstLoaded) {
    use_tracks({instrument_track(install(VELMORA_PROBE_CLAP))});

    const auto first = load_track_plugin(*app, 0, 2);
    const auto second = load_track_plugin(*app, 0, 2);

    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    // One init for two calls shows that the second returned the loaded instance and created no
    // other.
    EXPECT_EQ(count_of(probe_log(), "plugin.init"), 1u);
    EXPECT_TRUE(app->track_runtimes[0].instrument.has_value());
}

TEST_F(TrackInstrument, LoadsAVst3InstrumentWithTheRequestedOutputs) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_VST3))});

    const auto instance = load_track_plugin(*app, 0, 2);

    ASSERT_TRUE(instance.has_value());
    // The pair is inputs then outputs: the synth takes no audio in and gets the two channels asked
    // for.
    EXPECT_EQ(shared_plugin_channels(*instance), (std::pair<std::size_t, std::size_t>{0, 2}));
}

TEST_F(TrackInstrument, ClapWithoutStoredIdLoadsAndStoresTheFirstPluginId) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_CLAP))});

    const auto instance = load_track_plugin(*app, 0, 2);

    ASSERT_TRUE(instance.has_value());
    EXPECT_EQ(app->project.tracks[0].instrument_clap_id, "org.velmora.tests.synth");
}

TEST_F(TrackInstrument, ClapOutputsAreAtLeastOneAndAtMostSixteen) {
    const std::string clap = install(VELMORA_TEST_SYNTH_CLAP);
    // Pairs of outputs asked for and outputs expected: 0 is raised to 1 and 40 is cut to 16.
    for (const auto& [asked, outputs] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {40, 16}}) {
        // New tracks for each pass, since a second call on a loaded track returns the first
        // instance with its old channel count.
        use_tracks({instrument_track(clap)});
        const auto instance = load_track_plugin(*app, 0, asked);
        ASSERT_TRUE(instance.has_value()) << asked;
        EXPECT_EQ(shared_plugin_channels(*instance).second, outputs) << asked;
    }
}

TEST_F(TrackInstrument, LoadFailureGivesNothingAndNoMessage) {
    use_tracks({instrument_track(install(VELMORA_TEST_SYNTH_CLAP), "org.velmora.tests.nothing")});
    app->status_text = "before";

    EXPECT_FALSE(load_track_plugin(*app, 0, 2).has_value());

    EXPECT_FALSE(app->track_runtimes[0].instrument.has_value());
    // The module exists but has no such plug-in. That counts as a failed load, not as a missing
    // instrument, so the stored id stays.
    EXPECT_EQ(app->project.tracks[0].instrument_clap_id, "org.velmora.tests.nothing");
    EXPECT_EQ(app->status_text, "before");
}

TEST_F(TrackInstrument, GivesNothingWithoutALoadableInstrument) {
    const std::string synth = install(VELMORA_TEST_SYNTH_VST3);
    use_tracks({instrument_track(std::nullopt), instrument_track("native:quillsynth"), instrument_track(synth)});
    // Leaves three tracks with two runtimes; indexes 0 and 1 still match.
    app->track_runtimes.pop_back();  // the third track has no engine handle
    app->status_text = "before";

    EXPECT_FALSE(load_track_plugin(*app, 0, 2).has_value());
    EXPECT_FALSE(load_track_plugin(*app, 1, 2).has_value());
    EXPECT_FALSE(load_track_plugin(*app, 2, 2).has_value());
    // Index 3 is past the end of both lists; it gives nothing instead of reading out of range.
    EXPECT_FALSE(load_track_plugin(*app, 3, 2).has_value());

    EXPECT_EQ(app->project.tracks[1].instrument_path, "native:quillsynth");
    EXPECT_EQ(app->project.tracks[2].instrument_path, synth);
    EXPECT_EQ(app->status_text, "before");
}

}  // namespace
}  // namespace velmora
