#pragma once
// The per-frame service of every live plug-in instance the tracks hold.

#include <span>

#include "app/mix/track_runtime.h"

namespace velmora {

// On the user-interface thread, once per frame: each instrument and effect
// instance carries out what its plug-in asked of the host, then runs its
// editor's due timers and ready descriptors.
void service_track_plugin_requests(std::span<const TrackRuntime> runtimes);

// True when one of the tracks holds this instance (as instrument or effect).
bool tracks_hold_plugin(std::span<const TrackRuntime> runtimes, const SharedPluginInstance& plugin);

}  // namespace velmora
