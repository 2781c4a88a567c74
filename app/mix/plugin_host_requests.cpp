#include "app/mix/plugin_host_requests.h"

namespace velmora {

void service_track_plugin_requests(std::span<const TrackRuntime> runtimes) {
    for (const TrackRuntime& runtime : runtimes) {
        if (runtime.instrument) service_shared_plugin_requests(*runtime.instrument);
        for (const auto& effect : runtime.effects) {
            if (effect) service_shared_plugin_requests(*effect);
        }
    }
}

bool tracks_hold_plugin(std::span<const TrackRuntime> runtimes, const SharedPluginInstance& plugin) {
    for (const TrackRuntime& runtime : runtimes) {
        if (runtime.instrument && same_shared_plugin(*runtime.instrument, plugin)) return true;
        for (const auto& effect : runtime.effects) {
            if (effect && same_shared_plugin(*effect, plugin)) return true;
        }
    }
    return false;
}

}  // namespace velmora
