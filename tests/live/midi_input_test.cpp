// What one incoming MIDI message does: the target track's live queue, the
// test tone, MIDI learn and the running recording.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "app/live/midi_input.h"
#include "app/live/midi_input_configs.h"
#include "app/mix/live_track_exchange.h"

namespace velmora {
namespace {

constexpr std::uint32_t kRate = 48000;

class MidiInputHandlerTest : public ::testing::Test {
protected:
    // Two tracks, so that each test can also check that the track which is not the target stays
    // untouched.
    std::vector<TrackRuntime> runtimes = {new_track_runtime(Track{}), new_track_runtime(Track{})};
    std::shared_ptr<EngineHandles> engine = std::make_shared<EngineHandles>();

    // Publishes the tracks in the fixture's order before making the context, so each call also
    // undoes a different list published earlier. The channel filter is fixed for the context's
    // lifetime.
    MidiInputContext context(std::uint8_t channel_filter = 0) {
        publish_live_tracks(*engine, runtimes, 0);
        return new_midi_input_context(engine, kRate, channel_filter);
    }
    void target(std::size_t track) { engine->midi_target_track.store(track); }
    // The timestamp is the same for every message, so recorded positions and lengths can only come
    // from the playhead set by play_at_beat.
    void send(const MidiInputContext& to, std::vector<std::uint8_t> message) { on_midi_input(0.0, message, to); }
    // Makes a new context for each message. Tests that depend on one port staying open must use
    // the overload that takes a context.
    void send(std::vector<std::uint8_t> message) { send(context(), std::move(message)); }
    std::vector<MidiEvent> queued(std::size_t track) { return runtimes[track].state->live_midi.get(); }
    // At 120 beats per minute and 48 kHz a beat is 24000 samples.
    void play_at_beat(double beat) {
        engine->publish_tempo(120.0f);
        // Rounded because a product such as 4.01 * 24000 may land just below 96240, and a plain
        // cast would then lose a sample.
        engine->playhead_samples.store(static_cast<std::uint64_t>(std::llround(beat * 24000.0)));
    }
    void arm_recording(bool midi, bool automation) {
        // The named lock is held until the function returns, so the three flags change together
        // and the lock is free again before the next message.
        auto recording = engine->recording_state.lock();
        recording->active = true;
        recording->record_midi = midi;
        recording->record_automation = automation;
    }
    RecordingState recording() { return engine->recording_state.get(); }
};

TEST_F(MidiInputHandlerTest, RoutesMessagesToTheTargetTrackAndTheTestTone) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> message;
        std::uint8_t channel_filter;
        std::size_t target;
        std::vector<MidiEvent> queued;  // on the target; every other track stays empty
        bool tone_on;                   // the gate starts on at 1 Hz
        float tone_freq;
    };
    // The low four bits of the status byte are the channel counted from 0, while the filter counts
    // from 1: filter 10 passes 0x99, queued as channel 9. The tone is 440 * 2^((key - 69) / 12)
    // Hz, so key 81 gives 880 and key 60 gives 261.6256.
    const Case cases[] = {
        {"note on", {0x92, 60, 100}, 0, 1, {midi_note_on(2, 60, 100)}, true, 261.6256f},
        {"key 69 is 440 Hz", {0x90, 69, 1}, 0, 0, {midi_note_on(0, 69, 1)}, true, 440.0f},
        {"note off", {0x83, 64, 40}, 0, 1, {midi_note_off(3, 64, 40)}, false, 1.0f},
        {"velocity 0 is a note off", {0x90, 64, 0}, 0, 1, {midi_note_off(0, 64, 0)}, false, 1.0f},
        {"control change", {0xB1, 7, 99}, 0, 0, {midi_control_change(1, 7, 99)}, true, 1.0f},
        {"no target: only the tone", {0x90, 81, 100}, 0, kNoTrack, {}, true, 880.0f},
        {"a target past the tracks is none", {0x90, 81, 100}, 0, 2, {}, true, 880.0f},
        {"filter 10 passes the tenth channel", {0x99, 36, 90}, 10, 1, {midi_note_on(9, 36, 90)}, true, 65.40639f},
        {"filter 10 ignores the first channel", {0x90, 36, 90}, 10, 1, {}, true, 1.0f},
        {"filter 0 passes every channel", {0x9F, 36, 90}, 0, 1, {midi_note_on(15, 36, 90)}, true, 65.40639f},
        {"two bytes are ignored", {0xC0, 5}, 0, 1, {}, true, 1.0f},
        {"a cut-off note", {0x80, 60}, 0, 1, {}, true, 1.0f},
        {"four bytes: the first three count", {0x90, 62, 80, 0x12}, 0, 1, {midi_note_on(0, 62, 80)}, true,
         293.6648f},
        {"pitch bend is ignored", {0xE0, 0, 64}, 0, 1, {}, true, 1.0f},
        {"system exclusive is ignored", {0xF0, 0x7E, 0x7F, 0xF7}, 0, 1, {}, true, 1.0f},
        {"key with its top bit set", {0x90, 0xBC, 100}, 0, 1, {}, true, 1.0f},
        {"velocity with its top bit set", {0x90, 60, 0xE4}, 0, 1, {}, true, 1.0f},
        {"note-off velocity with its top bit set", {0x80, 60, 0x80}, 0, 1, {}, true, 1.0f},
        {"controller value with its top bit set", {0xB0, 7, 0xFF}, 0, 1, {}, true, 1.0f},
        {"controller number with its top bit set", {0xB0, 0x87, 10}, 0, 1, {}, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_live_midi_queues(runtimes);
        engine->test_tone_on.store(true);
        // No key gives 1 Hz, since even key 0 is about 8.18 Hz. A value still at 1 therefore shows
        // that the message left the tone's pitch alone.
        engine->test_tone_freq.store(1.0f);
        target(c.target);
        send(context(c.channel_filter), c.message);
        for (std::size_t track = 0; track < runtimes.size(); ++track) {
            // kNoTrack and 2 equal no index of this loop, so those rows expect both queues to be
            // empty.
            EXPECT_EQ(queued(track), track == c.target ? c.queued : std::vector<MidiEvent>{}) << "track " << track;
        }
        EXPECT_EQ(engine->test_tone_on.load(), c.tone_on);
        EXPECT_NEAR(engine->test_tone_freq.load(), c.tone_freq, 1e-3);
    }
}

TEST_F(MidiInputHandlerTest, AControllerCompletesALearnRequestOfTheTargetTrackOnly) {
    struct Case {
        const char* what;
        std::size_t request_track;
        std::size_t target;
        bool mapped;           // (channel 2, controller 20) maps to the parameter on the request's track
        bool request_remains;
        bool queued;           // the controller reached the target's queue
    };
    // The first request becomes a mapping and uses up its controller, which is not played. The
    // second waits for its own track, so the controller is queued as usual. The third names a
    // place beyond the two tracks: it is cleared without a mapping.
    const Case cases[] = {
        {"request of the target", 1, 1, true, false, false},
        {"request of another track", 0, 1, false, true, true},
        {"request of a track the handler does not know", 5, 5, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share the runtimes, so the mapping learned in the first row would otherwise
        // still be there in the second, which expects none.
        for (TrackRuntime& runtime : runtimes) runtime.state->cc_param_map.set({});
        clear_live_midi_queues(runtimes);
        engine->midi_learn_request.set(MidiLearnTarget{c.request_track, 42});
        target(c.target);
        // Status 0xB2 is a control change on channel 2, which together with controller 20 forms
        // the key of the expected mapping.
        send({0xB2, 20, 64});
        for (std::size_t track = 0; track < runtimes.size(); ++track) {
            const CcParamMap expected =
                c.mapped && track == c.request_track ? CcParamMap{{{2, 20}, 42}} : CcParamMap{};
            EXPECT_EQ(runtimes[track].state->cc_param_map.get(), expected) << "track " << track;
        }
        EXPECT_EQ(engine->midi_learn_request.get().has_value(), c.request_remains);
        // queued() indexes the runtimes directly, so target 5 must not reach it.
        if (c.target < runtimes.size()) {
            EXPECT_EQ(queued(c.target).size(), c.queued ? 1u : 0u);
        }
    }
}

TEST_F(MidiInputHandlerTest, RecordsNotesWhileRecordingMidi) {
    target(0);
    arm_recording(true, false);
    play_at_beat(4.0);
    send({0x90, 60, 90});
    play_at_beat(4.01);  // a tap still gives a note of 0.05 beats
    send({0x80, 60, 10});
    play_at_beat(6.0);
    send({0x91, 62, 70});
    play_at_beat(7.5);
    send({0x91, 62, 0});  // velocity 0 ends it like a note off
    // A note is stored with the velocity of its press, 90 and 70, not that of its release, 10 and
    // 0. The lengths are 4.01 - 4.0, raised to 0.05, and 7.5 - 6.0 = 1.5.
    EXPECT_EQ(recording().notes, (std::vector<PianoRollNote>{new_piano_roll_note(4.0f, 0.05f, 60, 90),
                                                              new_piano_roll_note(6.0f, 1.5f, 62, 70)}));
    // Finishing a note also removes its pending start, so a second release of that key has nothing
    // to end.
    EXPECT_TRUE(recording().note_starts.empty());
}

// Held keys are matched by key number alone. The press on channel 5 at beat 2 takes over from
// channel 0, the release on channel 0 at beat 3 ends it with length 1, and the release on channel
// 5 adds nothing.
TEST_F(MidiInputHandlerTest, OneKeyOnTwoChannelsIsOneHeldKey) {
    target(kNoTrack);  // nothing queued, still recorded
    arm_recording(true, false);
    play_at_beat(1.0);
    send({0x90, 64, 50});
    play_at_beat(2.0);
    send({0x95, 64, 80});  // the later press replaces the earlier start
    play_at_beat(3.0);
    send({0x80, 64, 0});
    send({0x85, 64, 0});  // the key was already released
    EXPECT_EQ(recording().notes, (std::vector<PianoRollNote>{new_piano_roll_note(2.0f, 1.0f, 64, 80)}));
}

TEST_F(MidiInputHandlerTest, CapturesNothingUnlessArmedForIt) {
    target(0);
    send({0x90, 60, 90});
    send({0x80, 60, 0});
    arm_recording(false, true);  // automation only
    send({0x90, 60, 90});
    send({0x80, 60, 0});
    EXPECT_TRUE(recording().notes.empty());
    // A start kept from an unarmed press could pair with a release after arming and yield a note
    // nobody recorded, so the starts are checked too.
    EXPECT_TRUE(recording().note_starts.empty());
}

TEST_F(MidiInputHandlerTest, RecordsLearnedControllersAsAutomation) {
    target(1);
    runtimes[1].state->cc_param_map.set({{{0, 7}, 42}});
    arm_recording(false, true);
    play_at_beat(1.0);
    send({0xB0, 7, 127});
    play_at_beat(2.0);
    send({0xB0, 7, 0});
    send({0xB0, 8, 64});  // not learned: played, not recorded
    // Learned controllers are recorded against the track's instrument. The controller value is
    // scaled to 0..1, so 127 at beat 1 gives 1.0 and 0 at beat 2 gives 0.0.
    const AutomationTarget instrument = AutomationTarget::instrument();
    EXPECT_EQ(recording().automation_points,
              (std::vector<RecordedAutomationPoint>{{instrument, 42, 1.0f, 1.0f}, {instrument, 42, 2.0f, 0.0f}}));
    // Recording does not use a controller up: the two recorded ones are queued beside the
    // unlearned one.
    EXPECT_EQ(queued(1).size(), 3u);

    // The temporary lock ends with this statement. Held in a variable, it would still be locked
    // while the next message is handled.
    engine->recording_state.lock()->record_automation = false;
    send({0xB0, 7, 64});
    EXPECT_EQ(recording().automation_points.size(), 2u);
}

TEST_F(MidiInputHandlerTest, AQueueNeverOutgrowsItsReservedRoom) {
    target(1);
    const MidiInputContext to = context();
    // Stops one short of the room, so that the note on key 60 takes the last place and the two
    // messages after it find the queue full.
    for (std::size_t i = 0; i + 1 < kLiveMidiRoom; ++i) send(to, {0xB0, 1, 1});
    const std::size_t capacity = runtimes[1].state->live_midi.lock()->capacity();
    send(to, {0x90, 60, 100});  // the last place
    send(to, {0x90, 61, 100});  // no room: dropped
    send(to, {0xB0, 2, 2});
    const std::vector<MidiEvent> queue = queued(1);
    ASSERT_EQ(queue.size(), kLiveMidiRoom);
    // Key 60 is still last, so a full queue refuses the newcomer and does not push out what was
    // waiting.
    EXPECT_EQ(queue.back(), midi_note_on(0, 60, 100));
    // An unchanged capacity shows that the queue's storage did not grow, even when messages
    // arrived beyond its room.
    EXPECT_EQ(runtimes[1].state->live_midi.lock()->capacity(), capacity);
    // The tone still follows the keys.
    EXPECT_NEAR(engine->test_tone_freq.load(), 277.1826f, 1e-3);

    clear_live_midi_queues(runtimes);
    EXPECT_TRUE(queued(1).empty());
}

// A port stays open while tracks are added, removed and moved: its messages
// reach the track that is at the target's place in the list published last.
TEST_F(MidiInputHandlerTest, AnOpenPortPlaysTheTrackListPublishedSinceItOpened) {
    // Made once and passed to every send below: the send without a context would publish the old
    // order again and hide what is tested.
    const MidiInputContext to = context();
    const TrackRuntime added = new_track_runtime(Track{});
    // The two tracks swap places and a third comes after them.
    publish_live_tracks(*engine, {runtimes[1], runtimes[0], added}, 0);

    target(2);
    send(to, {0x90, 60, 100});
    EXPECT_EQ(added.state->live_midi.get(), (std::vector<MidiEvent>{midi_note_on(0, 60, 100)}));
    target(0);
    send(to, {0x90, 62, 100});
    // runtimes[1] now stands at place 0, so queued(1) is the target's queue although the target is
    // 0.
    EXPECT_EQ(queued(1), (std::vector<MidiEvent>{midi_note_on(0, 62, 100)}));
    EXPECT_TRUE(queued(0).empty());

    // A learn request completes on the track now at the target's place.
    engine->midi_learn_request.set(MidiLearnTarget{0, 9});
    send(to, {0xB0, 7, 1});
    // The request's track number is also a place in the newest list, so place 0 maps the
    // controller on runtimes[1].
    EXPECT_EQ(runtimes[1].state->cc_param_map.get(), (CcParamMap{{{0, 7}, 9}}));
    EXPECT_TRUE(runtimes[0].state->cc_param_map.get().empty());
}

TEST(MidiInputConfigs, OpensActiveDevicesElseTheOlderSinglePort) {
    auto device = [](std::string name, bool enabled, std::string port) {
        MidiDeviceConfig config = default_midi_device_config();
        config.name = std::move(name);
        config.enabled = enabled;
        config.input_port = std::move(port);
        return config;
    };
    SettingsState settings = default_settings();
    settings.midi_input = " Old Port ";
    settings.midi_devices = {device("off", false, "A"), device("blank", true, " \t"), device("on", true, "B")};
    // Only "on" is both enabled and has a port that is not blank. As long as one such device
    // exists, the single port is not opened beside it.
    EXPECT_EQ(midi_input_configs(settings), (std::vector<MidiDeviceConfig>{device("on", true, "B")}));

    // Removes "on". The disabled and the blank device remain in the list but do not count, so the
    // single port is used.
    settings.midi_devices.pop_back();
    MidiDeviceConfig legacy = default_midi_device_config();
    legacy.name = "Legacy MIDI Input";
    legacy.input_port = " Old Port ";  // as stored
    EXPECT_EQ(midi_input_configs(settings), (std::vector<MidiDeviceConfig>{legacy}));

    // A single port of spaces alone counts as unset, which leaves nothing to open.
    settings.midi_input = "  ";
    EXPECT_TRUE(midi_input_configs(settings).empty());
}

}  // namespace
}  // namespace velmora
