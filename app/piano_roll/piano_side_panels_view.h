#pragma once
// The central area of the Piano Roll and Parameters views: in Piano Roll
// mode the tools panel on the left and the roll (or, for an audio clip, the
// audio clip view) beside it.

#include "app/shell/daw_app.h"

namespace velmora {

// Draws into the current window's free area. Records the area's height and
// clears the roll's hover flag first, whichever view is shown.
void draw_piano_side_panels(DawApp& app, bool show_parameters, bool show_piano_roll);

}  // namespace velmora
