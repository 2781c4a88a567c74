// The application object: the demo project it starts with, the unsaved-
// changes clock, the project end, and the order of its shutdown.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "app/model/plugin_path_kinds.h"
#include "app/model/track_labels.h"
#include "app/shell/daw_app.h"
#include "app/shell/demo_project.h"
#include "support/sandboxed_app.h"
#include "support/stand_in_editor.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::recording_instance;
using testing::RecordingConnection;

using DawAppTest = testing::SandboxedApp;

TEST_F(DawAppTest, StartsWithTheDemoProject) {
    EXPECT_EQ(app.project.name, "Velmora Demo");
    EXPECT_EQ(app.status_text, "Ready");
    EXPECT_FALSE(app.dirty);
    EXPECT_TRUE(app.project_path.empty());

    // The order matters: position i also selects the kit in kDemoKits and the clip id checked
    // below.
    const char* names[] = {"RippleSynth", "AmberSynth", "VelvetSynth", "CobaltSynth", "GlassSynth", "PulseSynth"};
    ASSERT_EQ(app.project.tracks.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        const Track& track = app.project.tracks[i];
        EXPECT_EQ(track.name, names[i]);
        EXPECT_EQ(track.instrument_path, std::string(kQuillSynthPath));
        EXPECT_EQ(track.quillsynth, demo_kit_state(kDemoKits[i], demo_sample_kits_folder()));
        EXPECT_EQ(track.level, 0.8f);
        EXPECT_FALSE(track.muted || track.solo);
        EXPECT_EQ(track.instrument_params, params_named(default_param_lane_names()));
        EXPECT_TRUE(track.effects.empty());
        ASSERT_EQ(track.clips.size(), 1u);
        const Clip& clip = track.clips[0];
        // Clip ids count from 1 but track indexes from 0: the clip of track 0 has id 1, that of
        // track 5 has id 6.
        EXPECT_EQ(clip.id, i + 1);
        EXPECT_EQ(clip.track, i);
        EXPECT_EQ(clip.name, names[i]);
        EXPECT_TRUE(clip.is_midi);
        EXPECT_EQ(clip.start_beats, 0.0f);
        // Only the first clip carries the melody. The source is as long as the clip, so the clip
        // plays it once without repeating.
        const float length = i == 0 ? 64.0f : 8.0f;
        EXPECT_EQ(clip.length_beats, length);
        EXPECT_EQ(clip.midi_source_beats, length);
        EXPECT_EQ(clip.midi_notes.empty(), i != 0);
        EXPECT_FALSE(clip.link_id || clip.audio_path || clip.audio_key || clip.audio_bpm);
    }

    const std::vector<PianoRollNote>& melody = app.project.tracks[0].clips[0].midi_notes;
    ASSERT_EQ(melody.size(), 30u);
    // These literal notes pin the melody itself. The comparison with demo_melody() below would
    // still pass if that function and the demo project changed together.
    EXPECT_EQ(melody.front(), new_piano_roll_note(0.0f, 2.0f, 62, 100));
    EXPECT_EQ(melody[14], new_piano_roll_note(28.0f, 4.0f, 62, 100));
    EXPECT_EQ(melody.back(), new_piano_roll_note(60.0f, 4.0f, 62, 100));
    EXPECT_EQ(melody, demo_melody());
    for (const PianoRollNote& note : melody) {
        EXPECT_EQ(note.pan, 0.0f);
        EXPECT_EQ(note.cutoff, 0.5f);
        EXPECT_EQ(note.resonance, 0.0f);
    }

    // The selected clip is given by its id, the selected track by its index, so 1 and 0 refer to
    // the same track's clip.
    EXPECT_EQ(app.selected_clip, 1u);
    EXPECT_EQ(app.selected_track, 0u);
    EXPECT_EQ(app.selected_clips, (std::set<std::uint64_t>{1}));
    // The 64-beat clip sets the end, and the last note, at 60 for 4 beats, reaches the same beat.
    // The 8-beat clips do not matter.
    EXPECT_EQ(project_end_beats(app), 64.0f);
}

TEST_F(DawAppTest, EngineHandlesMatchTheDemoTracks) {
    EXPECT_EQ(app.track_runtimes.size(), 6u);
    const auto mix = app.engine->track_mix_settings.get();
    ASSERT_EQ(mix.size(), 6u);
    for (const TrackMixSettings& track : mix) EXPECT_EQ(track, (TrackMixSettings{0.8f, false, false}));
    EXPECT_EQ(app.engine->meter_slots.get().size(), 6u);
    EXPECT_EQ(app.engine->tempo(), 120.0f);
    EXPECT_EQ(app.engine->test_tone_freq.load(), 440.0f);
    auto cache = app.engine->audio_cache.lock();
    // 512 * 1024 * 1024 bytes, that is 512 MiB.
    EXPECT_EQ(cache->max_bytes(), 536870912u);
    EXPECT_EQ(cache->max_entries(), 256u);
    EXPECT_EQ(cache->entry_count(), 0u);
}

TEST_F(DawAppTest, DemoClipNotesReachTheTracksAndTheEngine) {
    // The loop indexes both lists with one i, so their sizes must agree first.
    ASSERT_EQ(app.track_runtimes.size(), app.project.tracks.size());
    for (std::size_t i = 0; i < app.project.tracks.size(); ++i) {
        SCOPED_TRACE(app.project.tracks[i].name);
        // The clips start at beat 0, so the flat list is the clip's notes.
        EXPECT_EQ(app.project.tracks[i].midi_notes, app.project.tracks[i].clips[0].midi_notes);
        // The engine's copy must match the track's flat list, which matches the clip: the same
        // notes are seen at all three stages.
        EXPECT_EQ(*app.track_runtimes[i].state->notes.get(), app.project.tracks[i].midi_notes);
    }
    EXPECT_EQ(app.project.tracks[0].midi_notes, demo_melody());
}

TEST_F(DawAppTest, ProjectEndCoversClipsAndTrackNotes) {
    // Two tracks without clips or notes of their own.
    app.project.tracks = std::vector<Track>(2);
    // Tracks alone do not move the end, which is 0 without clips and notes.
    EXPECT_EQ(project_end_beats(app), 0.0f);

    Clip clip;
    clip.start_beats = 4.0f;
    clip.length_beats = 8.0f;
    app.project.tracks[0].clips = {clip};
    // Start plus length: 4 + 8 = 12.
    EXPECT_EQ(project_end_beats(app), 12.0f);

    // A note of the track's own list past every clip extends the end.
    app.project.tracks[1].midi_notes = {new_piano_roll_note(10.0f, 6.5f, 60, 100)};
    // The note ends at 10 + 6.5 = 16.5, past the clip's end at 12, although it is on another
    // track.
    EXPECT_EQ(project_end_beats(app), 16.5f);

    // An end that is not a number never wins.
    clip.length_beats = std::numeric_limits<float>::quiet_NaN();
    // Track 0 holds its own copy of the clip and still ends at 12. This one ends at 4 + NaN, which
    // is NaN, so the note's 16.5 must stand.
    app.project.tracks[1].clips = {clip};
    EXPECT_EQ(project_end_beats(app), 16.5f);
}

TEST_F(DawAppTest, TheFirstEditOfAnUnsavedRunIsWhatAutosaveCountsFrom) {
    // The app's clock reads this variable by reference, so the test moves time by changing it and
    // never has to wait.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::seconds(100);
    app.clock = [&] { return now; };

    mark_dirty(app);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.last_edit_time, now);
    const auto first = now;
    now += std::chrono::seconds(30);
    mark_dirty(app);
    // The second edit comes at 130 s, but the time stays at 100 s. If each edit moved it, steady
    // editing would keep putting off an autosave counted from it.
    EXPECT_EQ(app.last_edit_time, first);

    mark_clean(app);
    EXPECT_FALSE(app.dirty);
    EXPECT_FALSE(app.last_edit_time.has_value());
    mark_dirty(app);
    // Saving cleared the time, so this edit starts a new run and is stamped 130 s.
    EXPECT_EQ(app.last_edit_time, now);
}

TEST_F(DawAppTest, UnloadAllPreparesLiveInstancesAndReleasesRetiredOnesInOrder) {
    // Two runtimes are enough to show the order across tracks: the first has an instrument and two
    // effects, the second only an effect.
    app.track_runtimes.resize(2);
    app.track_runtimes[0].instrument = recording_instance(journal, "synth0").shared;
    app.track_runtimes[0].effects.push_back(recording_instance(journal, "fx0a").shared);
    app.track_runtimes[0].effects.push_back(recording_instance(journal, "fx0b").shared);
    app.track_runtimes[1].effects.push_back(recording_instance(journal, "fx1").shared);
    app.retired_plugins.push_back(recording_instance(journal, "retired").shared);

    unload_all_plugins(app);

    // There are two passes: all live instances are unloaded before the first is released. Both
    // passes go track by track, with the instrument ahead of its effects. The retired instance is
    // only released, and comes last.
    EXPECT_EQ(*journal, (std::vector<std::string>{"unload synth0", "unload fx0a", "unload fx0b", "unload fx1",
                                                  "release synth0", "release fx0a", "release fx0b", "release fx1",
                                                  "release retired"}));
    // No handle to a released instance may stay behind in the runtimes or in the retired list.
    EXPECT_FALSE(app.track_runtimes[0].instrument.has_value());
    EXPECT_TRUE(app.track_runtimes[0].effects.empty());
    EXPECT_TRUE(app.retired_plugins.empty());
}

TEST_F(DawAppTest, ReleasingWhilePlayingClosesTheStreamBeforeAnyPluginUnloads) {
    {
        // A second app in a scope of its own, so that its destructor has finished, and written to
        // the journal, before the check below.
        DawApp released;
        // Marks playback as running, so that the destructor has something to stop.
        released.live.playing = true;
        released.live.output_stream = std::make_unique<RecordingConnection>(journal, "output");
        released.live.input_stream = std::make_unique<RecordingConnection>(journal, "input");
        released.live.startup_sound = std::make_unique<RecordingConnection>(journal, "startup sound");
        // Index 2 exists because a new app starts with the six demo tracks and a runtime for each.
        released.track_runtimes[2].instrument = recording_instance(journal, "synth").shared;
        released.plugin_editors.plugin_ui_open = true;
        // The editor is open on the same instrument, so the shutdown has to deal with a plugin
        // whose window is still in use. The expected order is input, output, the instrument's
        // unload and release, and the startup sound last.
        testing::open_stand_in_editor(released, PluginEditorTarget::instrument(2));
    }
    // The stop sends its note-offs through the instrument while it is loaded.
    EXPECT_EQ(*journal, (std::vector<std::string>{"close input", "close output", "unload synth", "release synth",
                                                  "close startup sound"}));
}

}  // namespace
}  // namespace velmora
