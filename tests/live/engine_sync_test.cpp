// The engine's copy of the tracks: kept in place while the track list keeps
// its length, rebuilt when it changes, torn down before a project is replaced.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"
#include "support/parked_handles.h"
#include "support/sandboxed_app.h"
#include "support/effect_slots.h"
#include "support/stand_in_editor.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_notes_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {
namespace {

using testing::recording_instance;
using testing::RecordingConnection;

using EngineSync = testing::SandboxedApp;

// The instrument is put on a track that already has an engine handle, so it survives only if the
// sync writes into the existing handles. Six project tracks meet six handles here, which is the
// case that may not rebuild.
TEST_F(EngineSync, SameTrackCountRefreshesInPlaceAndKeepsInstances) {
    app.track_runtimes[1].instrument = recording_instance(journal, "synth").shared;
    // The note goes into the clip only. The sync flattens the clips into the track's own
    // midi_notes and hands that list to the engine, which is why both are checked below.
    app.project.tracks[1].clips[0].midi_notes = {new_piano_roll_note(1.0f, 1.0f, 60, 90)};
    app.project.tracks[1].level = 0.25f;
    app.project.tracks[1].solo = true;

    sync_tracks_to_engine(app);

    ASSERT_EQ(app.track_runtimes.size(), 6u);
    EXPECT_TRUE(app.track_runtimes[1].instrument.has_value());
    EXPECT_EQ(**app.track_runtimes[1].state->notes.lock(), app.project.tracks[1].midi_notes);
    EXPECT_EQ(app.project.tracks[1].midi_notes.size(), 1u);
    EXPECT_EQ(app.engine->track_mix_settings.get()[1], (TrackMixSettings{0.25f, false, true}));
    // A recording instance writes an "unload" line when it is retired, so an empty journal shows
    // that the synth was left alone and not unloaded and put back.
    EXPECT_TRUE(journal->empty());
}

// One track more than there are handles: 6 + 1 = 7. The handle list is then replaced as a whole,
// so track 0 loses its instrument although the new track was added behind it.
TEST_F(EngineSync, ANewTrackCountRebuildsEveryHandleEmpty) {
    app.track_runtimes[0].instrument = recording_instance(journal, "synth").shared;
    Track extra;
    extra.name = "Extra";
    extra.level = 0.5f;
    extra.effects = {testing::effect_slot("a.vst3"), testing::effect_slot("b.vst3")};
    app.project.tracks.push_back(extra);

    sync_tracks_to_engine(app);

    ASSERT_EQ(app.track_runtimes.size(), 7u);
    for (const TrackRuntime& runtime : app.track_runtimes) EXPECT_FALSE(runtime.instrument.has_value());
    EXPECT_EQ(app.engine->track_mix_settings.get().size(), 7u);
    const auto slots = app.engine->meter_slots.get();
    ASSERT_EQ(slots.size(), 7u);
    // Each effect has one input and one output meter entry, so the two effects of the new track,
    // at index 6, give two of each.
    EXPECT_EQ(slots[6].effect_in.size(), 2u);
    EXPECT_EQ(slots[6].effect_out.size(), 2u);
}

// Every piece of runtime state is filled first, since an empty cache or a closed editor afterwards
// would prove nothing if it had started that way.
TEST_F(EngineSync, ResetStopsPlaybackThenRetiresEveryInstanceAndEmptiesTheCaches) {
    app.live.playing = true;
    app.live.output_stream = std::make_unique<RecordingConnection>(journal, "output");
    app.track_runtimes[0].instrument = recording_instance(journal, "synth").shared;
    app.track_runtimes[2].effects.push_back(recording_instance(journal, "fx").shared);
    app.plugin_editors.plugin_ui_open = true;
    testing::open_stand_in_editor(app, PluginEditorTarget::instrument(0));
    app.engine->audio_cache.lock()->insert("a.wav", std::make_shared<const DecodedAudio>());
    app.engine->clip_schedule.lock()->push_back(ScheduledAudioClip{});
    app.live.resume_at = std::chrono::steady_clock::now();

    reset_project_runtime(app);

    // The order is the point of this check. The output callback may still be processing the
    // instances, so the stream has to be closed before any of them is unloaded.
    EXPECT_EQ(*journal, (std::vector<std::string>{"close output", "unload synth", "unload fx"}));
    EXPECT_FALSE(app.live.playing);
    EXPECT_TRUE(app.track_runtimes.empty());
    // Unloading does not release: both instances are parked in retired_plugins, even though the
    // handles that held them are gone.
    EXPECT_EQ(app.retired_plugins.size(), 2u);
    EXPECT_FALSE(app.plugin_editors.plugin_ui_open);
    EXPECT_FALSE(app.plugin_editors.plugin_editor_window != nullptr);
    EXPECT_FALSE(app.live.resume_at.has_value());
    EXPECT_TRUE(app.window.focus_requested);
    EXPECT_EQ(app.window.repaint_countdown, 12);
    EXPECT_EQ(app.engine->audio_cache.lock()->entry_count(), 0u);
    EXPECT_TRUE(app.engine->clip_schedule.lock()->empty());
}

// The map and the order list hold the same keys, so they have to be emptied together; a key left
// in only one of them would put the two out of step.
TEST_F(EngineSync, ResetForgetsMeasuredFileDurations) {
    app.clip_caches.audio_duration_cache["/music/a.wav"] = 2.5f;
    app.clip_caches.audio_duration_order = {"/music/a.wav"};

    reset_project_runtime(app);

    EXPECT_TRUE(app.clip_caches.audio_duration_cache.empty());
    EXPECT_TRUE(app.clip_caches.audio_duration_order.empty());
}

// The journal must hold exactly one line: the old synth is unloaded once, although a new project
// both tears down the old runtime and brings the engine to a different track count.
TEST_F(EngineSync, NewProjectRetiresTheOldInstancesAndMatchesTheEngineToOneTrack) {
    app.track_runtimes[3].instrument = recording_instance(journal, "synth").shared;

    new_project(app);

    ASSERT_EQ(app.project.tracks.size(), 1u);
    EXPECT_EQ(app.track_runtimes.size(), 1u);
    EXPECT_EQ(app.engine->track_mix_settings.get(), (std::vector<TrackMixSettings>{{0.8f, false, false}}));
    EXPECT_EQ(app.engine->meter_slots.get().size(), 1u);
    EXPECT_EQ(*journal, (std::vector<std::string>{"unload synth"}));
    EXPECT_EQ(app.retired_plugins.size(), 1u);
}

TEST_F(EngineSync, ANewTrackCountRetiresTheOldInstancesInsteadOfReleasingThem) {
    // The audio callback may still hold the old handles' instances.
    app.track_runtimes[0].instrument = recording_instance(journal, "synth").shared;
    app.track_runtimes[4].effects.push_back(recording_instance(journal, "fx").shared);
    // Only track 5 goes away, while the instances sit on tracks 0 and 4, which both remain. They
    // are retired all the same, because a rebuild carries no instance over to the new handles.
    app.project.tracks.pop_back();

    sync_tracks_to_engine(app);

    EXPECT_EQ(*journal, (std::vector<std::string>{"unload synth", "unload fx"}));
    EXPECT_EQ(app.retired_plugins.size(), 2u);
    EXPECT_EQ(app.track_runtimes.size(), 5u);
    for (const TrackRuntime& runtime : app.track_runtimes) EXPECT_TRUE(runtime.effects.empty());
}

TEST_F(EngineSync, SameTrackCountPushesLanesBypassAndSamplerState) {
    app.project.tracks[0].automation_lanes.push_back({"Gain", 1, AutomationTarget::instrument(), {{0, 0.5f}}});
    // The bypass flags reach the engine as one bool for each effect, in effect order, so a
    // bypassed slot followed by a plain one becomes {true, false}.
    app.project.tracks[0].effects = {testing::bypassed(EffectSlot{}), EffectSlot{}};
    // The instrument path decides whether the engine's sampler is on. Clearing the state on this
    // track and on track 2 shows that the default state is filled in for the sampler path and not
    // for a plug-in path.
    app.project.tracks[3].instrument_path = std::string(kQuillSynthPath);
    app.project.tracks[3].quillsynth.reset();
    // A plug-in track: the demo's tracks all start on the sampler.
    app.project.tracks[2].instrument_path = "synths/Other/Other.vst3";
    app.project.tracks[2].quillsynth.reset();

    sync_tracks_to_engine(app);

    EXPECT_EQ(**app.track_runtimes[0].state->automation_lanes.lock(), app.project.tracks[0].automation_lanes);
    EXPECT_EQ(*app.track_runtimes[0].state->effect_bypass.lock(), (std::vector<bool>{true, false}));
    ASSERT_TRUE(app.project.tracks[3].quillsynth.has_value());  // a sampler track without state gets the default
    EXPECT_EQ(*app.project.tracks[3].quillsynth, default_quillsynth_state());
    EXPECT_TRUE(app.track_runtimes[3].state->sampler_enabled.load());
    EXPECT_FALSE(app.track_runtimes[2].state->sampler_enabled.load());
    EXPECT_FALSE(app.project.tracks[2].quillsynth.has_value());
}

TEST_F(EngineSync, MeterSlotsFollowTheTrackCountAndEffectCounts) {
    // The sizes start out wrong in both directions: nine slots for six tracks, and on track 0
    // three inputs and one output for what will be two effects.
    app.engine->meter_slots.with([](std::vector<TrackMeterSlot>& slots) {
        slots.resize(9);
        slots[0].effect_in = {0.4f, 0.5f, 0.6f};
        slots[0].effect_out = {0.1f};
    });
    app.project.tracks[0].effects = {testing::effect_slot("a.vst3"), testing::effect_slot("b.vst3")};

    sync_engine_meter_slots(app);

    const std::vector<TrackMeterSlot> slots = app.engine->meter_slots.get();
    ASSERT_EQ(slots.size(), 6u);
    // The readings that still have an effect keep their values; a sync that cleared the slots
    // would make the meters drop to zero for a moment.
    EXPECT_EQ(slots[0].effect_in, (std::vector<float>{0.4f, 0.5f}));  // surplus entries dropped
    EXPECT_EQ(slots[0].effect_out, (std::vector<float>{0.1f, 0.0f}));  // new entries 0
    EXPECT_TRUE(slots[1].effect_in.empty());
}

// Makes a slot as the engine shares it: immutable and reference counted, so a block can keep its
// copy while the list changes. In the lists below the index is the track, and a null entry means
// nothing is launched there.
SharedPerformanceSlot launched(const Clip& clip, std::size_t track) {
    PerformanceSlot slot;
    slot.clip = clip;
    slot.track = track;
    return std::make_shared<const PerformanceSlot>(slot);
}

TEST_F(EngineSync, MixSettingsThenRoutesAndPerformanceStateFollowTheTracks) {
    // Demo: clip id i + 1 on track i. Track 5 goes away; clip 2 moves to track 3.
    const Clip on_track_0 = app.project.tracks[0].clips[0];
    const Clip moving = app.project.tracks[1].clips[0];
    const Clip on_removed_track = app.project.tracks[5].clips[0];
    app.engine->performance_slots->set({launched(on_track_0, 0), launched(moving, 1), nullptr, nullptr, nullptr,
                                        launched(on_removed_track, 5)});
    app.project.tracks[3].clips.push_back(moving);
    app.project.tracks[1].clips.clear();
    app.project.tracks.pop_back();
    app.project.tracks[2].muted = true;
    app.project.tracks[4].level = 0.3f;
    // After the last track is removed the valid indices are 0 to 4. The first link ends on the
    // highest one that is left and stays; the second starts at 5 and has to go.
    NodeRouteLink kept;
    kept.to_track = 4;
    NodeRouteLink dangling;
    dangling.from_track = 5;
    app.project.node_routes = {kept, dangling};
    // The settings are keyed by clip id. Clip 1 is still on track 0, while clip 6 went away with
    // track 5, so its settings and the focus on it must both be dropped.
    app.project.performance_clip_settings = {{1, {}}, {6, {}}};
    app.performance_view.performance_focus_clip = 6;

    // This one call also cleans up what refers to tracks and clips: routes, performance settings,
    // focus and launched slots. The routes are pruned in the project itself, and the engine gets
    // the same list.
    publish_track_mix_settings(app);

    EXPECT_EQ(app.engine->track_mix_settings.get(),
              (std::vector<TrackMixSettings>{
                  {0.8f, false, false}, {0.8f, false, false}, {0.8f, true, false}, {0.8f, false, false},
                  {0.3f, false, false}}));
    EXPECT_EQ(app.project.node_routes, (std::vector<NodeRouteLink>{kept}));
    EXPECT_EQ(app.engine->routes.get(), app.project.node_routes);
    EXPECT_EQ(app.project.performance_clip_settings.size(), 1u);
    EXPECT_TRUE(app.project.performance_clip_settings.contains(1));
    EXPECT_FALSE(app.performance_view.performance_focus_clip.has_value());
    const std::vector<SharedPerformanceSlot> slots = app.engine->performance_slots->get();
    ASSERT_EQ(slots.size(), 5u);
    ASSERT_NE(slots[0], nullptr);
    EXPECT_EQ(slots[0]->clip.id, 1u);
    // Clip 2 still exists in the project, so looking for its id alone would keep the slot; it has
    // to be found on the track it was launched on.
    EXPECT_EQ(slots[1], nullptr);  // its clip now lives on another track
}

// What leaves the engine's shared lists while a block may still hold it (a
// launched clip dropped by the sync or by a stop, a scheduled clip's path
// replaced by a refresh) outlives the block's copy: the main thread releases it.
TEST_F(EngineSync, WhatLeavesTheSharedListsWaitsForTheMainThread) {
    // A copy and not a reference, because the first case clears the clips of track 0 and the
    // second case launches the same clip again.
    const Clip first_clip = app.project.tracks[0].clips[0];
    // Launches the clip and returns a second owner of the slot, which plays the part of the
    // block's copy. As a pointer to const void it shares ownership without naming the type, so
    // slots and path strings fit the same table.
    const auto launch_on_track_0 = [&] {
        app.engine->performance_slots->set({launched(first_clip, 0), nullptr, nullptr, nullptr, nullptr, nullptr});
        return std::shared_ptr<const void>(app.engine->performance_slots->get()[0]);
    };
    const struct {
        const char* what;
        std::function<std::shared_ptr<const void>()> held_by_block;
        std::function<void()> leave;
    } cases[] = {
        {"a launched clip whose clip is gone", launch_on_track_0,
         [&] {
             app.project.tracks[0].clips.clear();
             reconcile_track_links(app);
         }},
        {"a launched clip at a stop", launch_on_track_0, [&] { stop_playback(app); }},
        {"a scheduled clip's path",
         [&] {
             // The local clip is gone when the lambda returns, which leaves two owners of the
             // path: the engine's schedule and the returned pointer.
             ScheduledAudioClip clip;
             clip.path = std::make_shared<const std::string>("a.wav");
             app.engine->clip_schedule.set({clip});
             app.live.playing = true;
             return std::shared_ptr<const void>(clip.path);
         },
         [&] { refresh_engine_audio_clips(app); }},
    };
    for (const auto& c : cases) {
        // held_by_block() is evaluated as an argument, so the item is in the engine's list and
        // held before the helper can run the step that removes it.
        testing::expect_parked_until_released(c.held_by_block(), c.leave, [&] { app.engine->retired.release_unused(); },
                                              c.what);
    }
}

// The full sync sizes each track's working lists for the densest passage a
// block of the stream can meet at the project's tempo: here 600 notes within
// a few samples, which no single instant holds.
TEST_F(EngineSync, TheSyncMakesRoomForTheDensestBlockOfEachTrack) {
    Clip& clip = app.project.tracks[2].clips[0];
    clip.midi_notes.clear();
    for (int i = 0; i < 600; ++i) {
        // The last note starts 599 x 0.00001, about 0.006 beats, after the first, and each lasts 2
        // beats. Counting the note starts at any one instant would therefore find far fewer than
        // 600.
        clip.midi_notes.push_back(new_piano_roll_note(clip.start_beats + 0.00001f * static_cast<float>(i), 2.0f, 60, 90));
    }
    sync_tracks_to_engine(app);
    EXPECT_GE(app.track_runtimes[2].state->room.note_events, 600u);
    // Capacity is checked and not size: as long as the events fit the reserved room, adding them
    // in the audio callback does not allocate. The notes come on top of the fixed kBlockEventRoom.
    EXPECT_GE(app.track_runtimes[2].state->scratch.lock()->block_events.capacity(), kBlockEventRoom + 600);
}

// The counterpart to the dropped focus above: clip 3 is still on track 2, so reconciling must not
// clear it.
TEST_F(EngineSync, AFocusedClipThatStillExistsStaysFocused) {
    app.performance_view.performance_focus_clip = 3;
    reconcile_track_links(app);
    EXPECT_EQ(app.performance_view.performance_focus_clip, 3u);
}

TEST_F(EngineSync, LoopRangeIsPublishedInSamples) {
    // Zero already means "no loop", so the atomics are preset to another value; otherwise a
    // publish that wrote nothing would pass those cases.
    constexpr std::uint64_t kUnset = 777;
    struct Case {
        const char* name;
        std::optional<float> start;
        std::optional<float> end;
        std::uint64_t start_samples;
        std::uint64_t end_samples;
    };
    // At 120 BPM a beat is half a second, or 24000 samples at 48000 Hz, so 2.5 beats give 60000. A
    // range ending at 1.00001 beats ends at 24000.24 samples, which falls on the start and is
    // raised to 24001.
    const Case cases[] = {
        {"a range", 1.0f, 2.5f, 24000, 60000},
        {"shorter than a sample: one sample long", 1.0f, 1.00001f, 24000, 24001},
        {"start equal to end: no loop", 4.0f, 4.0f, 0, 0},
        {"start after end: no loop", 5.0f, 4.0f, 0, 0},
        {"an end without a start: no loop", std::nullopt, 4.0f, 0, 0},
        {"a start without an end: no loop", 4.0f, std::nullopt, 0, 0},
    };
    app.project.tempo_bpm = 120.0f;
    app.settings.sample_rate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.engine->loop_start_samples.store(kUnset);
        app.engine->loop_end_samples.store(kUnset);
        app.live.loop_start_beat = c.start;
        app.live.loop_end_beat = c.end;
        publish_loop_range(app);
        EXPECT_EQ(app.engine->loop_start_samples.load(), c.start_samples);
        EXPECT_EQ(app.engine->loop_end_samples.load(), c.end_samples);
    }
}

// Both beats lie far beyond what 64 bits can count, and converting such a float to an integer is
// undefined, so the positions are held at the maximum. Adding the one-sample minimum length there
// would wrap the end round to 0, before the start.
TEST_F(EngineSync, ALoopAtTheEndOfTheSampleRangeStaysOrdered) {
    app.live.loop_start_beat = 1e30f;
    app.live.loop_end_beat = 2e30f;
    publish_loop_range(app);
    EXPECT_EQ(app.engine->loop_start_samples.load(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(app.engine->loop_end_samples.load(), std::numeric_limits<std::uint64_t>::max());
}

TEST_F(EngineSync, SongFollowsTransportReadsTheSharedFlag) {
    app.engine->song_playing.store(true);
    EXPECT_TRUE(song_follows_transport(app));
    app.engine->song_playing.store(false);
    EXPECT_FALSE(song_follows_transport(app));
}

TEST_F(EngineSync, SilencingQueuesANoteOffForEveryKeyAfterWhatWasQueued) {
    // This note is queued but not yet played. Its note-off has to come behind it in the queue, or
    // the note would start after the silencing and keep sounding.
    const MidiEvent held = midi_note_on(0, 60, 100);
    app.track_runtimes[2].state->live_midi.set({held});

    silence_track_notes(app, 2);
    silence_track_notes(app, 6);  // no engine handle: nothing

    std::vector<MidiEvent> expected{held};
    for (int key = 0; key < 128; ++key) expected.push_back(midi_note_off(0, static_cast<std::uint8_t>(key), 0));
    EXPECT_EQ(*app.track_runtimes[2].state->live_midi.lock(), expected);
    EXPECT_TRUE(app.track_runtimes[1].state->live_midi.lock()->empty());
}

TEST_F(EngineSync, SilencingAgainBeforeTheNextBlockQueuesNothingMore) {
    // Deleting many clips of a track in one frame silences it many times;
    // the queue keeps one pass, and a pass again after a new note.
    for (int i = 0; i < 20; ++i) silence_track_notes(app, 2);
    EXPECT_EQ(app.track_runtimes[2].state->live_midi.lock()->size(), 128u);

    // The new note-on ends the state in which a further pass is skipped. The queue grows to 128 +
    // 1 + 128 = 257 events, and the second of the two calls below adds nothing.
    app.track_runtimes[2].state->live_midi.lock()->push_back(midi_note_on(0, 60, 100));
    silence_track_notes(app, 2);
    silence_track_notes(app, 2);
    EXPECT_EQ(app.track_runtimes[2].state->live_midi.lock()->size(), 257u);
}

TEST_F(EngineSync, SyncTrackNotesHandsTheFlattenedNotesToTheEngine) {
    Clip& clip = app.project.tracks[4].clips[0];  // 8 beats from beat 0, looping every 8
    // The 2-beat source repeats through the 8-beat clip, so the single note at 0.5 is flattened to
    // four, at 0.5, 2.5, 4.5 and 6.5.
    clip.midi_source_beats = 2.0f;
    clip.midi_notes = {new_piano_roll_note(0.5f, 0.25f, 64, 90)};

    sync_track_notes(app, 4);
    sync_track_notes(app, 40);  // no such track: nothing

    ASSERT_EQ(app.project.tracks[4].midi_notes.size(), 4u);
    EXPECT_EQ(**app.track_runtimes[4].state->notes.lock(), app.project.tracks[4].midi_notes);
}

std::vector<float> note_starts(const std::vector<PianoRollNote>& notes) {
    std::vector<float> starts;
    for (const PianoRollNote& note : notes) starts.push_back(note.start_beats);
    return starts;
}

TEST_F(EngineSync, ShiftingClipNotesMovesThemNotBeforeBeatZero) {
    Clip& clip = app.project.tracks[3].clips[0];  // id 4
    clip.midi_notes = {new_piano_roll_note(1.0f, 0.5f, 60, 90), new_piano_roll_note(3.0f, 0.5f, 62, 90)};

    struct Case {
        const char* name;
        float delta;
        std::vector<float> expected;
    };
    // The cases build on each other, as the notes are not reset between them. The last one starts
    // from 1.5 and 3.5: the first note would land at -0.5 and is held at 0, the second moves to
    // 1.5. Each note is held on its own, so their distance shrinks from 2 beats to 1.5.
    const Case cases[] = {
        {"within float precision: nothing", 1e-8f, {1, 3}},
        {"not a number: nothing", std::numeric_limits<float>::quiet_NaN(), {1, 3}},
        {"forwards", 0.5f, {1.5f, 3.5f}},
        {"backwards, held at beat 0", -2.0f, {0, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark_clean(app);
        shift_clip_notes(app, 4, c.delta);
        EXPECT_EQ(note_starts(app.project.tracks[3].clips[0].midi_notes), c.expected);
        // The first note starts at 1.0, so an expected start other than that marks the cases that
        // really move something. A shift that changes nothing must leave the project clean.
        EXPECT_EQ(app.dirty, c.expected[0] != 1.0f);  // a real move is an edit the next save must keep
        EXPECT_EQ(**app.track_runtimes[3].state->notes.lock(), app.project.tracks[3].midi_notes);
    }
    EXPECT_EQ(app.project.tracks[3].clips[0].start_beats, 0.0f);  // the clip stays
    EXPECT_EQ(app.project.tracks[3].clips[0].midi_notes[1].length_beats, 0.5f);

    // The whole track list is compared, so an unknown id may not change any track, not just the
    // one shifted above.
    const std::vector<Track> before = app.project.tracks;
    shift_clip_notes(app, 99, 1.0f);  // no clip has this id
    EXPECT_EQ(app.project.tracks, before);
}

}  // namespace
}  // namespace velmora
