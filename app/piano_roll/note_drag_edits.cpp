/*
 * Turns a drag into new note values: a snapshot of the affected notes is captured once, and each
 * update computes start, length and pitch from that snapshot and writes them into the live list.
 * The snapshot names notes by index, so the list must not lose or reorder notes while a drag runs;
 * appending is harmless. Duplicating therefore has to come before the snapshot, so that the copies
 * are what moves. Each update reports whether it altered a note, so a frame that recomputes the
 * same values counts as no change.
 */
#include "app/piano_roll/note_drag_edits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/piano_roll/note_edits.h"

namespace velmora {

namespace {

// The note becomes the entry's values; whether that changed it.
bool set_note(PianoRollNote& note, float start, float length, std::uint8_t pitch) {
    const PianoRollNote before = note;
    note.start_beats = start;
    note.length_beats = length;
    note.midi_note = pitch;
    return !(note == before);
}

// Scales the entries about `origin` by `factor`, lengths at least `step`.
bool scale_entries(std::vector<PianoRollNote>& notes, const std::vector<DragEntry>& entries, float origin,
                   float factor, float step) {
    bool changed = false;
    for (const DragEntry& entry : entries) {
        if (entry.index >= notes.size()) continue;
        // With origin 4 and factor 1.5, an entry at beat 6 of length 1 goes to beat 7 with length
        // 1.5. When shrinking, the floor of one step keeps a short note from vanishing.
        const float start = std::max(origin + (entry.start - origin) * factor, 0.0f);
        const float length = std::max(entry.length * factor, step);
        // The call stands left of the || on purpose: with `changed` first, short-circuiting would
        // leave every note after the first changed one unwritten.
        changed = set_note(notes[entry.index], start, length, entry.pitch) || changed;
    }
    return changed;
}

}  // namespace

std::vector<DragEntry> drag_entries(const std::vector<PianoRollNote>& notes,
                                    const std::vector<std::size_t>& selection) {
    std::vector<DragEntry> entries;
    for (const std::size_t index : selection) {
        if (index >= notes.size()) continue;
        const PianoRollNote& note = notes[index];
        entries.push_back({index, note.start_beats, note.midi_note, note.length_beats});
    }
    return entries;
}

std::optional<EntrySpan> entry_span(const std::vector<DragEntry>& entries) {
    if (entries.empty()) return std::nullopt;
    // The inverted infinities make the first entry replace both ends. The empty check above keeps
    // them from reaching a caller.
    EntrySpan span{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const DragEntry& entry : entries) {
        span.start = std::min(span.start, entry.start);
        span.end = std::max(span.end, entry.start + entry.length);
    }
    return span;
}

bool duplicate_selected_notes(std::vector<PianoRollNote>& notes, std::vector<std::size_t>& selection) {
    std::vector<std::size_t> sorted = selection;
    std::sort(sorted.begin(), sorted.end());
    // An index listed twice would otherwise be copied twice. With five notes and a selection of 3,
    // 1, 3, the sorted list is 1, 3 and the copies become notes 5 and 6.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<std::size_t> copies;
    for (const std::size_t index : sorted) {
        if (index >= notes.size()) continue;
        // Taken before the append, when the size is still the index the copy is about to get.
        copies.push_back(notes.size());
        notes.push_back(notes[index]);
    }
    if (copies.empty()) return false;
    selection = std::move(copies);
    return true;
}

void select_for_drag(std::vector<std::size_t>& selection, std::size_t hit) {
    // Grabbing a member of a larger selection leaves it whole, so the group is dragged together.
    if (!is_selected(selection, hit)) selection = {hit};
}

std::optional<NoteDrag> note_drag_from(const std::vector<PianoRollNote>& notes,
                                       const std::vector<std::size_t>& selection, const NoteDragStart& start) {
    NoteDrag drag;
    drag.entries = drag_entries(notes, selection);
    if (drag.entries.empty()) drag.entries = drag_entries(notes, {start.hit.index});
    if (drag.entries.empty()) return std::nullopt;
    drag.clip_id = start.clip_id;
    drag.anchor_index = start.hit.index;
    drag.pointer_beat_at_start = start.pointer_beat;
    drag.pointer_y_at_start = start.pointer_y;
    // The || binds tighter than the ?:, so a resize needs an edge hit without Shift; Shift on an
    // edge still moves.
    drag.mode = start.shift || !start.hit.edge ? NoteDragMode::Move : NoteDragMode::Resize;
    if (start.hit.index < notes.size()) {
        const PianoRollNote& anchor = notes[start.hit.index];
        drag.anchor_start = anchor.start_beats;
        drag.anchor_length = anchor.length_beats;
        drag.anchor_pitch = anchor.midi_note;
    } else {
        drag.anchor_start = 0.0f;
        drag.anchor_length = std::max(start.new_note_length, kFinestGrid);
        drag.anchor_pitch = 60;
    }
    return drag;
}

bool move_drag_notes(std::vector<PianoRollNote>& notes, const NoteDrag& drag, float pointer_beat, float pointer_y,
                     float step, float row_height, bool unsnapped) {
    const float travel = pointer_beat - drag.pointer_beat_at_start;
    // The grabbed note's target is snapped, not the travel, and the difference is shared by all
    // entries, which keeps their spacing. With an anchor at 1.25, travel 0.8 and step 1, the
    // target 2.05 snaps to 2, so every entry shifts by 0.75, even those that end up off the grid.
    const float beats =
        unsnapped ? travel : snap_to_grid(travel + drag.anchor_start, step) - drag.anchor_start;
    // Canvas y grows downwards, so start minus current is positive when moving up. With rows 16
    // high, going from y 100 to 74 gives 1.625, which rounds to 2 semitones.
    const int semitones = static_cast<int>(std::round((drag.pointer_y_at_start - pointer_y) / row_height));
    bool changed = false;
    for (const DragEntry& entry : drag.entries) {
        if (entry.index >= notes.size()) continue;
        // Each note is clamped by itself, so a group pushed against beat 0 or a pitch limit
        // bunches up there. It spreads out again when the pointer returns, because the entries
        // keep the old spacing.
        const float start = std::max(entry.start + beats, 0.0f);
        const auto pitch = static_cast<std::uint8_t>(std::clamp(int{entry.pitch} + semitones, 0, 127));
        changed = set_note(notes[entry.index], start, entry.length, pitch) || changed;
    }
    return changed;
}

bool resize_drag_notes(std::vector<PianoRollNote>& notes, const NoteDrag& drag, float pointer_beat, float step) {
    // The length is snapped, not the end beat. An anchor at 2 of length 1 with the pointer at 4.1
    // and step 0.5 gets length 2, so every entry grows by 1.
    const float delta = snap_to_grid(pointer_beat - drag.anchor_start, step) - drag.anchor_length;
    bool changed = false;
    for (const DragEntry& entry : drag.entries) {
        if (entry.index >= notes.size()) continue;
        changed = set_note(notes[entry.index], entry.start, std::max(entry.length + delta, step), entry.pitch) ||
                  changed;
    }
    return changed;
}

bool resize_drag_notes_proportionally(std::vector<PianoRollNote>& notes, const NoteDrag& drag, float pointer_beat,
                                      float step) {
    const std::optional<EntrySpan> span = entry_span(drag.entries);
    if (!span) return false;
    const float lowest = span->start + step;
    // Snapping can fall back below the minimum when the span starts off the grid, hence the second
    // max: for start 1.1 and step 1, the minimum 2.1 snaps to 2 and is raised to 2.1 again.
    const float end = std::max(snap_to_grid(std::max(pointer_beat, lowest), step), lowest);
    // A span without length would divide by zero, so it keeps factor 1.
    const float factor = span->start < span->end ? (end - span->start) / (span->end - span->start) : 1.0f;
    return scale_entries(notes, drag.entries, span->start, factor, step);
}

float scale_target_beat(float local_beat, float clip_start, float step, bool unsnapped) {
    const float local = unsnapped ? local_beat : snap_to_grid(local_beat, step);
    return std::max(local + clip_start, 0.0f);
}

bool scale_drag_notes(std::vector<PianoRollNote>& notes, const ScaleDrag& drag, float target_beat, float step) {
    const float end = std::max(target_beat, drag.selection_start + step);
    // The divisor is at least one step, so a selection without length does not divide by zero. For
    // a selection from 4 to 8 and a target of 10, the factor is 1.5.
    const float factor = (end - drag.selection_start) / std::max(drag.selection_end - drag.selection_start, step);
    return scale_entries(notes, drag.entries, drag.selection_start, factor, step);
}

}  // namespace velmora
