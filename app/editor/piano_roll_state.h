#pragma once
// What the piano roll shows and holds between frames.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/arranger/arranger_input_records.h"

namespace velmora {

struct PianoRollState {
    // Indices into the selected clip's notes, as the piano roll selected them.
    std::vector<std::size_t> selected_notes;
    bool piano_roll_focus = false;
    // Where the piano roll was drawn in the last frame that showed it; the
    // pointer over it gives it the keyboard (piano_roll_focus).
    std::optional<CanvasRect> piano_roll_rect;
    // The piano roll's grid step in beats; also the step of the clip nudge keys.
    float piano_grid_beats = 0.25f;
};

}  // namespace velmora
