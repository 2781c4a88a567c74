#include "app/mix/live_track_exchange.h"

#include <utility>

namespace velmora {

LiveTrackListHandle publish_live_tracks(EngineHandles& engine, const std::vector<TrackRuntime>& tracks,
                                        std::size_t frames) {
    LiveTrackListHandle list = new_live_track_list(tracks, frames);
    // Assigned into the lists the mix state reserved, which keep that room.
    MixState& mix = list->mix;
    engine.track_mix_settings.with([&](const std::vector<TrackMixSettings>& settings) {
        mix.mix_settings.assign(settings.begin(), settings.end());
    });
    mix.mix_settings.resize(tracks.size(), default_track_mix());
    engine.routes.with(
        [&](const std::vector<NodeRouteLink>& routes) { mix.routes.assign(routes.begin(), routes.end()); });
    engine.performance_slots->with(
        [&](const std::vector<SharedPerformanceSlot>& slots) { mix.slots.assign(slots.begin(), slots.end()); });
    mix.slots.resize(tracks.size());
    publish_handle(engine.live_tracks, list, engine.retired);
    return list;
}

bool adopt_newest_live_tracks(EngineHandles& engine, LiveTrackListHandle& held) {
    auto slot = engine.live_tracks.try_lock();
    if (!slot) return false;
    const LiveTrackListHandle& newest = **slot;
    if (!newest || newest == held) return false;
    // Both lists made their envelopes with the same room: a swap, no copy.
    if (held) std::swap(held->mix.route_envelopes, newest->mix.route_envelopes);
    // Not the last holder: the slot holds the new list, the UI's retired
    // handles the old one.
    held = newest;
    return true;
}

}  // namespace velmora
