#pragma once
// Moving, resizing, duplicating and scaling notes by dragging, as plain
// functions of the note list: each update recomputes the notes from where
// they were when the drag started, so a frame never adds to the last one's
// rounding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/piano_roll_note.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/piano_roll/piano_roll_state.h"

namespace velmora {

// The selected notes that exist, as they are now.
std::vector<DragEntry> drag_entries(const std::vector<PianoRollNote>& notes, const std::vector<std::size_t>& selection);

// The earliest start and the latest end of the entries; none without
// entries.
struct EntrySpan {
    float start = 0.0f;
    float end = 0.0f;
};
std::optional<EntrySpan> entry_span(const std::vector<DragEntry>& entries);

// Copies the selected notes that exist, in ascending index order, to the end
// of the list and selects the copies instead. False when nothing was copied.
bool duplicate_selected_notes(std::vector<PianoRollNote>& notes, std::vector<std::size_t>& selection);

// What a drag on a note starts from.
struct NoteDragStart {
    NoteHit hit;
    float pointer_beat = 0.0f;  // absolute, not clamped
    float pointer_y = 0.0f;
    bool shift = false;          // a move, of copies when duplicated first
    float new_note_length = 1.0f;
    std::uint64_t clip_id = 0;
};

// The drag over the selection (the hit note alone when none of the selection
// exists); none when not even the hit note exists. The caller has selected
// the hit note (and duplicated) beforehand.
std::optional<NoteDrag> note_drag_from(const std::vector<PianoRollNote>& notes,
                                       const std::vector<std::size_t>& selection, const NoteDragStart& start);

// The selection a drag on the hit note works on: the hit note alone unless
// it is already selected.
void select_for_drag(std::vector<std::size_t>& selection, std::size_t hit);

// Each returns whether a note changed. Entries whose note no longer exists
// are skipped.
//
// Moves the entries by the pointer's travel: the grabbed note's start lands
// on the grid unless `unsnapped`; a row of pointer travel is a semitone
// (up raises).
bool move_drag_notes(std::vector<PianoRollNote>& notes, const NoteDrag& drag, float pointer_beat, float pointer_y,
                     float step, float row_height, bool unsnapped);
// Changes every length by what the grabbed note's snapped length changed,
// never below one step; starts stay.
bool resize_drag_notes(std::vector<PianoRollNote>& notes, const NoteDrag& drag, float pointer_beat, float step);
// Scales the entries about their earliest start so that their end lands on
// the snapped pointer beat (never before start plus one step).
bool resize_drag_notes_proportionally(std::vector<PianoRollNote>& notes, const NoteDrag& drag, float pointer_beat,
                                      float step);
// The scale handle: `target_beat` (absolute) becomes the selection's end,
// never before its start plus one step.
bool scale_drag_notes(std::vector<PianoRollNote>& notes, const ScaleDrag& drag, float target_beat, float step);

// The absolute beat the scale handle aims at for a pointer at the clip-local
// beat: on the grid unless `unsnapped`, never before beat 0.
float scale_target_beat(float local_beat, float clip_start, float step, bool unsnapped);

}  // namespace velmora
