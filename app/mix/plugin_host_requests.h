#pragma once
// The per-frame service of every live plug-in instance the tracks hold.

#include <span>

#include "app/mix/track_runtime.h"

namespace velmora {

// Calls `visit` with each live instrument and effect instance of the tracks.
template <typename Visit>
void for_each_track_plugin(std::span<const TrackRuntime> runtimes, Visit&& visit) {
    for (const TrackRuntime& runtime : runtimes) {
        if (runtime.instrument) visit(*runtime.instrument);
        for (const auto& effect : runtime.effects) {
            if (effect) visit(*effect);
        }
    }
}

// On the user-interface thread, once per frame: each instrument and effect
// instance carries out what its plug-in asked of the host, then runs its
// editor's due timers and ready descriptors.
void service_track_plugin_requests(std::span<const TrackRuntime> runtimes);

}  // namespace velmora
