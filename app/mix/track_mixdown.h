#pragma once
// What follows a block's tracks, the same for live playback and the render:
// sidechain ducking between the tracks, then their sum in track order, so
// the mix is the same whatever order the tracks were rendered in.

#include <cstddef>
#include <span>
#include <vector>

#include "app/model/node_route.h"

namespace velmora {

// One track's block as the routes and the mixdown see it.
struct TrackSignal {
    std::span<float> output;            // after the fader, interleaved; empty: not had this block
    std::span<const float> instrument;  // the plug-in instrument's whole block; empty: none
    std::size_t instrument_channels = 0;
};

// Ducks route by route in list order, so a route whose source an earlier
// route ducked hears the ducked signal. `envelopes` holds one gain per route
// (new ones start at 1). A route whose source or destination is not had is
// skipped and keeps its envelope. With no channel, frame, track or route
// nothing changes, the envelope list included.
void duck_sidechain_routes(std::span<const TrackSignal> tracks, std::span<const NodeRouteLink> routes,
                           std::size_t frames, std::size_t channels, float sample_rate, std::vector<float>& envelopes);

// Fills `mix` with the sum of the tracks that were had, track by track.
void mix_tracks_down(std::span<const TrackSignal> tracks, std::span<float> mix);

}  // namespace velmora
