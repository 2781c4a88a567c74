#pragma once
// The per-frame service of the live plug-ins: what they asked of the host,
// and their editors' timers and descriptors.

#include "app/shell/daw_app.h"

namespace velmora {

// Once per frame: every live instance's host requests and editor
// callbacks, and the open VST3 view's run loop.
void service_plugin_editors(DawApp& app);

}  // namespace velmora
