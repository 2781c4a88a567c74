#pragma once
// What the mouse does on the note grid: drawing, deleting, selecting, moving,
// resizing, duplicating and scaling notes. Each gesture that changes notes is
// one undo entry and reaches the engine through the edit path.

#include <optional>
#include <span>
#include <vector>

#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

namespace velmora {

// Carries out the frame's clicks and drags on the grid and the keyboard
// column's Ctrl-click (select a pitch), after the roll was painted.
void apply_note_editing(DawApp& app, const PianoRollFrame& frame);

// The selection's box and its scale handle; none without a selection of
// existing notes or when the selection has no length.
std::optional<ScaleBox> scale_box_for(std::span<const PianoRollNote> notes, const std::vector<std::size_t>& selection,
                                      const PianoGrid& grid);

}  // namespace velmora
