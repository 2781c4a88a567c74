/*
 * Lowers one track's block while another track is loud. duck_with_sidechain measures the source
 * frame by frame, turns the peak into a target gain and moves a smoothed gain towards it, which
 * scales the destination. The caller's envelope is read before the loop and written back after it,
 * so a route needs its own, passed on in block order.
 */
#include "app/mix/sidechain_duck.h"

#include <algorithm>
#include <cmath>

#include "app/mix/master_bus.h"

namespace velmora {

namespace {

float sample_or_zero(std::span<const float> buffer, std::size_t index) {
    return index < buffer.size() ? buffer[index] : 0.0f;
}

// The detector's level at one frame.
float source_level(const NodeRouteLink& route, const SidechainSource& source, std::size_t frame,
                   std::size_t channels) {
    const std::size_t c = source.instrument_channels;
    if (!source.instrument.empty() && c > 0) {
        // With 4 channels, pair 1 reads channels 2 and 3; with 2 channels both sides are clamped
        // to channel 1.
        const auto left = static_cast<std::size_t>(std::min<std::uint64_t>(2 * route.source_output_pair, c - 1));
        const std::size_t right = std::min(left + 1, c - 1);
        return std::max(std::fabs(sample_or_zero(source.instrument, frame * c + left)),
                        std::fabs(sample_or_zero(source.instrument, frame * c + right)));
    }
    float level = 0.0f;
    for (std::size_t ch = 0; ch < channels; ++ch) {
        level = std::max(level, std::fabs(sample_or_zero(source.track_output, frame * channels + ch)));
    }
    return level;
}

}  // namespace

float sidechain_target_gain(float level, float threshold_gain, float amount) {
    // Written as a negation so that a level that is not a number also leaves the gain at 1.
    if (!(level > threshold_gain)) return 1.0f;
    // Threshold 0.5, level 0.75 and amount 0.8 give an excess of 0.5 and a gain of 0.6. The floor
    // avoids a division by zero at a threshold of 1.
    const float over = std::clamp((level - threshold_gain) / std::max(1.0f - threshold_gain, 0.000001f), 0.0f, 1.0f);
    return std::clamp(1.0f - amount * over, 0.05f, 1.0f);
}

bool sidechain_route_applies(const NodeRouteLink& route, std::size_t track_count) {
    return route.enabled && route.kind == NodeRouteKind::AudioSidechain && route.from_track < track_count &&
           route.to_track < track_count && route.from_track != route.to_track;
}

void duck_with_sidechain(const NodeRouteLink& route, const SidechainSource& source, std::span<float> destination,
                         std::size_t frames, std::size_t channels, float sample_rate, float& envelope) {
    const float threshold = db_to_gain(std::clamp(route.sidechain_threshold_db, -60.0f, 0.0f));
    const float amount = std::clamp(route.sidechain_amount, 0.0f, 1.0f);
    const float attack = time_coefficient(route.sidechain_attack_ms, sample_rate);
    const float release = time_coefficient(route.sidechain_release_ms, sample_rate);
    float env = envelope;
    for (std::size_t f = 0; f < frames; ++f) {
        const float target = sidechain_target_gain(source_level(route, source, f, channels), threshold, amount);
        // The coefficient is the share of the old distance that is kept: from 1 towards 0.6, a
        // coefficient of 0.9 gives 0.96.
        env = target + (env > target ? attack : release) * (env - target);
        for (std::size_t c = 0; c < channels && f * channels + c < destination.size(); ++c) {
            destination[f * channels + c] *= env;
        }
    }
    envelope = env;
}

}  // namespace velmora
