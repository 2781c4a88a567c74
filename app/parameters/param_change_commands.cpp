/*
 * Picks the route of a parameter change by app.live.playing: into the track's locked queue while
 * playing, otherwise directly into the plug-in. The queue is searched by target and id together,
 * so the same id on the instrument and on an effect stays two separate changes.
 */
#include "app/parameters/param_change_commands.h"

#include <algorithm>

namespace velmora {

std::optional<SharedPluginInstance> selected_engine_track(const DawApp& app) {
    if (!app.selected_track || *app.selected_track >= app.track_runtimes.size()) return std::nullopt;
    const std::optional<SharedPluginInstance>& instrument = app.track_runtimes[*app.selected_track].instrument;
    if (!instrument) return std::nullopt;
    return clone_shared_plugin(*instrument);
}

void queue_latest_param_change(std::vector<PendingParamChange>& queue, const PendingParamChange& change) {
    const auto waiting = std::find_if(queue.begin(), queue.end(), [&](const PendingParamChange& queued) {
        return queued.param_id == change.param_id && queued.target == change.target;
    });
    if (waiting != queue.end()) {
        // The entry keeps its place in the queue: id 7 waiting with 0.2 and changed to 0.6 remains
        // one entry, now with 0.6.
        waiting->value = change.value;
        return;
    }
    queue.push_back(change);
}

void queue_param_change(DawApp& app, std::size_t track, const AutomationTarget& target, std::uint32_t id,
                        double value) {
    if (track >= app.track_runtimes.size()) return;
    TrackRuntime& runtime = app.track_runtimes[track];
    if (app.live.playing) {
        // The temporary lock lasts until the statement ends, so it covers both the search and the
        // append.
        queue_latest_param_change(*runtime.state->pending_param_changes.lock(), PendingParamChange{target, value, id});
        return;
    }
    const std::optional<SharedPluginInstance>* plugin = &runtime.instrument;
    if (target.kind == AutomationTarget::Kind::Effect) {
        // A slot past the track's effects drops the change.
        if (target.effect_slot >= runtime.effects.size()) return;
        plugin = &runtime.effects[static_cast<std::size_t>(target.effect_slot)];
    }
    if (*plugin) set_shared_plugin_param(**plugin, id, value);
}

}  // namespace velmora
