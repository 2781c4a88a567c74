#pragma once
// Sidechain ducking between the tracks of one offline block: each enabled
// audio sidechain route lowers its destination track while its source is
// loud, through a gain envelope kept per route from block to block.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "app/model/node_route.h"

namespace velmora {

// A plug-in instrument's full output of the block, all of its channels.
struct InstrumentOutput {
    std::vector<float> samples;  // interleaved
    std::size_t channels = 0;
};

// Scales the destinations of `routes` in `track_outputs` (interleaved,
// `channels` wide) frame by frame. A source with an instrument output is
// detected from the output pair the route names, else from its track
// output. `envelopes` holds one gain per route (new ones start at 1).
void apply_sidechain_routes(std::span<std::vector<float>> track_outputs,
                            std::span<const std::optional<InstrumentOutput>> instrument_outputs,
                            std::span<const NodeRouteLink> routes, std::size_t frames, std::size_t channels,
                            float sample_rate, std::vector<float>& envelopes);

}  // namespace velmora
