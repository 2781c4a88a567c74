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

}  // namespace velmora
