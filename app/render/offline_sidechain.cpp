/*
 * Ducks tracks in place, one route after another in list order, with each route's gain carried to
 * the next block in `envelopes`. A destination lowered by one route is therefore heard lowered
 * when a later route listens to that track's output.
 */
#include "app/render/offline_sidechain.h"

#include "app/mix/sidechain_duck.h"

namespace velmora {

void apply_sidechain_routes(std::span<std::vector<float>> track_outputs,
                            std::span<const std::optional<InstrumentOutput>> instrument_outputs,
                            std::span<const NodeRouteLink> routes, std::size_t frames, std::size_t channels,
                            float sample_rate, std::vector<float>& envelopes) {
    if (channels == 0 || frames == 0 || track_outputs.empty() || routes.empty()) return;
    // Gains match routes by index, so a skipped route still holds its slot and the route order
    // must stay the same between blocks.
    envelopes.resize(routes.size(), 1.0f);
    for (std::size_t r = 0; r < routes.size(); ++r) {
        const NodeRouteLink& route = routes[r];
        if (!sidechain_route_applies(route, track_outputs.size())) continue;
        SidechainSource heard{track_outputs[route.from_track], {}, 0};
        if (route.from_track < instrument_outputs.size() && instrument_outputs[route.from_track]) {
            heard.instrument = instrument_outputs[route.from_track]->samples;
            heard.instrument_channels = instrument_outputs[route.from_track]->channels;
        }
        duck_with_sidechain(route, heard, track_outputs[route.to_track], frames, channels, sample_rate, envelopes[r]);
    }
}

}  // namespace velmora
