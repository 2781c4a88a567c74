#pragma once
// Note edits as plain functions of a clip's note list and the note selection
// (indices into that list): drawing a note, deleting one, and the ways of
// choosing notes. The commands run them inside the edit path.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/model/piano_roll_note.h"
#include "app/piano_roll/piano_roll_frame.h"

namespace velmora {

// Where a note drawn at the clip-local beat starts: on the grid unless
// `unsnapped`, made absolute, never before beat 0.
float drawn_note_start(float local_beat, float clip_start, float step, bool unsnapped);

// Appends a note of velocity 100 and selects it alone. With
// `replace_overlapping`, the notes of that pitch overlapping the new note's
// span are removed first (one that ends where the new note starts stays).
void draw_note(std::vector<PianoRollNote>& notes, std::vector<std::size_t>& selection, float start, float length,
               std::uint8_t pitch, bool replace_overlapping);

// Removes the note at `index`; the selection keeps naming the same notes.
// False when there is no such note.
bool delete_note(std::vector<PianoRollNote>& notes, std::vector<std::size_t>& selection, std::size_t index);

// Ctrl-click on the grid: the hit note joins the selection (which is
// emptied first unless `additive`); a click on no note empties it unless
// `additive`.
void ctrl_click_select(std::vector<std::size_t>& selection, std::optional<std::size_t> hit, bool additive);

// Every note of that pitch, in list order.
std::vector<std::size_t> notes_of_pitch(const std::vector<PianoRollNote>& notes, std::uint8_t pitch);

// The notes whose drawn rectangle meets the box spanned by the two corners,
// edges included, visible or not.
std::vector<std::size_t> notes_in_box(const std::vector<PianoRollNote>& notes, const PianoGrid& grid,
                                      CanvasPoint corner, CanvasPoint other_corner);

// The box's notes join the selection, which is emptied first unless
// `additive`.
void select_box(std::vector<std::size_t>& selection, const std::vector<std::size_t>& found, bool additive);

bool is_selected(const std::vector<std::size_t>& selection, std::size_t index);

}  // namespace velmora
