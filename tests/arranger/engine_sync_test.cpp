// The engine's copy of the tracks: kept in place while the track list keeps
// its length, rebuilt when it changes, torn down before a project is replaced.

#include <gtest/gtest.h>

#include "app/shell/daw_app.h"
#include "support/sandboxed_app.h"

namespace velmora {
namespace {

using testing::recording_instance;
using testing::RecordingConnection;

using EngineSync = testing::SandboxedApp;

// The sandbox project has six tracks and six handles, so the sync finds matching counts. The
// instrument planted on handle 1 is the probe: a rebuild would leave that handle empty.
TEST_F(EngineSync, SameTrackCountRefreshesInPlaceAndKeepsInstances) {
    app.track_runtimes[1].instrument = recording_instance(journal, "synth").shared;
    // The note goes into the clip, not into the track's own note list. The sync has to flatten
    // clips into midi_notes first and then publish that list to the handle.
    app.tracks[1].clips[0].midi_notes = {new_piano_roll_note(1.0f, 1.0f, 60, 90)};
    app.tracks[1].level = 0.25f;
    app.tracks[1].solo = true;

    app.sync_tracks_to_engine();

    ASSERT_EQ(app.track_runtimes.size(), 6u);
    EXPECT_TRUE(app.track_runtimes[1].instrument.has_value());
    EXPECT_EQ(**app.track_runtimes[1].state->notes.lock(), app.tracks[1].midi_notes);
    EXPECT_EQ(app.tracks[1].midi_notes.size(), 1u);
    // The fields read level, muted, solo, so this expects 0.25, not muted, soloed.
    EXPECT_EQ(app.engine->track_mix_settings.get()[1], (TrackMixSettings{0.25f, false, true}));
    EXPECT_TRUE(journal->empty());
}

TEST_F(EngineSync, ANewTrackCountRebuildsEveryHandleEmpty) {
    // Track 0 itself stays where it is when the seventh track is added, yet its instrument must
    // still go, because a changed count rebuilds the whole list of handles.
    app.track_runtimes[0].instrument = recording_instance(journal, "synth").shared;
    Track extra;
    extra.name = "Extra";
    extra.level = 0.5f;
    extra.effect_paths = {"a.vst3", "b.vst3"};
    app.tracks.push_back(extra);

    app.sync_tracks_to_engine();

    ASSERT_EQ(app.track_runtimes.size(), 7u);
    for (const TrackRuntime& runtime : app.track_runtimes) EXPECT_FALSE(runtime.instrument.has_value());
    EXPECT_EQ(app.engine->track_mix_settings.get().size(), 7u);
    const auto slots = app.engine->meter_slots.get();
    ASSERT_EQ(slots.size(), 7u);
    // The new track names two effect paths, so its meter slot needs two input and two output
    // meters even though no effect has been loaded.
    EXPECT_EQ(slots[6].effect_in.size(), 2u);
    EXPECT_EQ(slots[6].effect_out.size(), 2u);
}

TEST_F(EngineSync, ResetStopsPlaybackThenRetiresEveryInstanceAndEmptiesTheCaches) {
    app.playing = true;
    app.output_stream = std::make_unique<RecordingConnection>(journal, "output");
    app.track_runtimes[0].instrument = recording_instance(journal, "synth").shared;
    app.track_runtimes[2].effects.push_back(recording_instance(journal, "fx").shared);
    app.plugin_ui_open = true;
    app.plugin_editor_window = PluginEditorWindow{PluginEditorTarget::instrument(0)};
    app.engine->audio_cache.lock()->insert("a.wav", std::make_shared<const DecodedAudio>());
    app.engine->clip_schedule.lock()->push_back(ScheduledAudioClip{});
    app.resume_at = std::chrono::steady_clock::now();

    app.reset_project_runtime();

    // The order matters: the output must be closed before an instance is unloaded, or an audio
    // callback could still be running through it. Instances then go in track order, track 0's
    // instrument before track 2's effect.
    EXPECT_EQ(*journal, (std::vector<std::string>{"close output", "unload synth", "unload fx"}));
    EXPECT_FALSE(app.playing);
    EXPECT_TRUE(app.track_runtimes.empty());
    // Both instances stay listed as retired after their unload has been recorded.
    EXPECT_EQ(app.retired_plugins.size(), 2u);
    EXPECT_FALSE(app.plugin_ui_open);
    EXPECT_FALSE(app.plugin_editor_window.has_value());
    EXPECT_FALSE(app.resume_at.has_value());
    EXPECT_TRUE(app.focus_requested);
    EXPECT_EQ(app.repaint_countdown, 12);
    EXPECT_EQ(app.engine->audio_cache.lock()->entry_count(), 0u);
    EXPECT_TRUE(app.engine->clip_schedule.lock()->empty());
}

TEST_F(EngineSync, NewProjectRetiresTheOldInstancesAndMatchesTheEngineToOneTrack) {
    // Track 3 has no counterpart in the one-track project that follows, so its instance must be
    // retired rather than carried over.
    app.track_runtimes[3].instrument = recording_instance(journal, "synth").shared;

    app.new_project();

    ASSERT_EQ(app.tracks.size(), 1u);
    EXPECT_EQ(app.track_runtimes.size(), 1u);
    EXPECT_EQ(app.engine->track_mix_settings.get(), (std::vector<TrackMixSettings>{{0.8f, false, false}}));
    EXPECT_EQ(app.engine->meter_slots.get().size(), 1u);
    EXPECT_EQ(*journal, (std::vector<std::string>{"unload synth"}));
    EXPECT_EQ(app.retired_plugins.size(), 1u);
}

}  // namespace
}  // namespace velmora
