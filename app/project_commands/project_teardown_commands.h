#pragma once
// Stops everything that runs for the current project and empties the engine
// state, before another project replaces it.

#include "app/shell/daw_app.h"

namespace velmora {

void reset_project_runtime(DawApp& app);

}  // namespace velmora
