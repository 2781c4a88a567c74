#pragma once
// The roll's own painting, in the order it is layered: the grid under the
// note editing's marks, then the play cursor and the ruler over them.

#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

struct ImDrawList;

namespace velmora {

// Backgrounds, zoom handle, sub-beat, beat and row lines, the keyboard
// column, the clip's notes (none for `clip` null, with a hint instead).
void paint_piano_grid(const DawApp& app, ImDrawList& list, const PianoRollFrame& frame, const Clip* clip);

// The play cursor's line and the ruler with its bar numbers.
void paint_piano_cursor_and_ruler(const DawApp& app, ImDrawList& list, const PianoRollFrame& frame);

}  // namespace velmora
