#pragma once
// The colour of a note on the grid: its length picks a hue (short notes red,
// long notes violet), pan tints red or blue, cutoff tints green, and velocity
// sets how strongly it shows.

#include "app/model/piano_roll_note.h"
#include "app/shell/track_colors.h"

namespace velmora {

// Premultiplied; used as it is.
Rgba8 note_colour(const PianoRollNote& note);

}  // namespace velmora
