// Drawing and deleting notes and choosing them (Ctrl-click, box, pitch) on
// plain note lists.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/note_edits.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::note;
using testing::spans;
using Indices = std::vector<std::size_t>;
using Spans = std::vector<std::pair<float, float>>;

TEST(DrawnNoteStart, SnapsHalfAwayFromZeroUnlessUnsnappedAndNeverBeforeZero) {
    struct Case {
        float local_beat;
        float clip_start;
        float step;
        bool unsnapped;
        float expected;
    };
    const Case cases[] = {
        {1.13f, 0.0f, 0.25f, false, 1.25f},   // 4.52 steps round to 5
        {1.125f, 0.0f, 0.25f, false, 1.25f},  // exactly half a step: away from zero
        {1.13f, 0.0f, 0.25f, true, 1.13f},
        {1.13f, 8.0f, 0.25f, false, 9.25f},   // clip-local, made absolute
        {-3.0f, 2.0f, 0.25f, false, 0.0f},    // left of the song's start
        {0.4f, 0.0f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(drawn_note_start(c.local_beat, c.clip_start, c.step, c.unsnapped), c.expected)
            << c.local_beat << " in a clip at " << c.clip_start;
    }
}

TEST(DrawNote, AppendsAVelocity100NoteAndSelectsItAlone) {
    std::vector<PianoRollNote> notes = {note(0, 1, 60), note(2, 1, 62)};
    Indices selection = {0, 1};
    draw_note(notes, selection, 4.0f, 0.5f, 67, false);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2], new_piano_roll_note(4.0f, 0.5f, 67, 100));
    EXPECT_EQ(notes[2].cutoff, 0.5f);
    EXPECT_EQ(selection, Indices{2});
}

TEST(DrawNote, ReplacingRemovesOnlyOverlappingNotesOfThePitch) {
    // A note of length 1 drawn at beat 2 over these neighbours.
    struct Case {
        PianoRollNote neighbour;
        bool stays;
    };
    const Case cases[] = {
        {note(2.5f, 1, 60), false},  // half a beat after the new start
        {note(1.5f, 1, 60), false},  // reaches into it
        {note(1.0f, 1, 60), true},   // ends where it starts
        {note(3.0f, 1, 60), true},   // starts where it ends
        {note(2.0f, 1, 61), true},   // another pitch
    };
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = {c.neighbour};
        Indices selection;
        draw_note(notes, selection, 2.0f, 1.0f, 60, true);
        EXPECT_EQ(notes.size(), c.stays ? 2u : 1u)
            << c.neighbour.start_beats << " pitch " << int{c.neighbour.midi_note};
        EXPECT_EQ(notes.back().start_beats, 2.0f);
        EXPECT_EQ(selection, Indices{notes.size() - 1});
    }
}

TEST(DeleteNote, KeepsTheSelectionOnTheSameNotes) {
    std::vector<PianoRollNote> notes = {note(0, 1), note(1, 1), note(2, 1), note(3, 1), note(4, 1)};
    Indices selection = {4, 0, 2};
    ASSERT_TRUE(delete_note(notes, selection, 2));
    EXPECT_EQ(spans(notes), (Spans{{0, 1}, {1, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(selection, (Indices{3, 0}));  // note 4 moved down, note 2 left

    EXPECT_FALSE(delete_note(notes, selection, 4));
    EXPECT_EQ(notes.size(), 4u);
}

TEST(CtrlClickSelect, AddsTheHitNoteOrClearsUnlessAdditive) {
    struct Case {
        Indices before;
        std::optional<std::size_t> hit;
        bool additive;
        Indices after;
    };
    const Case cases[] = {
        {{1, 2}, 3, false, {3}},
        {{1, 2}, 3, true, {1, 2, 3}},
        {{1, 2}, 2, true, {1, 2}},  // already chosen: not twice
        {{1, 2}, std::nullopt, false, {}},
        {{1, 2}, std::nullopt, true, {1, 2}},
    };
    for (const Case& c : cases) {
        Indices selection = c.before;
        ctrl_click_select(selection, c.hit, c.additive);
        EXPECT_EQ(selection, c.after);
    }
}

TEST(NotesOfPitch, FindsEveryNoteOfTheKey) {
    const std::vector<PianoRollNote> notes = {note(0, 1, 60), note(1, 1, 62), note(2, 1, 60)};
    EXPECT_EQ(notes_of_pitch(notes, 60), (Indices{0, 2}));
    EXPECT_TRUE(notes_of_pitch(notes, 61).empty());
}

TEST(BoxSelection, TakesNotesWhoseDrawnRectangleMeetsTheBoxVisibleOrNot) {
    PianoGrid grid;
    grid.grid = {56.0f, 20.0f, 1000.0f, 440.0f};  // 24 px a beat, rows 10 px, note 60 from y 230 to 240
    const std::vector<PianoRollNote> notes = {
        note(0, 1, 60),     // x 56..80
        note(0.1f, 0.05f, 62),  // drawn 12 px wide although 1.2 px long: x 58.4..70.4, y 210..220
        note(4, 1, 60),     // x 152..176
        note(-10, 1, 60),   // left of the grid, still chosen when the box reaches it
    };
    // The box from (70, 215) to (100, 235): the short note by its drawn width,
    // note 0, not the note at beat 4.
    EXPECT_EQ(notes_in_box(notes, grid, {100.0f, 235.0f}, {70.0f, 215.0f}), (Indices{0, 1}));
    // Edges count: a box touching note 0's right edge at x 80.
    EXPECT_EQ(notes_in_box(notes, grid, {80.0f, 235.0f}, {90.0f, 236.0f}), Indices{0});
    EXPECT_EQ(notes_in_box(notes, grid, {-300.0f, 232.0f}, {-100.0f, 233.0f}), Indices{3});

    Indices selection = {2};
    select_box(selection, {0, 1}, true);
    EXPECT_EQ(selection, (Indices{2, 0, 1}));
    select_box(selection, {1}, false);
    EXPECT_EQ(selection, Indices{1});
}

}  // namespace
}  // namespace velmora
