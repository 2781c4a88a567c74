/*
 * Runs the two drags that change notes of the selected clip: moving or resizing notes, and
 * stretching a selection by its scale handle. track_scale_handle and start_note_drag store a drag
 * in the piano roll state, update_note_drags applies the pointer to it once per frame, and
 * end_note_drags clears it and passes the result on. A stored drag carries its clip's id, so later
 * frames edit the clip it began on, and a snapshot_taken flag. That flag keeps the gesture to one
 * undo entry and also tells the end whether anything changed.
 */
#include "app/piano_roll/note_drag_commands.h"

#include <utility>
#include <vector>

#include "app/piano_roll/clip_notes_edit.h"
#include "app/piano_roll/note_drag_edits.h"
#include "app/piano_roll/note_edit_commands.h"

namespace velmora {

namespace {

bool inside_inclusive(const CanvasRect& r, CanvasPoint p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// One frame of a drag: the first that changes something takes the undo
// entry; the engine and linked copies wait for the drag's end.
template <class Edit>
void edit_during_drag(DawApp& app, bool& snapshot_taken, std::uint64_t clip_id, Edit&& edit) {
    // The flag is set only after an edit reports a change, so frames that change nothing leave the
    // undo entry to a later one.
    const UndoStep undo = snapshot_taken ? UndoStep::NoSnapshot : UndoStep::Snapshot;
    if (edit_clip_notes(app, undo, NotesReach::Clip, clip_id, std::forward<Edit>(edit))) snapshot_taken = true;
}

// The drag's notes reach the engine and the clip's linked copies. When the
// copies cannot take them (the note limit), the clip's own notes still do.
void write_back(DawApp& app, std::uint64_t clip_id) {
    // Reports a change without touching the notes, because the drag's frames have already written
    // them and only passing them on is left. No snapshot is asked for, as the gesture already has
    // its undo entry.
    const auto unchanged_notes = [](std::vector<PianoRollNote>&) { return true; };
    if (edit_clip_notes(app, UndoStep::NoSnapshot, NotesReach::TrackAndCopies, clip_id, unchanged_notes)) return;
    edit_clip_notes(app, UndoStep::NoSnapshot, NotesReach::Track, clip_id, unchanged_notes);
}

}  // namespace

ScaleHandleState track_scale_handle(DawApp& app, const PianoRollFrame& frame) {
    PianoRollState& roll = app.piano_roll;
    const PianoRollInput& in = frame.input;
    ScaleHandleState handle;
    bool over_handle = false;
    const std::optional<ClipLocation> at = selected_midi_clip(app);
    if (in.alt && !roll.selected_notes.empty() && at) {
        const Clip& clip = app.project.tracks[at->track].clips[at->clip];
        // The frame's own box is preferred; without one it is worked out here from the current
        // notes and selection.
        const std::optional<ScaleBox> box =
            frame.scale_box ? frame.scale_box : scale_box_for(clip.midi_notes, roll.selected_notes, frame.grid);
        if (box) {
            over_handle = in.pointer && inside_inclusive(box->handle, *in.pointer);
            handle.hovered = over_handle || in.scale_handle.hovered;
            // The drag may be reported by the handle's own region or by the roll beneath it, so
            // both are accepted, the roll's only while the pointer is on the handle.
            if (in.scale_handle.drag_started || (over_handle && in.roll.drag_started)) {
                // The entries are gathered once, at the start, and the span is taken from them
                // before they are moved into the drag. Without a span no drag begins.
                std::vector<DragEntry> entries = drag_entries(clip.midi_notes, roll.selected_notes);
                if (const std::optional<EntrySpan> span = entry_span(entries)) {
                    roll.scale_drag = ScaleDrag{std::move(entries), clip.id, span->start, span->end, false};
                }
            }
        }
    }
    // A stored drag keeps the handle active even after Alt is released or the pointer has left the
    // box; over_handle alone would turn false in both cases.
    handle.active = roll.scale_drag || in.scale_handle.dragged || (over_handle && in.roll.dragged);
    handle.ended = in.scale_handle.drag_stopped || (over_handle && in.roll.drag_stopped);
    return handle;
}

void start_note_drag(DawApp& app, const PianoRollFrame& frame, CanvasPoint pointer) {
    PianoRollState& roll = app.piano_roll;
    const std::optional<ClipLocation> at = selected_midi_clip(app);
    // A drag needs a note under the pointer and a selected MIDI clip.
    if (!frame.hit || !at) return;
    const std::uint64_t clip_id = app.project.tracks[at->track].clips[at->clip].id;
    // Comes first because both the copying and note_drag_from below read the selection it updates.
    select_for_drag(roll.selected_notes, frame.hit->index);

    bool snapshot_taken = false;
    if (frame.input.shift) {
        // The drag moves copies and leaves the originals; the copies are the
        // gesture's first change, so they carry its undo entry.
        std::vector<std::size_t> selection = roll.selected_notes;
        // The edit works on a local selection, which replaces the real one only on success. If
        // copying fails, no drag starts, so the originals are not moved in place of copies.
        const bool copied = edit_clip_notes(app, UndoStep::Snapshot, NotesReach::Clip, clip_id,
                                            [&](std::vector<PianoRollNote>& notes) {
                                                return duplicate_selected_notes(notes, selection);
                                            });
        if (!copied) return;
        roll.selected_notes = std::move(selection);
        snapshot_taken = true;
    }
    // Looked up only after the copying, which can change the note list; note_drag_from has to see
    // the copies that are now selected.
    const std::vector<PianoRollNote>& notes = app.project.tracks[at->track].clips[at->clip].midi_notes;
    const NoteDragStart start{*frame.hit,          frame.grid.beat_at(pointer.x), pointer.y, frame.input.shift,
                              roll.piano_note_length, clip_id};
    roll.note_drag = note_drag_from(notes, roll.selected_notes, start);
    // After a copy the flag starts out true: later frames take no second undo entry, and the
    // copies are written back at the end even if they were never moved.
    if (roll.note_drag) roll.note_drag->snapshot_taken = snapshot_taken;
}

void update_note_drags(DawApp& app, const PianoRollFrame& frame) {
    PianoRollState& roll = app.piano_roll;
    const PianoRollInput& in = frame.input;
    const PianoGrid& grid = frame.grid;
    const float step = snap_step(roll);
    // A scale drag takes precedence and returns, so one frame never applies both kinds.
    if (roll.scale_drag) {
        const std::optional<CanvasPoint> pointer = in.pointer ? in.pointer : in.roll.interaction;
        // Left of the grid's columns the frame is skipped but the drag stays stored, and it
        // resumes when the pointer comes back.
        if (!pointer || pointer->x < grid.grid.x0) return;
        ScaleDrag& drag = *roll.scale_drag;
        const float target = scale_target_beat(grid.local_beat_at(pointer->x), grid.clip_start, step, in.alt);
        edit_during_drag(app, drag.snapshot_taken, drag.clip_id, [&](std::vector<PianoRollNote>& notes) {
            return scale_drag_notes(notes, drag, target, step);
        });
        return;
    }
    if (!roll.note_drag) return;
    // Note drags prefer the roll's own interaction point and fall back to the general pointer; the
    // scale drag above does the opposite.
    const std::optional<CanvasPoint> pointer = in.roll.interaction ? in.roll.interaction : in.pointer;
    if (!pointer || pointer->x < grid.grid.x0) return;
    // A reference, not a copy, so that the flag set by edit_during_drag is still there in the next
    // frame.
    NoteDrag& drag = *roll.note_drag;
    const float beat = grid.beat_at(pointer->x);
    edit_during_drag(app, drag.snapshot_taken, drag.clip_id, [&](std::vector<PianoRollNote>& notes) {
        // Alt is read anew each frame, so it can be pressed or released in the middle of a drag.
        // It is handed on to a move, while for a resize it selects the proportional variant.
        if (drag.mode == NoteDragMode::Move) {
            return move_drag_notes(notes, drag, beat, pointer->y, step, grid.rh, in.alt);
        }
        if (in.alt) return resize_drag_notes_proportionally(notes, drag, beat, step);
        return resize_drag_notes(notes, drag, beat, step);
    });
}

// Each drag is taken out of the state before its notes are written back, so the state is already
// cleared when the edit runs and a second call does nothing.
void end_note_drags(DawApp& app) {
    PianoRollState& roll = app.piano_roll;
    // A drag that changed nothing has nothing to write back.
    if (std::optional<ScaleDrag> drag = std::exchange(roll.scale_drag, std::nullopt); drag && drag->snapshot_taken) {
        write_back(app, drag->clip_id);
    }
    if (std::optional<NoteDrag> drag = std::exchange(roll.note_drag, std::nullopt); drag && drag->snapshot_taken) {
        write_back(app, drag->clip_id);
    }
}

}  // namespace velmora
