#pragma once
// Making the selected track the one whose instrument live MIDI input plays.

#include "app/shell/daw_app.h"

namespace velmora {

void activate_selected_track(DawApp& app, bool force);

void reset_selected_track_input(DawApp& app);

}  // namespace velmora
