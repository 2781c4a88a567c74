#pragma once
// One audio sidechain route's ducking over one block, shared by the live mix
// and the offline render: the destination is lowered while the source is
// loud, through a gain envelope the caller keeps from block to block.

#include <cstddef>
#include <span>

#include "app/model/node_route.h"

namespace velmora {

// The gain a sidechain route applies: samples above the threshold duck the
// destination by up to `amount`, never below 0.05.
float sidechain_target_gain(float level, float threshold_gain, float amount);

// An enabled audio sidechain route between two different existing tracks.
bool sidechain_route_applies(const NodeRouteLink& route, std::size_t track_count);

// What the route listens to: the raw output of a plug-in instrument when
// there is one (`instrument_channels` wide, the route's output pair read),
// else the source track's output.
struct SidechainSource {
    std::span<const float> track_output;  // interleaved, the block's channel count wide
    std::span<const float> instrument;    // empty: no instrument output this block
    std::size_t instrument_channels = 0;
};

// Scales `destination` (interleaved, `channels` wide) frame by frame.
void duck_with_sidechain(const NodeRouteLink& route, const SidechainSource& source, std::span<float> destination,
                         std::size_t frames, std::size_t channels, float sample_rate, float& envelope);

}  // namespace velmora
