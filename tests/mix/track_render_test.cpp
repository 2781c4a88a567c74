// One track's block: MIDI for its instrument, MIDI learn, the instrument's
// channels, the effect chain, meters, smart suspend and busy-lock fallbacks.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <thread>

#include "app/mix/live_key_input.h"
#include "support/mix_fixture.h"
#include "support/effect_slots.h"

namespace velmora {
namespace {

using testing::MixFixture;
using testing::TestEffect;
using testing::TestInstrument;
using testing::make_shared_test_plugin;

// Builds the smallest track a test needs. No instrument, effects or lanes are set here: tests
// attach those to the TrackRuntime that add_track returns, or fill them in before adding the
// track.
Track plain_track(std::vector<PianoRollNote> notes = {}) {
    Track track;
    track.name = "T";
    track.midi_notes = std::move(notes);
    return track;
}

// Counts by kind alone, ignoring channel, pitch and offset, so a test can check how many releases
// were sent without spelling them all out.
std::size_t count_kind(const std::vector<MidiEvent>& events, MidiEvent::Kind kind) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const MidiEvent& e) { return e.kind == kind; }));
}

// A restart must silence whatever the instrument still holds before new notes begin. Were the
// resets sent after the note at beat 0, they would cut it off at once.
TEST(TrackRender, RestartResetsComeBeforeTheBlocksOwnNotes) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    // The note runs from beat 0 for one beat, so its note-off lies far beyond the 64 frames
    // rendered and adds no event to the count below.
    mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)})).instrument = instrument;
    mix.restart = true;
    ASSERT_TRUE(mix.run(64));
    const auto& events = plugin->received;
    // Two controllers on 16 channels make 32 events, then come 16 * 128 = 2048 note-offs and the
    // one note-on: 2081 in all.
    ASSERT_EQ(events.size(), 32u + 16u * 128u + 1u);
    // The controllers come in pairs per channel: 120 (all sound off), then 123 (all notes off).
    // The 32 of them fill indices 0 to 31, so the first note-off stands at index 32.
    EXPECT_EQ(events[0], midi_control_change(0, 120, 0));
    EXPECT_EQ(events[1], midi_control_change(0, 123, 0));
    EXPECT_EQ(events[32], midi_note_off(0, 0, 0));
    // The note at the block start comes last and keeps its time.
    EXPECT_EQ(events.back(), midi_note_on_at(0, 60, 100, 0));
    EXPECT_FLOAT_EQ(mix.output[0], 0.1f);  // heard from the first frame on
}

TEST(TrackRender, RestartWithoutANoteDropsWhatTheInstrumentHeld) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    mix.add_track(plain_track()).instrument = instrument;
    // The note comes from the live queue, as the track has no notes of its own. It is delivered
    // after the resets of the first restart, so it sounds in that block.
    mix.tracks[0].state->live_midi.with([](auto& live) { live.push_back(midi_note_on(0, 64, 90)); });
    mix.restart = true;
    mix.run(16);
    EXPECT_FLOAT_EQ(mix.output[0], 0.1f);  // a live note-on counts as a note
    mix.restart = true;
    mix.run(16);
    // The live note was already delivered in the first block, so this block brings the resets and
    // no new note. Silence shows that they released the held one.
    EXPECT_FLOAT_EQ(mix.output[0], 0.0f);
}

// At a loop wrap the notes still sounding must end before the loop start plays again, or a note
// reaching past the loop end would hang.
TEST(TrackRender, LoopWrapReleasesFirstThenPlaysTheLoopStartNote) {
    MixFixture mix(1);
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    // 120 BPM at 48 kHz: 24000 samples per beat; the loop is beats 0..1.
    mix.add_track(plain_track({new_piano_roll_note(0.0f, 0.5f, 60, 100)})).instrument = instrument;
    mix.loop_start = 0;
    mix.loop_end = 24000;
    // The playhead stands exactly on the loop end, which is exclusive: the block wraps before it
    // renders, and plays from sample 0 rather than from 24000.
    mix.playhead = 24000;
    mix.run(32);
    const auto& events = plugin->received;
    // 128 releases and one note-on. Unlike a restart, the wrap sends neither the controllers nor
    // releases for all 16 channels. The note's own end at beat 0.5, sample 12000, is outside the
    // block.
    ASSERT_EQ(events.size(), 129u);
    EXPECT_EQ(count_kind(events, MidiEvent::Kind::NoteOff), 128u);
    EXPECT_EQ(events.back(), midi_note_on_at(0, 60, 100, 0));
    EXPECT_FLOAT_EQ(mix.output[0], 0.1f);
    // Counted from the loop start: 0 plus the 32 frames rendered, not 24000 + 32.
    EXPECT_EQ(mix.playhead.load(), 32u);
}

TEST(TrackRender, MidiLearnedControllersSetParametersInstead) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    TrackRuntime& track = mix.add_track(plain_track());
    track.instrument = instrument;
    // The map is keyed by channel and controller number and gives the parameter id. Controller 121
    // is mapped on purpose, to show that such an entry has no effect.
    track.state->cc_param_map.with([](auto& map) { map[{0, 7}] = 5; map[{0, 121}] = 6; });
    track.state->live_midi.with([](auto& live) {
        live.push_back(midi_control_change(0, 7, 127));
        live.push_back(midi_control_change(0, 121, 0));
        live.push_back(midi_control_change(1, 7, 64));  // another channel: not mapped
    });
    mix.run(16);
    // The 7-bit value is scaled to 0..1, so 127 gives exactly 1.0.
    EXPECT_DOUBLE_EQ(plugin->params.at(5), 1.0);
    // Controller 121 is a channel mode message (reset all controllers). It must reach the
    // instrument as MIDI even when a mapping exists, so parameter 6 is never set.
    EXPECT_FALSE(plugin->params.count(6));
    EXPECT_EQ(plugin->received, (std::vector<MidiEvent>{midi_control_change(0, 121, 0), midi_control_change(1, 7, 64)}));
    // Activity grows by 0.0625 for an event. Two of the three count, matching the two the
    // instrument received; the learned controller does not.
    EXPECT_FLOAT_EQ(track.state->activity_left.load(), 2 * 0.0625f);
}

// The notes are indexed by beats once, when the UI hands them over: a
// tempo change during playback moves them to their samples at the new tempo.
TEST(TrackRender, NotesFollowATempoChangeDuringPlayback) {
    MixFixture mix(1);
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    mix.add_track(plain_track({new_piano_roll_note(1.0f, 0.5f, 60, 100)})).instrument = instrument;
    // 12 blocks of 1000 frames end at sample 12000. At 24000 samples per beat that is halfway to
    // the note at beat 1, so nothing may be heard yet.
    for (int block = 0; block < 12; ++block) {  // beat 0.5 at 120 bpm
        mix.run(1000);
        ASSERT_TRUE(plugin->received.empty());
    }
    // The tempo is stored as the bit pattern of a float, hence the cast. At 60 BPM a beat is 48000
    // samples; the playhead keeps its sample position, 12000, which is now beat 0.25.
    mix.tempo_bits = std::bit_cast<std::uint32_t>(60.0f);  // beat 1 now lies at sample 48000
    std::vector<std::uint64_t> heard_at;
    while (mix.playhead.load() < 96000) {
        // Read before run, which advances the playhead. Event offsets count from the start of the
        // block, so the sum gives the position in the song.
        const std::uint64_t start = mix.playhead.load();
        mix.run(1000);
        // The instrument's list holds the events of the latest block only, so appending it after a
        // block collects an event once.
        for (const MidiEvent& event : plugin->received) heard_at.push_back(start + event.sample_offset);
    }
    // The note-on at beat 1 and the note-off at beat 1.5, both at 48000 samples per beat.
    // Positions kept from the old tempo would have been 24000 and 36000.
    EXPECT_EQ(heard_at, (std::vector<std::uint64_t>{48000, 72000}));
}

// The fixture is built with two channels, 48 kHz and 96 BPM, so the tempo checked here differs
// from the 120 BPM the other tests rely on.
TEST(TrackRender, PluginsLearnWhereTheSongStands) {
    MixFixture mix(2, 48000.0f, 96.0f);
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    mix.add_track(plain_track()).instrument = instrument;
    mix.playhead = 4800;
    mix.run(8);
    EXPECT_NEAR(plugin->last_transport.tempo, 96.0, 1e-9);
    // The position is that of the block's first frame, not 4808, where the playhead stands after
    // the block.
    EXPECT_EQ(plugin->last_transport.position_samples, 4800);
    EXPECT_DOUBLE_EQ(plugin->last_transport.sample_rate, 48000.0);
    EXPECT_TRUE(plugin->last_transport.playing);
    mix.song_playing = false;
    mix.run(8);
    // The instrument is still processed while the song stands still, and the transport it gets
    // must say so.
    EXPECT_FALSE(plugin->last_transport.playing);
}

TEST(TrackRender, InstrumentChannelsFollowTheDevice) {
    const struct {
        std::size_t outputs;
        // The expected channel count is the instrument's output count, raised to the two channels
        // of the device and capped at 16: 1 and 0 become 2, 4 stays 4, and 40 becomes 16.
        std::size_t expected_d;
    } cases[] = {{1, 2}, {4, 4}, {0, 2}, {40, 16}};
    for (const auto& c : cases) {
        MixFixture mix;
        auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>(c.outputs);
        mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)})).instrument = instrument;
        mix.run(8);
        EXPECT_EQ(mix.mix_state.instrument_channels[0], c.expected_d) << c.outputs;
        EXPECT_EQ(mix.mix_state.instrument_active[0], 1);
        // Both device channels carry the signal whatever the output count, even for an instrument
        // that reports none.
        EXPECT_FLOAT_EQ(mix.output[0], 0.1f);
        EXPECT_FLOAT_EQ(mix.output[1], 0.1f);
    }
    // A mono instrument on a stereo device is heard in both channels.
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>(1);
    mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)})).instrument = instrument;
    mix.run(8);
    EXPECT_FLOAT_EQ(mix.output[1], 0.1f);
}

TEST(TrackRender, EffectChainBypassFailureAndMeters) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    auto [first, first_effect] = make_shared_test_plugin<TestEffect>();
    auto [second, second_effect] = make_shared_test_plugin<TestEffect>();
    auto [third, third_effect] = make_shared_test_plugin<TestEffect>();
    Track track = plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)});
    // The bypass flags live in the track's slots, the plug-ins in the runtime's effects. The two
    // lists are matched by index, so they must have the same length and order.
    track.effects = {EffectSlot{}, testing::bypassed(EffectSlot{}), EffectSlot{}};
    // The mix values are level, mute and solo, in that order.
    TrackRuntime& runtime = mix.add_track(track, {0.5f, false, false});
    runtime.instrument = instrument;
    runtime.effects = {first, second, third};
    // A failing effect must not silence the chain: its input is passed on unchanged, which is why
    // its two meters below agree.
    third_effect->fail_always = true;
    mix.run(8);
    // 0.1 from the instrument, halved by the first effect; the bypassed and the
    // failing effect leave it; the track level halves the output only.
    EXPECT_FLOAT_EQ(runtime.state->peak.load(), 0.05f);
    EXPECT_FLOAT_EQ(mix.output[0], 0.025f);
    // A bypassed slot reads 0 on both meters although the signal passes through it. The third
    // slot's input is therefore 0.05, the output of the first.
    EXPECT_EQ(runtime.state->effect_in_meters.get(), (std::vector<float>{0.1f, 0.0f, 0.05f}));
    EXPECT_EQ(runtime.state->effect_out_meters.get(), (std::vector<float>{0.05f, 0.0f, 0.05f}));
}

// The level is a gain on the track's output: above 1 it plays as it stands,
// and a negative level, or one that is not a number, silences the track
// instead of flipping its polarity. The meters read before the level.
TEST(TrackRender, TheLevelScalesTheOutputAndNeverInvertsIt) {
    struct Case {
        float level;
        float output;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The track plays 0.1, so the output is 0.1 times the level: 1.5 gives 0.15, with no cap at 1.
    // NaN needs its own case because every ordered comparison with it is false, so a plain test
    // for below zero would let it through.
    for (const Case& c : {Case{1.5f, 0.15f}, Case{0.5f, 0.05f}, Case{0.0f, 0.0f}, Case{-1.0f, 0.0f},
                          Case{-0.5f, 0.0f}, Case{nan, 0.0f}}) {
        SCOPED_TRACE(c.level);
        MixFixture mix;
        auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
        TrackRuntime& runtime =
            mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)}), {c.level, false, false});
        runtime.instrument = instrument;
        mix.run(8);
        EXPECT_FLOAT_EQ(mix.output[0], c.output);
        EXPECT_FLOAT_EQ(mix.output[1], c.output);
        // The peak stays at 0.1 for all levels, even where the output is silent.
        EXPECT_FLOAT_EQ(runtime.state->peak.load(), 0.1f);
    }
}

// An effect that did not load keeps its empty slot: the bypass flags, queued
// edits and automation lanes of the later effects still reach them.
TEST(TrackRender, EmptyEffectSlotKeepsLaterEffectsInTheirPlaces) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    auto [bypassed, bypassed_effect] = make_shared_test_plugin<TestEffect>();
    auto [last, last_effect] = make_shared_test_plugin<TestEffect>();
    Track track = plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)});
    track.effects = {EffectSlot{}, testing::bypassed(EffectSlot{}), EffectSlot{}};
    // A lane holds a name, a parameter id, a target and its points as beat and value. This one
    // sets parameter 1 of the effect at index 2, counted with the empty slot.
    track.automation_lanes = {{"Mix", 1, AutomationTarget::effect(2), {{0, 0.25f}}}};
    TrackRuntime& runtime = mix.add_track(track);
    runtime.instrument = instrument;
    // Were the empty slot closed up, the last effect would move to index 1: it would take over the
    // bypass flag there, and edits for index 2 would find no effect.
    runtime.effects = {std::nullopt, bypassed, last};
    runtime.state->pending_param_changes.with([](auto& queue) {
        // A queued edit lists target, value and parameter id, so the value comes before the id,
        // the reverse of a lane.
        queue.push_back({AutomationTarget::effect(0), 0.9, 1});  // the empty slot: dropped
        queue.push_back({AutomationTarget::effect(2), 0.5, 3});
    });
    mix.run(8);
    // Parameter 1 is the last effect's gain here: 0.1 * 0.25 = 0.025. The empty and the bypassed
    // slot leave the signal alone.
    EXPECT_FLOAT_EQ(mix.output[0], 0.025f);
    EXPECT_DOUBLE_EQ(last_effect->params.at(1), 0.25);
    EXPECT_DOUBLE_EQ(last_effect->params.at(3), 0.5);
    EXPECT_FALSE(bypassed_effect->params.count(1));
    // The empty slot is metered as a pass-through, 0.1 in and out, while the bypassed one reads 0.
    // The last slot shows its gain, from 0.1 to 0.025.
    EXPECT_EQ(runtime.state->effect_in_meters.get(), (std::vector<float>{0.1f, 0.0f, 0.1f}));
    EXPECT_EQ(runtime.state->effect_out_meters.get(), (std::vector<float>{0.1f, 0.0f, 0.025f}));
}

TEST(TrackRender, BusyEffectIsSkippedForTheBlock) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    auto [effect, test_effect] = make_shared_test_plugin<TestEffect>();
    TrackRuntime& runtime = mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)}));
    runtime.instrument = instrument;
    runtime.effects = {effect};
    // Must be set before the thread starts, so that the parameter call stays inside the effect and
    // keeps it busy until the flag is cleared.
    test_effect->hold = true;
    std::thread holder([&] { set_shared_plugin_param(effect, TestEffect::kHoldParam, 0.0); });
    while (!test_effect->holding) std::this_thread::yield();
    // The wait above makes sure the effect is really held by now. The block has to finish without
    // it, since the holder is let go only afterwards.
    mix.run(8);
    test_effect->hold = false;
    // A std::thread that is still joinable when destroyed ends the program, so the join comes
    // before the checks.
    holder.join();
    EXPECT_FLOAT_EQ(mix.output[0], 0.1f);
    // A skipped effect passes its input on, so the meters agree; had it run, the output would be
    // half the input.
    EXPECT_EQ(runtime.state->effect_in_meters.get(), runtime.state->effect_out_meters.get());
}

TEST(TrackRender, QueuedEditsReachTheirTargets) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    auto [a, effect_a] = make_shared_test_plugin<TestEffect>();
    auto [b, effect_b] = make_shared_test_plugin<TestEffect>();
    TrackRuntime& runtime = mix.add_track(plain_track());
    runtime.instrument = instrument;
    runtime.effects = {a, b};
    runtime.state->pending_param_changes.with([](auto& queue) {
        // The edits go to the instrument, to the second effect and to index 3, past the end of a
        // chain of two.
        queue.push_back({AutomationTarget::instrument(), 0.25, 3});
        queue.push_back({AutomationTarget::effect(1), 0.75, 1});
        queue.push_back({AutomationTarget::effect(3), 0.9, 1});  // no such effect: dropped
    });
    mix.run(8);
    EXPECT_DOUBLE_EQ(plugin->params.at(3), 0.25);
    EXPECT_FALSE(effect_a->params.count(1));
    EXPECT_DOUBLE_EQ(effect_b->params.at(1), 0.75);
    // The dropped edit leaves the queue as well; if it stayed, it would be tried again in later
    // blocks and the queue would grow.
    EXPECT_TRUE(runtime.state->pending_param_changes.get().empty());
}

// The queue is taken every block whatever plays the notes: the effects of a
// sampler track or of a track without an instrument get their edits too, and
// the queue is left empty (an instrument's edit without a plug-in is dropped).
TEST(TrackRender, QueuedEffectEditsReachTheEffectsWithoutAPluginInstrument) {
    struct Case {
        const char* what;
        bool sampler;
    };
    for (const Case& c : {Case{"no instrument", false}, Case{"the built-in sampler", true}}) {
        SCOPED_TRACE(c.what);
        MixFixture mix;
        auto [effect, test_effect] = make_shared_test_plugin<TestEffect>();
        Track track = plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)});
        // Only the track's state selects the sampler. The runtime's instrument stays unset in both
        // cases, so the instrument edit below has no plug-in to go to.
        if (c.sampler) track.quillsynth = default_quillsynth_state();
        TrackRuntime& runtime = mix.add_track(track);
        runtime.effects = {effect};
        runtime.state->pending_param_changes.with([](auto& queue) {
            queue.push_back({AutomationTarget::instrument(), 0.25, 3});
            queue.push_back({AutomationTarget::effect(0), 0.75, 1});
        });
        mix.run(8);
        EXPECT_DOUBLE_EQ(test_effect->params.at(1), 0.75);
        EXPECT_TRUE(runtime.state->pending_param_changes.get().empty());

        // Later edits keep arriving, block after block.
        runtime.state->pending_param_changes.with([](auto& queue) {
            queue.push_back({AutomationTarget::effect(0), 0.5, 1});
        });
        mix.run(8);
        EXPECT_DOUBLE_EQ(test_effect->params.at(1), 0.5);
        EXPECT_TRUE(runtime.state->pending_param_changes.get().empty());
    }
}

TEST(TrackRender, AutomationIsSampledAtTheBlockStart) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    auto [effect, test_effect] = make_shared_test_plugin<TestEffect>();
    Track track = plain_track();
    // The first lane rises from 0 at beat 0 to 1 at beat 2, so beat 1 gives 0.5. The second has
    // one point, whose value holds after it.
    track.automation_lanes = {{"Cutoff", 4, AutomationTarget::instrument(), {{0, 0}, {2, 1}}},
                              {"Mix", 1, AutomationTarget::effect(0), {{0, 0.2f}}}};
    TrackRuntime& runtime = mix.add_track(track);
    runtime.instrument = instrument;
    runtime.effects = {effect};
    mix.playhead = 24000;  // beat 1
    mix.run(8);
    // The tolerance is tight enough to tell the block's start from its end: 8 frames later the
    // lane would already be at about 0.50017.
    EXPECT_NEAR(plugin->params.at(4), 0.5, 1e-6);
    EXPECT_NEAR(test_effect->params.at(1), 0.2, 1e-6);
}

TEST(TrackRender, MutedAndUnsoloedTracksAreSilentWithZeroMeters) {
    MixFixture mix;
    for (int i = 0; i < 3; ++i) {
        auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
        mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)})).instrument = instrument;
    }
    mix.run(8);
    // Three equal tracks add up: 3 * 0.1.
    EXPECT_FLOAT_EQ(mix.output[0], 0.3f);
    // Track 0 is muted and track 1 soloed. Track 2 has neither flag set and falls silent only
    // because another track is soloed.
    mix.set_mix(0, {1.0f, true, false});
    mix.set_mix(1, {1.0f, false, true});
    mix.run(8);
    EXPECT_FLOAT_EQ(mix.output[0], 0.1f);  // only the soloed track
    // The block before this one left a signal here, so the zero shows that the meters are reset
    // rather than left at their last reading.
    EXPECT_FLOAT_EQ(mix.tracks[0].state->peak.load(), 0.0f);
    EXPECT_FLOAT_EQ(mix.tracks[2].state->peak_left.load(), 0.0f);
    // 8 frames of two channels make 16 samples. The track's own buffer is cleared too, not just
    // left out of the mix.
    EXPECT_EQ(mix.track_output(2), std::vector<float>(16, 0.0f));
    for (int t = 0; t < 3; ++t) mix.set_mix(t, {1.0f, true, false});
    // With all tracks muted, the solo on track 1 overwritten as well, run returns false: nothing
    // was rendered.
    EXPECT_FALSE(mix.run(8));
}

TEST(TrackRender, SmartSuspendSkipsFromTheFourthIdleBlock) {
    MixFixture mix;
    mix.smart_suspend = true;
    auto [effect, test_effect] = make_shared_test_plugin<TestEffect>();
    TrackRuntime& runtime = mix.add_track(plain_track());
    runtime.effects = {effect};
    // The track has no notes and no instrument, so it is idle from the first block. Three idle
    // blocks are still rendered to let an effect's tail ring out.
    for (int block = 1; block <= 3; ++block) {
        EXPECT_TRUE(mix.run(8)) << block;  // the effect still runs: tails are heard
    }
    EXPECT_FALSE(mix.run(8));
    EXPECT_EQ(runtime.state->idle_blocks.load(), 4u);
    // A live event wakes the track in the very block that takes it, and sets the idle count back
    // to 0.
    runtime.state->live_midi.with([](auto& live) { live.push_back(midi_note_on(0, 60, 100)); });
    EXPECT_TRUE(mix.run(8));
    EXPECT_EQ(runtime.state->idle_blocks.load(), 0u);
    mix.smart_suspend = false;
    // Six blocks would be more than enough to reach the fourth idle one. With the option off the
    // count does not even start.
    for (int block = 0; block < 6; ++block) mix.run(8);
    EXPECT_EQ(runtime.state->idle_blocks.load(), 0u);
}

TEST(TrackRender, AKeyHeldOnTheLiveInputKeepsTheTrackAwake) {
    MixFixture mix;
    mix.smart_suspend = true;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    TrackRuntime& runtime = mix.add_track(plain_track());
    runtime.instrument = instrument;
    // Only one event is queued. From the second block on the queue is empty, so the key being held
    // is all that keeps the track from going idle.
    queue_live_midi_event(*runtime.state, midi_note_on(0, 60, 100));
    // Long after the queue was drained, the held note still plays.
    for (int block = 1; block <= 8; ++block) EXPECT_TRUE(mix.run(8)) << block;
    EXPECT_EQ(runtime.state->idle_blocks.load(), 0u);

    // A note-on of velocity 0 lets the key go like a note-off; the release
    // is heard for three blocks, then the track sleeps.
    queue_live_midi_event(*runtime.state, midi_note_on(0, 60, 0));
    // The first of these blocks takes the release and is not idle. The next three are idle blocks
    // 1 to 3, so the run after the loop is the fourth and is skipped.
    for (int block = 1; block <= 4; ++block) mix.run(8);
    EXPECT_FALSE(mix.run(8));

    struct Case {
        const char* what;
        std::vector<MidiEvent> events;
        bool held;
    };
    // Keys are remembered by channel and pitch as held or not, without counting presses: one
    // release ends a key pressed twice, and a release on channel 1 leaves the same pitch on
    // channel 0 held. Controller 123 lets the keys go together.
    const Case cases[] = {
        {"two keys, one let go", {midi_note_on(0, 60, 90), midi_note_on(0, 64, 90), midi_note_off(0, 60, 0)}, true},
        {"the same key pressed twice, let go once", {midi_note_on(0, 60, 90), midi_note_on(0, 60, 90),
                                                     midi_note_off(0, 60, 0)}, false},
        {"a key let go that was never pressed", {midi_note_off(1, 61, 0)}, false},
        {"the same key on another channel", {midi_note_on(0, 60, 90), midi_note_off(1, 60, 0)}, true},
        {"all notes off", {midi_note_on(0, 60, 90), midi_control_change(0, 123, 0)}, false},
    };
    for (const Case& c : cases) {
        // A fresh set for each case, so that a key left held in one cannot leak into the next.
        HeldLiveKeys keys;
        for (const MidiEvent& event : c.events) keys.note(event);
        EXPECT_EQ(keys.any(), c.held) << c.what;
    }
}

TEST(TrackRender, BusyOutputKeepsThePreviousBlock) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    // The note lasts 100 beats, so it still sounds in the second block: silence in the mixdown can
    // only come from the busy output.
    mix.add_track(plain_track({new_piano_roll_note(0.0f, 100.0f, 60, 100)})).instrument = instrument;
    mix.run(4);
    // A copy of the first block, taken before the lock, to compare with the buffer after the
    // second.
    const std::vector<float> before = mix.track_output(0);
    auto held = mix.tracks[0].state->output.lock();
    // The block runs on another thread because this one holds the lock. The join returns while it
    // is still held, so rendering must give up on the buffer instead of waiting for it.
    std::thread audio([&] { mix.run(4); });
    audio.join();
    // The buffer is neither cleared nor partly written when its lock cannot be had.
    EXPECT_EQ(*held, before);
    EXPECT_EQ(mix.output, std::vector<float>(8, 0.0f));  // missing from the mixdown too
}

TEST(TrackRender, BusyNotesGiveNoNotesForTheBlock) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    mix.add_track(plain_track({new_piano_roll_note(0.0f, 1.0f, 60, 100)})).instrument = instrument;
    // Holding the notes' lock through the block stands for an edit in progress. Rendering must not
    // wait for it, or the join below would never return.
    auto held = mix.tracks[0].state->notes.lock();
    std::thread audio([&] { mix.run(4); });
    audio.join();
    // The note at beat 0 belongs to this block and would have been sent if the notes could be
    // read.
    EXPECT_TRUE(plugin->received.empty());
}

}  // namespace
}  // namespace velmora
