// The lane strip's editing on plain records: values from the pointer's
// height, the notes a press paints, and MIDI CC points picked, added and
// dragged.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/lane_edits.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::note;
using Indices = std::vector<std::size_t>;

// A lane 160 high from y 440; beats 24 px apart from x 56.
constexpr CanvasRect kLane{0.0f, 440.0f, 1000.0f, 600.0f};

PianoGrid grid_of() {
    PianoGrid grid;
    grid.grid = {56.0f, 20.0f, 1000.0f, 440.0f};
    return grid;
}

TEST(LaneValues, VelocityAndPanFromThePointerHeight) {
    struct Case {
        float y;
        int velocity;
        float pan;
    };
    const Case cases[] = {
        {440.0f, 127, 1.0f},   // top edge
        {600.0f, 0, -1.0f},    // bottom edge
        {520.0f, 64, 0.0f},    // middle: 63.5 rounds up
        {480.0f, 95, 0.5f},    // a quarter down
        {300.0f, 127, 1.0f},   // above the lane: clamped
        {700.0f, 0, -1.0f},
    };
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = {note(0, 1)};
        set_lane_value(notes, {0}, PianoLaneMode::Velocity, lane_value_at(kLane, c.y), 0.0f);
        EXPECT_EQ(notes[0].velocity, c.velocity) << c.y;
        EXPECT_FLOAT_EQ(lane_pan_at(kLane, c.y), c.pan) << c.y;
    }
}

TEST(LaneValues, EachModeSetsItsOwnField) {
    const PianoRollNote original = note(0, 1);
    struct Case {
        PianoLaneMode mode;
        PianoRollNote expected;
    };
    PianoRollNote velocity = original;
    velocity.velocity = 32;  // round(0.25 × 127) = 31.75
    PianoRollNote pan = original;
    pan.pan = -0.5f;
    PianoRollNote cutoff = original;
    cutoff.cutoff = 0.25f;
    PianoRollNote resonance = original;
    resonance.resonance = 0.25f;
    const Case cases[] = {{PianoLaneMode::Velocity, velocity},
                          {PianoLaneMode::Pan, pan},
                          {PianoLaneMode::Cutoff, cutoff},
                          {PianoLaneMode::Resonance, resonance},
                          {PianoLaneMode::MidiCc, original}};
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = {original};
        EXPECT_EQ(set_lane_value(notes, {0}, c.mode, 0.25f, -0.5f), !(c.expected == original));
        EXPECT_EQ(notes[0], c.expected) << static_cast<int>(c.mode);
    }
    std::vector<PianoRollNote> notes = {cutoff};
    EXPECT_FALSE(set_lane_value(notes, {0}, PianoLaneMode::Cutoff, 0.25f, 0.0f));  // same value: no change
}

TEST(LaneTargets, SelectedNotesUnderTheBeatElseTheFirstNoteThere) {
    const std::vector<PianoRollNote> notes = {note(0, 4, 60), note(1, 2, 62), note(2, 1, 64), note(8, 1, 60)};
    struct Case {
        Indices selection;
        float beat;
        Indices targets;
    };
    const Case cases[] = {
        {{1, 2}, 2.5f, {1, 2}},   // both selected notes overlap the beat
        {{2, 3}, 2.5f, {2}},      // one does
        {{3}, 2.5f, {0}},         // none does: the first note there alone
        {{}, 1.0f, {0}},
        {{}, 3.0f, {0}},          // ends count: note 1 ends at 3 but note 0 comes first
        {{1}, 3.0f, {1}},
        {{}, 6.0f, {}},           // between notes
        {{9}, 8.5f, {3}},         // a selection past the list is ignored
    };
    for (const Case& c : cases) EXPECT_EQ(lane_targets(notes, c.selection, c.beat), c.targets) << c.beat;
}

TEST(CcLane, AFirstPressGivesTheTrackALaneForTheController) {
    std::vector<MidiCcLane> lanes = {MidiCcLane{7, {}}, MidiCcLane{1, {{0.0f, 0.5f}}}, MidiCcLane{1, {}}};
    EXPECT_EQ(cc_lane_index(lanes, 1), 1u);  // the first of two
    EXPECT_EQ(lanes.size(), 3u);
    EXPECT_EQ(cc_lane_index(lanes, 11), 3u);
    ASSERT_EQ(lanes.size(), 4u);
    EXPECT_EQ(lanes[3], (MidiCcLane{11, {}}));
}

TEST(CcLane, APressWithinEightPixelsPicksAPointElseAddsOne) {
    const PianoGrid grid = grid_of();
    // Point 0 at (104, 520); point 1 at (110, 520).
    const MidiCcLane original{1, {{2.0f, 0.5f}, {2.25f, 0.5f}}};
    struct Case {
        CanvasPoint pointer;
        std::optional<std::size_t> picked;
    };
    const Case cases[] = {
        {{104.0f, 520.0f}, 0},
        {{108.0f, 520.0f}, 1},   // nearer to point 1
        {{107.0f, 520.0f}, 0},   // equally near: the first stays
        {{104.0f, 527.9f}, 0},
        {{104.0f, 512.0f}, std::nullopt},  // exactly 8 away from point 0, more from point 1
        {{300.0f, 520.0f}, std::nullopt},
    };
    for (const Case& c : cases) {
        MidiCcLane lane = original;
        std::optional<std::size_t> picked;
        const CcPress press{true, false, grid.beat_at(c.pointer.x), lane_value_at(kLane, c.pointer.y)};
        const bool changed = press_cc_lane(lane, picked, press, grid, kLane, c.pointer);
        if (c.picked) {
            EXPECT_EQ(picked, c.picked) << c.pointer.x << "," << c.pointer.y;
            EXPECT_FALSE(changed);
            EXPECT_EQ(lane, original);
        } else {
            EXPECT_TRUE(changed);
            ASSERT_EQ(lane.points.size(), 3u);
            EXPECT_EQ(picked, 2u);
            EXPECT_FLOAT_EQ(lane.points[2].beat, grid.beat_at(c.pointer.x));
        }
    }
}

TEST(CcLane, ADraggedPointFollowsThePointerButNeverLeftOfBeatZero) {
    const PianoGrid grid = grid_of();
    MidiCcLane lane{1, {{2.0f, 0.5f}}};
    std::optional<std::size_t> picked = 0;
    EXPECT_TRUE(press_cc_lane(lane, picked, {false, true, 3.5f, 0.75f}, grid, kLane, {}));
    EXPECT_EQ(lane.points[0], (AutomationPoint{3.5f, 0.75f}));
    EXPECT_TRUE(press_cc_lane(lane, picked, {false, true, -2.0f, 0.25f}, grid, kLane, {}));
    EXPECT_EQ(lane.points[0], (AutomationPoint{0.0f, 0.25f}));
    // A press added left of beat 0 (the view scrolled) sits at 0 too.
    std::optional<std::size_t> added;
    press_cc_lane(lane, added, {true, false, -1.0f, 0.5f}, grid, kLane, {900.0f, 440.0f});
    ASSERT_EQ(added, 1u);
    EXPECT_EQ(lane.points[1].beat, 0.0f);
    // A picked point that no longer exists is left alone.
    std::optional<std::size_t> stale = 5;
    EXPECT_FALSE(press_cc_lane(lane, stale, {false, true, 1.0f, 0.5f}, grid, kLane, {}));
}

}  // namespace
}  // namespace velmora
