// The grid's axes and the note under the pointer.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/piano_roll_frame.h"

namespace velmora {
namespace {

// A grid at (56, 20) to (856, 420), not scrolled, zoom 1, clip at beat 8.
PianoGrid test_grid() {
    PianoRollState state;
    return piano_grid_for(state, CanvasRect{56.0f, 20.0f, 856.0f, 420.0f}, 8.0f);
}

TEST(PianoRollFrame, TheLayoutGivesTheRollEightyPixelsAndTheLanesWhatRemains) {
    struct Case {
        float height;
        float roll;
        float lanes;
    };
    // At 600 the lanes take 160 and the roll the rest. At 200 that would leave the roll 40, so it
    // keeps 80 and the lanes shrink to 120. At 60 the roll alone overruns the height, and the
    // lanes stop at 0 instead of going negative.
    for (const Case c : {Case{600.0f, 440.0f, 160.0f}, Case{200.0f, 80.0f, 120.0f}, Case{60.0f, 80.0f, 0.0f}}) {
        const PianoRollLayout layout = piano_roll_layout({0.0f, 0.0f}, 800.0f, c.height);
        EXPECT_EQ(layout.roll.height(), c.roll) << c.height;
        EXPECT_EQ(layout.lanes.height(), c.lanes) << c.height;
        EXPECT_EQ(layout.grid.x0, 56.0f);
        EXPECT_EQ(layout.grid.y0, 20.0f);
    }
}

TEST(PianoRollFrame, AxesPutNoteFortyOnTheBottomEdgeAndClampPitches) {
    const PianoGrid grid = test_grid();
    EXPECT_EQ(grid.row_bottom(40), 420.0f);
    EXPECT_EQ(grid.row_top(41), 400.0f);
    EXPECT_EQ(grid.x_of_beat(8.0f), 56.0f);
    // A beat is 24 px wide at zoom 1, so 36 px past the left edge is 1.5 beats after the clip's
    // start at 8.
    EXPECT_EQ(grid.beat_at(56.0f + 24.0f * 1.5f), 9.5f);
    struct Case {
        float y;
        int pitch;
    };
    // y 410 is the edge between 40 and 41 and goes to the higher note. Unclamped, y -2000 would
    // give 282 and y 2000 would give -118.
    for (const Case c : {Case{419.0f, 40}, Case{410.0f, 41}, Case{-2000.0f, 127}, Case{2000.0f, 0}}) {
        EXPECT_EQ(grid.pitch_at(c.y), c.pitch) << c.y;
    }
}

TEST(PianoRollFrame, TheHitIsTheLastNoteUnderThePointerWithItsEdgeZone) {
    const PianoGrid grid = test_grid();
    // A quarter-beat note (drawn 12 px wide), a long one, and one under it.
    const std::vector<PianoRollNote> notes = {new_piano_roll_note(8.0f, 0.25f, 60, 100),
                                              new_piano_roll_note(9.0f, 4.0f, 62, 100),
                                              new_piano_roll_note(10.0f, 1.0f, 62, 100)};
    const float row60 = grid.row_bottom(60) - 5.0f;
    const float row62 = grid.row_bottom(62) - 5.0f;
    struct Case {
        const char* what;
        CanvasPoint pointer;
        std::optional<NoteHit> hit;
    };
    // The second member of NoteHit tells whether the pointer is in the resize zone at the right
    // edge. The quarter beat spans just 6 px but is hit over its drawn 12, so its edge is at x 68
    // and the zone reaches x 76. At beat 10.5 notes 1 and 2 both lie under the pointer, and the
    // later index wins.
    const Case cases[] = {
        {"inside the 12 px of a short note, near its edge", {56.0f + 3.0f, row60}, NoteHit{0, false}},
        {"the short note's right edge", {56.0f + 12.0f, row60}, NoteHit{0, true}},
        {"eight past the edge", {56.0f + 20.0f, row60}, NoteHit{0, true}},
        {"past the edge zone", {56.0f + 21.0f, row60}, std::nullopt},
        {"the later of two overlapping notes", {56.0f + 24.0f * 2.5f, row62}, NoteHit{2, false}},
        {"the long note alone", {56.0f + 24.0f * 4.0f, row62}, NoteHit{1, false}},
        {"left of the grid", {50.0f, row60}, std::nullopt},
        {"another row", {56.0f + 3.0f, row62}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(hit_test_notes(notes, grid, c.pointer), c.hit) << c.what;
}

TEST(PianoRollFrame, NotesScrolledUnderTheRulerOrLanesAreNotHit) {
    PianoGrid grid = test_grid();
    // Scrolled so that note 60's row lies above the grid's top.
    grid.scroll_y = -(grid.row_bottom(60) - grid.grid.y0) - 10.0f;
    const std::vector<PianoRollNote> notes = {new_piano_roll_note(8.0f, 1.0f, 60, 100)};
    const float y = grid.row_bottom(60) - 5.0f;
    // The scroll comes to -210, which puts the row's bottom at y 10 and the pointer at y 5, above
    // the grid's top at 20. The x of 60 does fall on the note, so the miss can come from the
    // height alone.
    ASSERT_LT(y, grid.grid.y0);
    EXPECT_EQ(hit_test_notes(notes, grid, {60.0f, y}), std::nullopt);
}

}  // namespace
}  // namespace velmora
