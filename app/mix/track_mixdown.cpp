/*
 * Applies the sidechain routes to the tracks' outputs in place, then adds the outputs up. Ducking
 * has to come first, since mix_tracks_down reads the same buffers.
 */
#include "app/mix/track_mixdown.h"

#include <algorithm>

#include "app/mix/sidechain_duck.h"

namespace velmora {

void duck_sidechain_routes(std::span<const TrackSignal> tracks, std::span<const NodeRouteLink> routes,
                           std::size_t frames, std::size_t channels, float sample_rate, std::vector<float>& envelopes) {
    if (channels == 0 || frames == 0 || tracks.empty() || routes.empty()) return;
    // Gains go by position in the route list: existing ones are kept, and a route that does not
    // apply still holds its place.
    envelopes.resize(routes.size(), 1.0f);
    for (std::size_t r = 0; r < routes.size(); ++r) {
        const NodeRouteLink& route = routes[r];
        if (!sidechain_route_applies(route, tracks.size())) continue;
        const TrackSignal& source = tracks[route.from_track];
        const TrackSignal& destination = tracks[route.to_track];
        if (source.output.empty() || destination.output.empty()) continue;
        const SidechainSource heard{source.output, source.instrument, source.instrument_channels};
        duck_with_sidechain(route, heard, destination.output, frames, channels, sample_rate, envelopes[r]);
    }
}

void mix_tracks_down(std::span<const TrackSignal> tracks, std::span<float> mix) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (const TrackSignal& track : tracks) {
        // A track shorter than the mix adds what it has; an empty one adds nothing.
        const std::size_t count = std::min(mix.size(), track.output.size());
        for (std::size_t i = 0; i < count; ++i) mix[i] += track.output[i];
    }
}

}  // namespace velmora
