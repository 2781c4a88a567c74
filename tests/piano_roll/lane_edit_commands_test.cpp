// The lane strip's strokes on a real application: one undo entry per
// stroke, the project marked changed, the engine's notes in step, and the
// MIDI CC lane's points added, picked up and dragged.

#include <gtest/gtest.h>

#include <vector>

#include "app/project_commands/undo_commands.h"
#include "piano_roll/piano_roll_gestures.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::track_of;

std::vector<int> velocities(const std::vector<PianoRollNote>& notes) {
    std::vector<int> out;
    for (const PianoRollNote& n : notes) out.push_back(n.velocity);
    return out;
}

class LaneEditing : public testing::PianoRollGestures {
protected:
    void SetUp() override { show({track_of({midi(1, 0, 16, {note(0, 1, 60), note(2, 1, 62)})})}, 1); }
};

TEST_F(LaneEditing, AStrokeAcrossNotesIsOneUndoEntryAndReachesTheEngine) {
    stroke({in_lane(0.5f, 1.0f), in_lane(1.5f, 0.5f), in_lane(2.5f, 0.0f)});
    EXPECT_EQ(velocities(notes()), (std::vector<int>{127, 0}));
    EXPECT_EQ(undo_entries(), 1u);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(velocities(engine_notes(0)), (std::vector<int>{127, 0}));
    EXPECT_FALSE(app.piano_roll.lane_stroke);

    undo(app);
    EXPECT_EQ(velocities(notes()), (std::vector<int>{100, 100}));

    // A second stroke is an entry of its own.
    stroke({in_lane(0.5f, 0.5f)});
    stroke({in_lane(0.5f, 0.25f)});
    EXPECT_EQ(undo_entries(), 2u);
}

TEST_F(LaneEditing, APressThatChangesNothingIsNoEdit) {
    stroke({in_lane(0.5f, 100.0f / 127.0f)});  // velocity 100 already
    stroke({in_lane(6.0f, 1.0f)});              // no note under the pointer
    EXPECT_EQ(undo_entries(), 0u);
    EXPECT_FALSE(app.dirty);
}

TEST_F(LaneEditing, SelectedNotesUnderThePointerChangeTogether) {
    show({track_of({midi(1, 0, 16, {note(0, 4, 60), note(1, 2, 62), note(2, 1, 64)})})}, 1);
    app.piano_roll.piano_lane_mode = PianoLaneMode::Pan;
    app.piano_roll.selected_notes = {1, 2};
    stroke({in_lane(2.5f, 1.0f)});
    EXPECT_EQ(notes()[0].pan, 0.0f);
    EXPECT_EQ(notes()[1].pan, 1.0f);
    EXPECT_EQ(notes()[2].pan, 1.0f);
}

TEST_F(LaneEditing, PressesLeftOfTheClipOrOfTheGridChangeNothing) {
    show({track_of({midi(1, 4, 8, {note(4, 1, 60)})})}, 1);
    app.piano_roll.piano_scroll_x = 240.0f;  // the clip starts at x 296
    stroke({{200.0f, 440.0f}});              // beat 0, before the clip
    stroke({{40.0f, 440.0f}});               // under the key column
    EXPECT_EQ(notes()[0].velocity, 100);
    EXPECT_EQ(undo_entries(), 0u);
}

TEST_F(LaneEditing, TheCcLaneAddsAPointOnTheFirstPressAndDragsItNeverBeforeBeatZero) {
    app.piano_roll.piano_lane_mode = PianoLaneMode::MidiCc;
    app.piano_roll.piano_cc_number = 11;
    app.piano_roll.piano_scroll_x = 240.0f;  // beat 0 at x 296, so the strip reaches before it
    stroke({in_lane(2.0f, 0.5f), in_lane(1.0f, 0.6f), in_lane(-3.0f, 0.75f)});

    ASSERT_EQ(app.project.tracks[0].midi_cc_lanes.size(), 1u);
    const MidiCcLane& lane = app.project.tracks[0].midi_cc_lanes[0];
    EXPECT_EQ(lane.cc, 11);
    EXPECT_EQ(lane.points, (std::vector<AutomationPoint>{{0.0f, 0.75f}}));
    EXPECT_EQ(undo_entries(), 1u);
    EXPECT_TRUE(app.dirty);
    EXPECT_FALSE(app.piano_roll.cc_point_drag);

    // A press on the point picks it up instead of adding another.
    stroke({in_lane(0.0f, 0.75f), in_lane(4.0f, 0.25f)});
    ASSERT_EQ(app.project.tracks[0].midi_cc_lanes.size(), 1u);
    EXPECT_EQ(app.project.tracks[0].midi_cc_lanes[0].points, (std::vector<AutomationPoint>{{4.0f, 0.25f}}));
    EXPECT_EQ(undo_entries(), 2u);

    undo(app);
    undo(app);
    EXPECT_TRUE(app.project.tracks[0].midi_cc_lanes.empty());
}

TEST_F(LaneEditing, TheCcLaneIgnoresPressesWithoutASelectedTrack) {
    app.piano_roll.piano_lane_mode = PianoLaneMode::MidiCc;
    app.selected_track.reset();
    stroke({in_lane(2.0f, 0.5f)});
    EXPECT_TRUE(app.project.tracks[0].midi_cc_lanes.empty());
    EXPECT_FALSE(app.dirty);
}

}  // namespace
}  // namespace velmora
