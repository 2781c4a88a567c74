// Moving, resizing, duplicating and scaling notes on plain note lists, from
// the drag's start values.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/note_drag_edits.h"
#include "support/clip_fixtures.h"

namespace velmora {
namespace {

using testing::note;
using testing::spans;
using Indices = std::vector<std::size_t>;
using Spans = std::vector<std::pair<float, float>>;

// Checks the arithmetic of note drags on plain vectors, with no application behind them. A drag
// first records the index, start, pitch and length of its notes; every later update works from
// those recorded values and the current pointer, not from where the previous update left the
// notes. The tests therefore build one drag from the start list and apply it to a fresh copy for
// each pointer position. Unless a case says otherwise, the grid step is 0.25 beats and a pitch row
// is 10 pixels high.
std::vector<int> pitches(const std::vector<PianoRollNote>& notes) {
    std::vector<int> out;
    for (const PianoRollNote& n : notes) out.push_back(n.midi_note);
    return out;
}

// A drag grabbing `hit` at `beat`, pointer y 200.
NoteDrag drag_on(const std::vector<PianoRollNote>& notes, const Indices& selection, NoteHit hit, float beat,
                 bool shift = false) {
    // The last value, 7, is the clip id the drag must carry. A failed start is reported here, and
    // the empty drag returned instead lets the test go on without reading an empty optional.
    const std::optional<NoteDrag> drag = note_drag_from(notes, selection, {hit, beat, 200.0f, shift, 1.0f, 7});
    EXPECT_TRUE(drag);
    return drag.value_or(NoteDrag{});
}

TEST(NoteDragStart, ModeAnchorAndEntries) {
    const std::vector<PianoRollNote> notes = {note(1, 2, 60), note(4, 1, 64)};
    struct Case {
        NoteHit hit;
        bool shift;
        NoteDragMode mode;
    };
    const Case cases[] = {
        {{0, false}, false, NoteDragMode::Move},
        {{0, true}, false, NoteDragMode::Resize},
        {{0, true}, true, NoteDragMode::Move},  // Shift moves copies even from the edge
    };
    for (const Case& c : cases) {
        // Both notes are selected but note 0 is hit, so the anchor fields describe note 0 while
        // the entries cover both notes.
        const NoteDrag drag = drag_on(notes, {0, 1}, c.hit, 1.5f, c.shift);
        EXPECT_EQ(drag.mode, c.mode);
        EXPECT_EQ(drag.clip_id, 7u);
        EXPECT_EQ(drag.anchor_index, 0u);
        EXPECT_EQ(drag.anchor_start, 1.0f);
        EXPECT_EQ(drag.anchor_length, 2.0f);
        EXPECT_EQ(drag.anchor_pitch, 60);
        EXPECT_EQ(drag.entries.size(), 2u);
    }
}

TEST(NoteDragStart, SelectionThatNoLongerExistsFallsBackToTheHitNote) {
    const std::vector<PianoRollNote> notes = {note(1, 2, 60), note(4, 1, 64)};
    // The list has two notes, so indices 5 and 9 are both stale and only the hit note 1 is
    // dragged, with its start 4, pitch 64 and length 1.
    const NoteDrag drag = drag_on(notes, {5, 9}, {1, false}, 4.2f);
    ASSERT_EQ(drag.entries.size(), 1u);
    EXPECT_EQ(drag.entries[0], (DragEntry{1, 4.0f, 64, 1.0f}));
    // Not even the hit note exists: no drag.
    EXPECT_FALSE(note_drag_from(notes, {}, {{5, false}, 0.0f, 0.0f, false, 1.0f, 7}));
}

TEST(SelectForDrag, KeepsASelectionHoldingTheHitNoteElseTakesItAlone) {
    Indices selection = {0, 2};
    select_for_drag(selection, 2);
    EXPECT_EQ(selection, (Indices{0, 2}));
    select_for_drag(selection, 1);
    EXPECT_EQ(selection, Indices{1});
}

TEST(DuplicateSelectedNotes, AppendsCopiesInIndexOrderAndSelectsThem) {
    std::vector<PianoRollNote> notes = {note(0, 1, 60), note(1, 1, 61), note(2, 1, 62)};
    // Out of order and with a stale index: 7 is dropped, and the copies of notes 0 and 2 land at
    // indices 3 and 4.
    Indices selection = {2, 0, 7};
    ASSERT_TRUE(duplicate_selected_notes(notes, selection));
    EXPECT_EQ(pitches(notes), (std::vector<int>{60, 61, 62, 60, 62}));
    EXPECT_EQ(selection, (Indices{3, 4}));

    // With no valid index left there is nothing to copy, so the call returns false and the list
    // stays at five notes.
    Indices gone = {9};
    EXPECT_FALSE(duplicate_selected_notes(notes, gone));
    EXPECT_EQ(notes.size(), 5u);
}

TEST(MoveDrag, TheGrabbedNoteLandsOnTheGridAndTheOthersKeepTheirOffsets) {
    // Grabbed note 1 (start 2.1, off the grid) at beat 2.3 with note 0 selected too.
    const std::vector<PianoRollNote> start = {note(0.6f, 1, 60), note(2.1f, 1, 64)};
    const NoteDrag drag = drag_on(start, {0, 1}, {1, false}, 2.3f);
    struct Case {
        float pointer_beat;
        float pointer_y;
        bool unsnapped;
        Spans expected;
        std::vector<int> expected_pitches;
    };
    // Snapping applies to the grabbed note's new start, not to the travel. At beat 2.3 the pointer
    // has not travelled, yet 2.1 still snaps to 2.0, so both notes shift by -0.1 and note 0 lands
    // on 0.5.
    const Case cases[] = {
        // travel 1.0: 2.1 + 1.0 = 3.1 snaps to 3.0, so both move by 0.9
        {3.3f, 200.0f, false, {{0.6f + 0.9f, 1}, {3.0f, 1}}, {60, 64}},
        {3.3f, 200.0f, true, {{1.6f, 1}, {3.1f, 1}}, {60, 64}},
        // two rows up raises both by two semitones; 1.4 rows rounds to 1 down
        {2.3f, 180.0f, false, {{0.5f, 1}, {2.0f, 1}}, {62, 66}},
        {2.3f, 214.0f, false, {{0.5f, 1}, {2.0f, 1}}, {59, 63}},
        // far left: starts stop at 0
        {-20.0f, 200.0f, false, {{0.0f, 1}, {0.0f, 1}}, {60, 64}},
    };
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = start;
        move_drag_notes(notes, drag, c.pointer_beat, c.pointer_y, 0.25f, 10.0f, c.unsnapped);
        ASSERT_EQ(notes.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // Sums such as 0.6 + 0.9 are not exact in floats, so starts are compared with a
            // tolerance.
            EXPECT_NEAR(notes[i].start_beats, c.expected[i].first, 1e-5) << c.pointer_beat << " note " << i;
        }
        EXPECT_EQ(pitches(notes), c.expected_pitches) << c.pointer_y;
    }
}

TEST(MoveDrag, PitchesStayWithinTheMidiRange) {
    const std::vector<PianoRollNote> start = {note(0, 1, 2), note(1, 1, 125)};
    const NoteDrag drag = drag_on(start, {0, 1}, {0, false}, 0.5f);
    std::vector<PianoRollNote> notes = start;
    // Each note is limited on its own: 2 + 10 = 12, but 125 + 10 stops at 127, so the interval
    // between them shrinks.
    move_drag_notes(notes, drag, 0.5f, 200.0f - 100.0f, 0.25f, 10.0f, false);  // ten up
    EXPECT_EQ(pitches(notes), (std::vector<int>{12, 127}));
    // The same list is moved again without a reset. 125 - 10 = 115 shows that pitches come from
    // the drag's start values; counting from the current 127 would give 117.
    move_drag_notes(notes, drag, 0.5f, 200.0f + 100.0f, 0.25f, 10.0f, false);  // ten down
    EXPECT_EQ(pitches(notes), (std::vector<int>{0, 115}));
}

TEST(ResizeDrag, EveryLengthChangesByTheSameSnappedAmountNeverBelowOneStep) {
    // Anchor note 0 from 0 to 1; note 1 is 0.5 long.
    const std::vector<PianoRollNote> start = {note(0, 1, 60), note(2, 0.5f, 62)};
    // Beat 1.0 is the anchor's right edge, so the snapped pointer beat is the anchor's new end.
    const NoteDrag drag = drag_on(start, {0, 1}, {0, true}, 1.0f);
    struct Case {
        float pointer_beat;
        Spans expected;
    };
    const Case cases[] = {
        {1.6f, {{0, 1.5f}, {2, 1.0f}}},    // 1.6 snaps to 1.5: both half a beat longer
        {0.6f, {{0, 0.5f}, {2, 0.25f}}},   // half a beat shorter: note 1 stops at one step
        {-3.0f, {{0, 0.25f}, {2, 0.25f}}}, // never below one step
    };
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = start;
        EXPECT_TRUE(resize_drag_notes(notes, drag, c.pointer_beat, 0.25f));
        // These values are sums of powers of two, which floats hold exactly, so plain equality
        // works.
        EXPECT_EQ(spans(notes), c.expected) << c.pointer_beat;
    }
}

TEST(ResizeDrag, WithAltTheGroupScalesAboutItsEarliestStart) {
    // Group from 1 to 3; dragging its end to 5 doubles it.
    const std::vector<PianoRollNote> start = {note(1, 1, 60), note(2, 1, 62)};
    // The factor is (new end - 1) / (3 - 1) and applies to offsets from beat 1 as well as to
    // lengths. At 5 it is 2, so note 1 starts at 1 + 1 * 2 = 3.
    const NoteDrag drag = drag_on(start, {0, 1}, {1, true}, 3.0f);
    struct Case {
        float pointer_beat;
        Spans expected;
    };
    // In the last case the factor 1/8 would make the lengths 0.125, but each is raised to one
    // step, so note 1 runs on past the point where the end stopped.
    const Case cases[] = {
        {5.0f, {{1, 2}, {3, 2}}},
        {4.1f, {{1, 1.5f}, {2.5f, 1.5f}}},       // 4.1 snaps to 4: factor 1.5
        {0.0f, {{1, 0.25f}, {1.125f, 0.25f}}},   // the end stops at start + one step: factor 1/8
    };
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = start;
        resize_drag_notes_proportionally(notes, drag, c.pointer_beat, 0.25f);
        EXPECT_EQ(spans(notes), c.expected) << c.pointer_beat;
    }
}

TEST(ScaleDrag, TheHandleStopsAtTheSelectionStartPlusOneStep) {
    const std::vector<PianoRollNote> start = {note(2, 1, 60), note(3, 1, 62)};
    ScaleDrag drag;
    drag.entries = drag_entries(start, {0, 1});
    // Set by hand, these bounds must match the entries: the earliest start is 2 and the latest end
    // is 3 + 1 = 4.
    drag.selection_start = 2.0f;
    drag.selection_end = 4.0f;
    struct Case {
        float local_beat;
        bool unsnapped;
        Spans expected;
    };
    const Case cases[] = {
        {6.0f, false, {{2, 2}, {4, 2}}},                // twice as long
        {2.9f, false, {{2, 0.5f}, {2.5f, 0.5f}}},       // 2.9 snaps to 3: half
        {2.9f, true, {{2, 0.45f}, {2.45f, 0.45f}}},
        {-1.0f, false, {{2, 0.25f}, {2.125f, 0.25f}}},  // left of the start: start + 0.25
    };
    for (const Case& c : cases) {
        std::vector<PianoRollNote> notes = start;
        // Snapping is settled by scale_target_beat; scale_drag_notes uses the beat it gets.
        // Unsnapped, 2.9 gives (2.9 - 2) / (4 - 2) = 0.45, while snapped to 3 it gives 0.5.
        scale_drag_notes(notes, drag, scale_target_beat(c.local_beat, 0.0f, 0.25f, c.unsnapped), 0.25f);
        ASSERT_EQ(notes.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(notes[i].start_beats, c.expected[i].first, 1e-5) << c.local_beat;
            EXPECT_NEAR(notes[i].length_beats, c.expected[i].second, 1e-5) << c.local_beat;
        }
    }
}

TEST(DragUpdates, SkipEntriesWhoseNoteIsGoneAndReportNoChangeWhenNothingMoved) {
    const std::vector<PianoRollNote> start = {note(0, 1, 60), note(2, 1, 62)};
    NoteDrag drag = drag_on(start, {0, 1}, {0, false}, 0.5f);
    // The drag still holds an entry for index 1, which is now past the end of the list and must be
    // skipped, not accessed.
    std::vector<PianoRollNote> notes = {start[0]};  // note 1 was removed meanwhile
    // The pointer is where the drag began and note 0 already lies on the grid, so nothing changes
    // and the result is false. One beat further on, the remaining note moves from 0 to 1.
    EXPECT_FALSE(move_drag_notes(notes, drag, 0.5f, 200.0f, 0.25f, 10.0f, false));
    EXPECT_TRUE(move_drag_notes(notes, drag, 1.5f, 200.0f, 0.25f, 10.0f, false));
    EXPECT_EQ(spans(notes), (Spans{{1, 1}}));
}

}  // namespace
}  // namespace velmora
