#pragma once
// The lane strip below the note grid: velocity, pan, cutoff or resonance of
// each note as bars, or one MIDI CC lane as a line of points.

#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

struct ImDrawList;

namespace velmora {

void paint_piano_lanes(const DawApp& app, ImDrawList& painter, const PianoRollFrame& frame);

}  // namespace velmora
