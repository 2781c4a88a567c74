#pragma once
// What the plug-ins' editors need the window to wake for between frames.

#include "app/shell/daw_app.h"

namespace velmora {

// What else ends the wait between frames: the plug-in editors' next
// timer (on the steady clock itself, not `clock`) and the descriptors
// whose input they wait for.
EditorWakeSources plugin_wake_sources(const DawApp& app);

}  // namespace velmora
