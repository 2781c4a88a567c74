#pragma once
// The note editing's marks on the grid: the scale box while Alt is held and
// the box selection's rectangle.

#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

struct ImDrawList;

namespace velmora {

void paint_note_edit_overlays(const DawApp& app, ImDrawList& painter, const PianoRollFrame& frame);

}  // namespace velmora
