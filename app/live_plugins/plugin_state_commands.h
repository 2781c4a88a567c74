#pragma once
// Copying every live instrument's state into its track, before the project
// is saved or rendered. Effects are not captured.

#include "app/shell/daw_app.h"

namespace velmora {

// Live plug-in states are stored into the tracks before a save.
void capture_plugin_states(DawApp& app);

}  // namespace velmora
