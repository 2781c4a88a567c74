/*
 * Applies the shared plug-in service to each instance that for_each_track_plugin finds in the
 * runtimes.
 */
#include "app/mix/plugin_host_requests.h"

namespace velmora {

void service_track_plugin_requests(std::span<const TrackRuntime> runtimes) {
    for_each_track_plugin(runtimes, [](const SharedPluginInstance& plugin) { service_shared_plugin_requests(plugin); });
}

}  // namespace velmora
