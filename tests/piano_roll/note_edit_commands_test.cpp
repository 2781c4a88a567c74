// The note grid's mouse on a real application: each edit is one undo entry
// that marks the project changed, a drag over many frames too, the engine
// learns a drag's notes at its end, choosing notes changes no saved data,
// and an edit past the note limit is refused.

#include <gtest/gtest.h>

#include <vector>

#include "app/model/note_flattening.h"
#include "app/project_commands/undo_commands.h"
#include "piano_roll/piano_roll_gestures.h"

namespace velmora {
namespace {

using testing::Keys;
using testing::midi;
using testing::note;
using testing::spans;
using testing::track_of;
using Indices = std::vector<std::size_t>;
using Spans = std::vector<std::pair<float, float>>;

class NoteEditing : public testing::PianoRollGestures {
protected:
    // Notes at beats 0 (C4), 2 (D4) and 4 (E4, two beats long).
    void SetUp() override {
        show({track_of({midi(1, 0, 16, {note(0, 1, 60), note(2, 1, 62), note(4, 2, 64)})})}, 1);
    }
    const std::vector<PianoRollNote> original = {note(0, 1, 60), note(2, 1, 62), note(4, 2, 64)};

    // Nothing saved changed: no undo entry, not marked changed.
    void expect_untouched(std::size_t undo_before) {
        EXPECT_EQ(notes(), original);
        EXPECT_EQ(undo_entries(), undo_before);
        EXPECT_FALSE(app.dirty);
    }
};

TEST_F(NoteEditing, ADrawnNoteIsOneUndoEntryAndUndoRemovesJustIt) {
    const std::size_t undo_before = undo_entries();
    click(at(6.13f, 67));  // 24.52 grid steps: the note starts at 6.25

    ASSERT_EQ(notes().size(), 4u);
    EXPECT_EQ(notes()[3], new_piano_roll_note(6.25f, 1.0f, 67, 100));
    EXPECT_EQ(app.piano_roll.selected_notes, Indices{3});
    EXPECT_EQ(undo_entries(), undo_before + 1);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(engine_notes(0).size(), 4u);

    undo(app);
    EXPECT_EQ(notes(), original);
    EXPECT_EQ(spans(engine_notes(0)), spans(original));
}

TEST_F(NoteEditing, ShiftDrawReplacesTheOverlappedNoteOfThePitch) {
    click(at(1.5f, 62), {.shift = true});  // half a beat before the D4 at beat 2
    EXPECT_EQ(notes(), (std::vector<PianoRollNote>{note(0, 1, 60), note(4, 2, 64), note(1.5f, 1, 62)}));
    EXPECT_EQ(undo_entries(), 1u);
}

TEST_F(NoteEditing, ClicksThatDrawNothing) {
    struct Case {
        const char* what;
        CanvasPoint where;
        Keys keys;
        PianoTool tool;
    };
    const Case cases[] = {
        {"on a note", at(2.5f, 62), {}, PianoTool::Draw},
        {"on a note with Shift", at(2.5f, 62), {.shift = true}, PianoTool::Draw},
        {"with the Select tool", at(8.0f, 70), {}, PianoTool::Select},
        {"with B held", at(8.0f, 70), {.b = true}, PianoTool::Draw},
        {"Ctrl on empty grid", at(8.0f, 70), {.ctrl = true}, PianoTool::Draw},
        {"on the keyboard column", {30.0f, at(8.0f, 70).y}, {}, PianoTool::Draw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.piano_roll.piano_tool = c.tool;
        click(c.where, c.keys);
        expect_untouched(0);
    }
}

TEST_F(NoteEditing, AMoveDragOverManyFramesIsOneUndoEntryAndTheEngineLearnsItAtTheEnd) {
    press_and_start_drag(at(2.3f, 62));
    drag_to(at(3.0f, 62));
    drag_to(at(4.0f, 63));
    drag_to(at(5.4f, 63));
    // While dragging the notes move but the engine still plays the old ones.
    EXPECT_EQ(notes()[1], note(5, 1, 63));  // the grabbed note's start lands on the grid
    EXPECT_EQ(spans(engine_notes(0)), spans(original));
    EXPECT_EQ(undo_entries(), 1u);
    EXPECT_TRUE(app.dirty);

    release(at(5.4f, 63), {}, true);
    EXPECT_FALSE(app.piano_roll.note_drag);
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{0, 1}, {4, 2}, {5, 1}}));
    EXPECT_EQ(undo_entries(), 1u);

    undo(app);
    EXPECT_EQ(notes(), original);
}

TEST_F(NoteEditing, ReleasingTheButtonEndsTheDragWithoutADragStop) {
    press_and_start_drag(at(0.5f, 60));
    drag_to(at(8.5f, 60));
    release(at(8.5f, 60), {}, false);
    EXPECT_FALSE(app.piano_roll.note_drag);
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{2, 1}, {4, 2}, {8, 1}}));

    // A later drag of the roll with the button up moves nothing.
    drag_to(at(12.5f, 60));
    EXPECT_EQ(notes()[0].start_beats, 8.0f);
}

TEST_F(NoteEditing, ADragThatMovesNothingLeavesNoUndoEntry) {
    drag(at(2.5f, 62), {at(2.6f, 62)});
    expect_untouched(0);
    EXPECT_EQ(app.piano_roll.selected_notes, Indices{1});  // the grabbed note was chosen
}

TEST_F(NoteEditing, ShiftDragMovesCopiesAsOneUndoEntryAndUndoLeavesNoCopies) {
    click(at(0.5f, 60), {.ctrl = true});
    click(at(2.5f, 62), {.ctrl = true, .shift = true});
    ASSERT_EQ(app.piano_roll.selected_notes, (Indices{0, 1}));
    expect_untouched(0);  // choosing notes is no edit

    drag(at(0.5f, 60), {at(4.5f, 60), at(8.5f, 60)}, {.shift = true});
    EXPECT_EQ(spans(notes()), (Spans{{0, 1}, {2, 1}, {4, 2}, {8, 1}, {10, 1}}));
    EXPECT_EQ(app.piano_roll.selected_notes, (Indices{3, 4}));
    EXPECT_EQ(undo_entries(), 1u);
    EXPECT_EQ(engine_notes(0).size(), 5u);

    undo(app);
    EXPECT_EQ(notes(), original);
}

TEST_F(NoteEditing, ADragFromTheRightEdgeResizes) {
    drag(at(1.0f, 60), {at(2.0f, 60), at(2.6f, 60)});  // grabbed on C4's right edge
    EXPECT_EQ(notes()[0], note(0, 2.5f, 60));
    EXPECT_EQ(undo_entries(), 1u);
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{0, 2.5f}, {2, 1}, {4, 2}}));
}

TEST_F(NoteEditing, TheScaleHandleScalesTheSelectionAsOneUndoEntry) {
    const auto handle_centre = [&] {
        const std::optional<ScaleBox> box = frame(at(0, 60), {.alt = true}).scale_box;
        EXPECT_TRUE(box);
        return box ? CanvasPoint{(box->handle.x0 + box->handle.x1) / 2, (box->handle.y0 + box->handle.y1) / 2}
                   : CanvasPoint{};
    };
    app.piano_roll.selected_notes = {0, 1};  // from 0 to 3
    CanvasPoint handle = handle_centre();
    EXPECT_FLOAT_EQ(handle.x, at(3.0f, 60).x);

    drag(handle, {{at(4.5f, 0).x, handle.y}, {at(6.0f, 0).x, handle.y}}, {.alt = true});
    EXPECT_EQ(spans(notes()), (Spans{{0, 2}, {4, 2}, {4, 2}}));  // no note drawn under the handle
    EXPECT_EQ(undo_entries(), 1u);
    EXPECT_FALSE(app.piano_roll.scale_drag);
    EXPECT_EQ(spans(engine_notes(0)), (Spans{{0, 2}, {4, 2}, {4, 2}}));

    // Dragged left past the start (now from 0 to 6), the selection stops one
    // grid step long.
    handle = handle_centre();
    drag(handle, {{at(0.1f, 0).x, handle.y}}, {.alt = true});
    EXPECT_EQ(notes()[0], note(0, 0.25f, 60));
    EXPECT_NEAR(notes()[1].start_beats, 4.0f * 0.25f / 6.0f, 1e-5);
    EXPECT_EQ(notes()[1].length_beats, 0.25f);
    EXPECT_EQ(undo_entries(), 2u);
}

TEST_F(NoteEditing, SecondaryClickDeletesTheNoteAndKeepsTheSelectionOnTheOthers) {
    for (const Keys keys : {Keys{}, Keys{.ctrl = true}}) {
        SetUp();
        app.piano_roll.selected_notes = {0, 2};
        right_click(at(2.5f, 62), keys);
        EXPECT_EQ(notes(), (std::vector<PianoRollNote>{note(0, 1, 60), note(4, 2, 64)}));
        EXPECT_EQ(app.piano_roll.selected_notes, (Indices{0, 1}));
        EXPECT_EQ(undo_entries(), 1u);
        EXPECT_EQ(engine_notes(0).size(), 2u);
        undo(app);
        EXPECT_EQ(notes(), original);
    }
}

TEST_F(NoteEditing, BoxSelectionChoosesWithoutEditing) {
    drag({60.0f, 200.0f}, {{90.0f, 225.0f}, {120.0f, 245.0f}}, {.ctrl = true});
    EXPECT_EQ(app.piano_roll.selected_notes, (Indices{0, 1}));
    EXPECT_FALSE(app.piano_roll.box_select_start);

    // With Shift the box adds; B works like Ctrl.
    drag(at(4.5f, 64), {at(5.0f, 64)}, {.shift = true, .b = true});
    EXPECT_EQ(app.piano_roll.selected_notes, (Indices{0, 1, 2}));
    drag(at(4.5f, 64), {at(5.0f, 64)}, {.b = true});
    EXPECT_EQ(app.piano_roll.selected_notes, Indices{2});
    expect_untouched(0);  // nor did B drag the note it started on
}

TEST_F(NoteEditing, CtrlClickOnAKeyChoosesEveryNoteOfThePitch) {
    show({track_of({midi(1, 0, 16, {note(0, 1, 60), note(2, 1, 62), note(6, 1, 60)})})}, 1);
    click({30.0f, at(0, 60).y}, {.ctrl = true});
    EXPECT_EQ(app.piano_roll.selected_notes, (Indices{0, 2}));
    EXPECT_FALSE(app.dirty);
}

TEST_F(NoteEditing, ADragKeepsToItsClipWhenTheClipMovesInItsTrack) {
    press_and_start_drag(at(0.5f, 60));
    drag_to(at(1.5f, 60));
    // Meanwhile another clip lands before it in the track's list.
    app.project.tracks[0].clips.insert(app.project.tracks[0].clips.begin(), midi(9, 20, 4, {note(20, 1, 60)}));
    drag_to(at(3.5f, 60));
    release(at(3.5f, 60), {}, true);
    EXPECT_EQ(notes()[0], note(3, 1, 60));
    EXPECT_EQ(app.project.tracks[0].clips[0].midi_notes, (std::vector<PianoRollNote>{note(20, 1, 60)}));
}

TEST_F(NoteEditing, AnEditThatWouldPassTheNoteLimitIsRefused) {
    // One beat of notes looping over five million beats would be far too
    // many notes; the note at beat 10 lies outside the loop, so the clip
    // plays its two notes once. Deleting it would start the loop.
    Clip looping = midi(1, 0, 5'000'000.0f, {note(0, 0.5f, 60), note(10, 1, 62)});
    looping.midi_source_beats = 1.0f;
    show({track_of({looping})}, 1);
    const std::vector<PianoRollNote> before = notes();

    right_click(at(10.5f, 62));
    EXPECT_EQ(notes(), before);
    EXPECT_EQ(undo_entries(), 0u);
    EXPECT_FALSE(app.dirty);
    EXPECT_EQ(app.status_text.rfind("Edit refused: ", 0), 0u) << app.status_text;
    EXPECT_TRUE(check_flattened_note_limits(app.project.tracks).ok());
    EXPECT_EQ(engine_notes(0).size(), 2u);

    // Moving the note into the loop is refused frame by frame too.
    drag(at(10.5f, 62), {at(0.5f, 62)});
    EXPECT_EQ(notes(), before);
    EXPECT_EQ(undo_entries(), 0u);
}

}  // namespace
}  // namespace velmora
