// The shared recording state: arming empties what an earlier recording left,
// and the stop takes everything out, ending held keys and open takes at the
// stop so nothing played up to it is lost.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/mix/recording_state.h"

namespace velmora {
namespace {

// Gives each container the tests inspect exactly one entry, so an arm or disarm that forgets one
// of them shows up. Two entries are unfinished on purpose: key 64 held since beat 1.5, and an open
// take on track 1. The active flag, track and start beat stay at their defaults for the test to
// set.
RecordingState state_with_leftovers() {
    RecordingState state;
    state.channels = 2;
    state.sample_rate = 48000;
    state.notes.push_back(new_piano_roll_note(1.0f, 1.0f, 60, 90));
    state.automation_points.push_back({AutomationTarget::instrument(), 3, 1.0f, 0.5f});
    state.takes.push_back({0, 7, 1.0f, 2.0f, false});
    state.note_starts[64] = {1.5f, 80};
    state.open_takes[1] = {8, 1.0f, true, PerformanceTriggerMode::Loop};
    return state;
}

TEST(RecordingState, ArmingSetsTheStartAndEmptiesWhatAnEarlierRecordingLeft) {
    RecordingState state = state_with_leftovers();

    arm_recording(state, {.track = 2, .start_beat = 4.5f, .sample_rate = 0, .record_audio = true,
                          .record_midi = false, .record_automation = true, .record_performance = true});

    EXPECT_TRUE(state.active);
    EXPECT_EQ(state.track, 2u);
    EXPECT_EQ(state.start_beat, 4.5f);
    EXPECT_EQ(state.sample_rate, 1u);  // never 0: lengths divide by it
    // The start carries no channel count, so arming resets the leftover 2 to 0.
    EXPECT_EQ(state.channels, 0u);
    EXPECT_TRUE(state.record_audio);
    EXPECT_FALSE(state.record_midi);
    EXPECT_TRUE(state.record_automation);
    EXPECT_TRUE(state.record_performance);
    EXPECT_TRUE(state.notes.empty());
    EXPECT_TRUE(state.automation_points.empty());
    EXPECT_TRUE(state.takes.empty());
    EXPECT_TRUE(state.note_starts.empty());
    EXPECT_TRUE(state.open_takes.empty());
}

TEST(RecordingState, DisarmingTakesEverythingOutAndEndsHeldKeysAndOpenTakesAtTheStop) {
    RecordingState state = state_with_leftovers();
    state.active = true;
    state.track = 3;
    state.start_beat = 1.0f;
    state.record_midi = true;
    state.record_performance = true;
    // The stop at 6.0 comes 0.02 beats later, too short for a recorded note, so the expected
    // length is kMinRecordedNoteBeats.
    state.note_starts[72] = {5.98f, 100};  // pressed just before the stop

    const RecordedMaterial material = disarm_recording(state, 6.0f);

    EXPECT_FALSE(state.active);
    // The whole struct is compared, so the flags not named here must still be at their defaults.
    EXPECT_EQ(material.recording, (RecordingStart{.track = 3, .start_beat = 1.0f, .sample_rate = 48000,
                                                  .record_midi = true, .record_performance = true}));
    EXPECT_EQ(material.end_beat, 6.0f);
    EXPECT_EQ(material.channels, 2u);
    // The released note first, then the held keys in key order.
    ASSERT_EQ(material.notes.size(), 3u);
    EXPECT_EQ(material.notes[0], new_piano_roll_note(1.0f, 1.0f, 60, 90));
    // Key 64 went down at 1.5 and the stop is at 6.0, which gives a length of 4.5 beats.
    EXPECT_EQ(material.notes[1], new_piano_roll_note(1.5f, 4.5f, 64, 80));
    EXPECT_EQ(material.notes[2], new_piano_roll_note(5.98f, kMinRecordedNoteBeats, 72, 100));
    EXPECT_EQ(material.automation_points.size(), 1u);
    // The take that was already closed keeps its place and its end; the one still open on track 1
    // follows it and gets the stop, 6.0, as its end.
    EXPECT_EQ(material.takes, (std::vector<PerformanceTake>{{0, 7, 1.0f, 2.0f, false}, {1, 8, 1.0f, 6.0f, true}}));
    // Nothing is left for the next recording to find.
    EXPECT_TRUE(state.notes.empty());
    EXPECT_TRUE(state.automation_points.empty());
    EXPECT_TRUE(state.takes.empty());
    EXPECT_TRUE(state.note_starts.empty());
    EXPECT_TRUE(state.open_takes.empty());
}

TEST(RecordingState, TheStopEndsNoEarlierThanTheStartAndReportsAFormatOfAtLeastOne) {
    // The end 2.0 lies before the start at 3.0, and NaN compares false with everything, so a plain
    // comparison can let it through. Both must fall back to the start.
    for (const float end : {2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        RecordingState state;
        state.start_beat = 3.0f;
        state.sample_rate = 0;
        state.open_takes[0] = {5, 3.0f, false, PerformanceTriggerMode::Gate};

        const RecordedMaterial material = disarm_recording(state, end);

        EXPECT_EQ(material.end_beat, 3.0f) << end;
        EXPECT_EQ(material.channels, 1u);
        EXPECT_EQ(material.recording.sample_rate, 1u);
        ASSERT_EQ(material.takes.size(), 1u);
        // Start and clamped stop are both 3.0, which would make an empty take. The minimum length
        // is added, so the take ends later than the material's own end_beat.
        EXPECT_FLOAT_EQ(material.takes[0].end_beat, 3.0f + kMinTakeBeats);
    }
}

TEST(RecordingState, ClosingATakeMovesTheTracksOpenTakeToTheClosedOnes) {
    struct Case {
        const char* what;
        std::size_t track;
        float end;
        std::vector<PerformanceTake> takes;
    };
    // The open take sits on track 1 and starts at beat 4.0, so the second case asks for an end
    // before the start.
    const Case cases[] = {
        {"closes at the end beat", 1, 9.0f, {{1, 11, 4.0f, 9.0f, true}}},
        {"lasts at least the shortest take", 1, 3.0f, {{1, 11, 4.0f, 4.0f + kMinTakeBeats, true}}},
        {"a track without an open take", 2, 9.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingState state;
        state.open_takes[1] = {11, 4.0f, true, PerformanceTriggerMode::Toggle};

        close_performance_take(state, c.track, c.end);

        EXPECT_EQ(state.takes, c.takes);
        // An empty expected list marks the case that closes nothing, where track 1 must keep its
        // open take.
        EXPECT_EQ(state.open_takes.count(1), c.takes.empty() ? 1u : 0u);
    }
}

}  // namespace
}  // namespace velmora
