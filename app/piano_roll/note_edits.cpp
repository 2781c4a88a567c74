/*
 * Changes a note list together with the selection that points into it by index. Since removing a
 * note shifts every later index, the edits that remove notes also repair or replace the selection,
 * and both must be stored together afterwards. The choosing functions leave the notes alone and
 * add an index only once, so later edits meet no duplicates from them.
 */
#include "app/piano_roll/note_edits.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr std::uint8_t kDrawnVelocity = 100;

void add_to_selection(std::vector<std::size_t>& selection, std::size_t index) {
    if (!is_selected(selection, index)) selection.push_back(index);
}

}  // namespace

bool is_selected(const std::vector<std::size_t>& selection, std::size_t index) {
    return std::find(selection.begin(), selection.end(), index) != selection.end();
}

float drawn_note_start(float local_beat, float clip_start, float step, bool unsnapped) {
    // Snapped before the clip's start is added, so the grid counts from the clip's start: local
    // beat 2.1 with step 1 in a clip at 1.5 gives 3.5.
    const float local = unsnapped ? local_beat : snap_to_grid(local_beat, step);
    return std::max(local + clip_start, 0.0f);
}

void draw_note(std::vector<PianoRollNote>& notes, std::vector<std::size_t>& selection, float start, float length,
               std::uint8_t pitch, bool replace_overlapping) {
    if (replace_overlapping) {
        const float end = start + length;
        std::erase_if(notes, [&](const PianoRollNote& n) {
            // Touching is not overlapping, at either end. For a new note from 4 to 5, notes
            // spanning 3 to 4 and 5 to 6 stay, while one from 4.5 to 6 goes.
            const bool apart = n.start_beats + n.length_beats <= start || n.start_beats >= end;
            return n.midi_note == pitch && !apart;
        });
    }
    notes.push_back(new_piano_roll_note(start, length, pitch, kDrawnVelocity));
    // Replaced outright, because the removal above may have shifted the notes that the old indices
    // meant.
    selection = {notes.size() - 1};
}

bool delete_note(std::vector<PianoRollNote>& notes, std::vector<std::size_t>& selection, std::size_t index) {
    if (index >= notes.size()) return false;
    notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(index));
    // Must come before the shift below, or the following note's index would drop onto the deleted
    // one and be erased too. Deleting note 3 from the selection 1, 3, 4 leaves 1, 4, which then
    // becomes 1, 3.
    std::erase(selection, index);
    for (std::size_t& selected : selection) {
        if (selected > index) --selected;
    }
    return true;
}

void ctrl_click_select(std::vector<std::size_t>& selection, std::optional<std::size_t> hit, bool additive) {
    if (!additive) selection.clear();
    if (hit) add_to_selection(selection, *hit);
}

std::vector<std::size_t> notes_of_pitch(const std::vector<PianoRollNote>& notes, std::uint8_t pitch) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].midi_note == pitch) found.push_back(i);
    }
    return found;
}

std::vector<std::size_t> notes_in_box(const std::vector<PianoRollNote>& notes, const PianoGrid& grid,
                                      CanvasPoint corner, CanvasPoint other_corner) {
    // The box may be dragged in any direction, so the corners are sorted per axis first.
    const float x0 = std::min(corner.x, other_corner.x);
    const float x1 = std::max(corner.x, other_corner.x);
    const float y0 = std::min(corner.y, other_corner.y);
    const float y1 = std::max(corner.y, other_corner.y);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const CanvasRect r = grid.note_rect(notes[i]);
        if (r.x0 <= x1 && r.x1 >= x0 && r.y0 <= y1 && r.y1 >= y0) found.push_back(i);
    }
    return found;
}

void select_box(std::vector<std::size_t>& selection, const std::vector<std::size_t>& found, bool additive) {
    if (!additive) selection.clear();
    for (const std::size_t index : found) add_to_selection(selection, index);
}

}  // namespace velmora
