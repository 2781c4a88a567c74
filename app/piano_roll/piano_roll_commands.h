#pragma once
// What the roll itself does after it is painted: the ruler's seek and the
// keyboard column's audition; and which clip a frame shows.

#include <optional>
#include <vector>

#include "app/model/clip_location.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

namespace velmora {

// A primary click on the ruler moves the play cursor there, never before
// the clip's start.
void apply_ruler_seek(DawApp& app, const PianoRollFrame& frame);

// Sounds and silences the keyboard column's keys as the frame's pointer asks.
void apply_key_audition(DawApp& app, const PianoRollFrame& frame);

}  // namespace velmora
