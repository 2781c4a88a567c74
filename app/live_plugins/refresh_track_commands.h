#pragma once
// Rebuilds one track's stored instrument parameter list from its instrument,
// carrying stored values over, and derives automation lanes from the lane
// names a project stored without lanes.

#include "app/shell/daw_app.h"

namespace velmora {

// Rebuilds the track's stored parameter list from its instrument.
void refresh_track(DawApp& app, std::size_t track_index);

}  // namespace velmora
