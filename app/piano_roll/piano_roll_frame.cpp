// The piano roll's axes: beats to x, pitches to rows, and the note under the
// pointer.

#include "app/piano_roll/piano_roll_frame.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Note 40 sits on the grid's bottom edge when the view is not scrolled.
constexpr int kBottomPitch = 40;

}  // namespace

PianoRollLayout piano_roll_layout(CanvasPoint origin, float width, float height) {
    // A height of 600 gives a 440 px roll over a 160 px strip; 200 keeps the roll at 80 and leaves
    // 120. Below 80 the strip is empty and the roll runs past the given height.
    const float roll_height = std::max(height - kPianoLaneStripHeight, kPianoMinRollHeight);
    const float lane_height = std::max(height - roll_height, 0.0f);
    PianoRollLayout layout;
    layout.roll = {origin.x, origin.y, origin.x + width, origin.y + roll_height};
    layout.lanes = {origin.x, layout.roll.y1, origin.x + width, layout.roll.y1 + lane_height};
    layout.ruler = {origin.x, origin.y, origin.x + width, origin.y + kPianoRulerHeight};
    layout.keys = {origin.x, layout.ruler.y1, origin.x + kPianoKeyColumnWidth, layout.roll.y1};
    layout.grid = {layout.keys.x1, layout.ruler.y1, layout.roll.x1, layout.roll.y1};
    return layout;
}

CanvasRect piano_roll_area(const PianoRollLayout& layout) {
    return {layout.keys.x0, layout.ruler.y0, layout.grid.x1, std::max(layout.lanes.y1, layout.grid.y1)};
}

float PianoGrid::x_of_beat(float absolute_beat) const { return grid.x0 + scroll_x + (absolute_beat - clip_start) * ppb; }

float PianoGrid::local_beat_at(float x) const { return (x - grid.x0 - scroll_x) / ppb; }

float PianoGrid::row_bottom(int pitch) const {
    // Screen y grows downward while pitch grows upward, hence the minus: with 10 px rows, note 52
    // has its bottom 120 px above note 40's.
    return grid.y1 + scroll_y - rh * static_cast<float>(pitch - kBottomPitch);
}

std::uint8_t PianoGrid::pitch_at(float y) const {
    // The inverse of row_bottom: 25 px above an unscrolled bottom edge with 10 px rows is 2.5 +
    // 40, floored to note 42.
    const float row = std::floor((grid.y1 + scroll_y - y) / rh + static_cast<float>(kBottomPitch));
    // Written as a negation so that NaN also ends here; converting it or a negative row to an
    // unsigned byte would be undefined.
    if (!(row >= 0.0f)) return 0;
    return static_cast<std::uint8_t>(std::min(row, 127.0f));
}

CanvasRect PianoGrid::note_rect(const PianoRollNote& note) const {
    const float x = x_of_beat(note.start_beats);
    const float bottom = row_bottom(note.midi_note);
    return {x, bottom - rh, x + std::max(note.length_beats * ppb, kMinNoteWidth), bottom};
}

float PianoGrid::first_visible_beat() const { return clip_start - scroll_x / ppb - 1.0f; }

// The start already lies one beat left of the view, so adding 2 to the width ends one beat past
// the right edge.
float PianoGrid::last_visible_beat() const { return first_visible_beat() + grid.width() / ppb + 2.0f; }

PianoGrid piano_grid_for(const PianoRollState& state, const CanvasRect& grid, float clip_start) {
    PianoGrid axes;
    axes.grid = grid;
    axes.scroll_x = state.piano_scroll_x;
    axes.scroll_y = state.piano_scroll_y;
    axes.ppb = 24.0f * state.piano_zoom_x;
    axes.rh = 10.0f * state.piano_zoom_y;
    axes.clip_start = clip_start;
    return axes;
}

// The step must not be zero. With a step of 0.25, 0.37 beats is 1.48 steps, which rounds to 1 and
// gives 0.25.
float snap_to_grid(float beats, float step) { return std::round(beats / step) * step; }

float snap_step(const PianoRollState& state) { return std::max(state.piano_grid, kFinestGrid); }

std::optional<NoteHit> hit_test_notes(std::span<const PianoRollNote> notes, const PianoGrid& grid,
                                      CanvasPoint pointer) {
    // Rows scrolled under the ruler or the lane strip are hidden: their notes
    // are not there to be grabbed.
    if (pointer.x < grid.grid.x0 || pointer.y < grid.grid.y0 || pointer.y > grid.grid.y1) return std::nullopt;
    const float lo = grid.first_visible_beat();
    const float hi = grid.last_visible_beat();
    std::optional<NoteHit> hit;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PianoRollNote& note = notes[i];
        if (note.start_beats + note.length_beats < lo || note.start_beats > hi) continue;
        const CanvasRect rect = grid.note_rect(note);
        const bool in_row = pointer.y >= rect.y0 && pointer.y <= rect.y1;
        if (!in_row) continue;
        // Tested before the body, so the last 8 px inside the right edge resize. A note at the 12
        // px minimum keeps only its left 4 px for the body.
        if (pointer.x >= rect.x1 - kNoteEdgeZone && pointer.x <= rect.x1 + kNoteEdgeZone) {
            hit = NoteHit{i, true};
        } else if (pointer.x >= rect.x0 && pointer.x <= rect.x1) {
            hit = NoteHit{i, false};
        }
    }
    // Later matches have overwritten earlier ones, even an edge hit by a body hit. Notes are
    // painted in the same order, so this is the one on top.
    return hit;
}

}  // namespace velmora
