#pragma once
// Painting note values and drawing MIDI CC points in the lane strip; a press
// and its drag are one undo entry.

#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

namespace velmora {

void apply_lane_editing(DawApp& app, const PianoRollFrame& frame);

}  // namespace velmora
