// The note grid's mouse, once per frame after painting, in a fixed order:
// the scale handle, box selection, clicks, a drag's start, the drag itself
// and its end. Edits of notes go through the edit path; choosing notes
// changes no saved data and takes no undo entry.

#include "app/piano_roll/note_edit_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/piano_roll/clip_notes_edit.h"
#include "app/piano_roll/note_drag_commands.h"
#include "app/piano_roll/note_edits.h"

namespace velmora {

namespace {

// The scale handle's square, centred on the box's right edge.
constexpr float kScaleHandleSize = 12.0f;

const std::vector<PianoRollNote>& notes_at(const DawApp& app, ClipLocation at) {
    return app.project.tracks[at.track].clips[at.clip].midi_notes;
}

void run_box_selection(DawApp& app, const PianoRollFrame& frame, std::optional<CanvasPoint> pointer) {
    PianoRollState& roll = app.piano_roll;
    const PianoRollInput& in = frame.input;
    if ((in.ctrl || in.b_key) && in.roll.drag_started && pointer && pointer->x >= frame.grid.grid.x0) {
        roll.box_select_start = in.press_origin.value_or(*pointer);
        roll.box_select_additive = in.shift;
    }
    // A release ends the box even when the toolkit saw no drag stop.
    if (!roll.box_select_start || !(in.roll.drag_stopped || in.any_released)) return;
    if (const std::optional<ClipLocation> at = selected_midi_clip(app); pointer && at) {
        select_box(roll.selected_notes, notes_in_box(notes_at(app, *at), frame.grid, *roll.box_select_start, *pointer),
                   roll.box_select_additive);
    }
    roll.box_select_start.reset();
    roll.box_select_additive = false;
}

void draw_note_at(DawApp& app, const PianoRollFrame& frame, ClipLocation at, CanvasPoint pointer) {
    PianoRollState& roll = app.piano_roll;
    const float start =
        drawn_note_start(frame.grid.local_beat_at(pointer.x), frame.grid.clip_start, snap_step(roll), frame.input.alt);
    const std::uint8_t pitch = frame.grid.pitch_at(pointer.y);
    std::vector<std::size_t> selection = roll.selected_notes;
    const std::uint64_t clip_id = app.project.tracks[at.track].clips[at.clip].id;
    const bool drawn = edit_clip_notes(app, UndoStep::Snapshot, NotesReach::TrackAndCopies, clip_id,
                                       [&](std::vector<PianoRollNote>& notes) {
                                           draw_note(notes, selection, start, roll.piano_note_length, pitch,
                                                     frame.input.shift);
                                           return true;
                                       });
    if (drawn) roll.selected_notes = std::move(selection);
}

void delete_hit_note(DawApp& app, ClipLocation at, std::size_t index) {
    PianoRollState& roll = app.piano_roll;
    std::vector<std::size_t> selection = roll.selected_notes;
    const std::uint64_t clip_id = app.project.tracks[at.track].clips[at.clip].id;
    const bool deleted = edit_clip_notes(
        app, UndoStep::Snapshot, NotesReach::TrackAndCopies, clip_id,
        [&](std::vector<PianoRollNote>& notes) { return delete_note(notes, selection, index); });
    if (deleted) roll.selected_notes = std::move(selection);
}

void run_clicks(DawApp& app, const PianoRollFrame& frame, std::optional<CanvasPoint> pointer,
                const ScaleHandleState& handle) {
    PianoRollState& roll = app.piano_roll;
    const PianoRollInput& in = frame.input;
    const std::optional<ClipLocation> at = selected_midi_clip(app);
    if (pointer && pointer->x >= frame.grid.grid.x0) {
        const std::optional<std::size_t> hit =
            frame.hit ? std::optional<std::size_t>(frame.hit->index) : std::nullopt;
        // A press on the scale handle starts scaling and draws nothing.
        if (in.ctrl && in.roll.clicked_primary) {
            ctrl_click_select(roll.selected_notes, hit, in.shift);
        } else if (!in.b_key && roll.piano_tool == PianoTool::Draw && in.roll.clicked_primary && at && !hit &&
                   !handle.hovered) {
            draw_note_at(app, frame, *at, *pointer);
        }
        if (in.roll.clicked_secondary && hit && at) delete_hit_note(app, *at, *hit);
    }
    // Ctrl-click on a key of the keyboard column chooses every note of it.
    if (in.ctrl && in.roll.clicked_primary && frame.key && at) {
        roll.selected_notes = notes_of_pitch(notes_at(app, *at), frame.key->note);
    }
}

}  // namespace

void apply_note_editing(DawApp& app, const PianoRollFrame& frame) {
    const PianoRollInput& in = frame.input;
    const std::optional<CanvasPoint> pointer = in.roll.interaction ? in.roll.interaction : in.pointer;

    const ScaleHandleState handle = track_scale_handle(app, frame);
    run_box_selection(app, frame, pointer);
    run_clicks(app, frame, pointer, handle);

    const bool drag_begins = in.roll.drag_started || (in.roll.clicked_primary && frame.hit && frame.hit->edge);
    // A drag already running (one a click on an edge started) keeps going
    // when the toolkit reports the same press as a drag later. A drag with B
    // held draws a selection box and leaves the notes where they are.
    if (drag_begins && !in.ctrl && !in.b_key && !handle.active && !handle.hovered && !app.piano_roll.note_drag &&
        frame.hit && pointer && pointer->x >= frame.grid.grid.x0) {
        // Grabbed where the button went down, so the first pixels of the
        // move are not lost.
        start_note_drag(app, frame, in.roll.drag_started && in.press_origin ? *in.press_origin : *pointer);
    }
    if ((in.roll.dragged || handle.active || (app.piano_roll.note_drag && in.primary_down)) && !in.ctrl) {
        update_note_drags(app, frame);
    }
    if (in.roll.drag_stopped || handle.ended || in.any_released) end_note_drags(app);
}

std::optional<ScaleBox> scale_box_for(std::span<const PianoRollNote> notes, const std::vector<std::size_t>& selection,
                                      const PianoGrid& grid) {
    float start = std::numeric_limits<float>::infinity();
    float end = -std::numeric_limits<float>::infinity();
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    for (const std::size_t index : selection) {
        if (index >= notes.size()) continue;
        const PianoRollNote& note = notes[index];
        start = std::min(start, note.start_beats);
        end = std::max(end, note.start_beats + note.length_beats);
        top = std::min(top, grid.row_top(note.midi_note));
        bottom = std::max(bottom, grid.row_bottom(note.midi_note));
    }
    if (!std::isfinite(start) || !(end > start)) return std::nullopt;
    ScaleBox box;
    box.start = start;
    box.end = end;
    box.box = {grid.x_of_beat(start), top, grid.x_of_beat(end), bottom};
    const float half = kScaleHandleSize * 0.5f;
    const float middle = (top + bottom) * 0.5f;
    box.handle = {box.box.x1 - half, middle - half, box.box.x1 + half, middle + half};
    return box;
}

}  // namespace velmora
