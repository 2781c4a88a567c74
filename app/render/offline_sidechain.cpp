#include "app/render/offline_sidechain.h"

#include <algorithm>
#include <cmath>

#include "app/mix/block_mix.h"
#include "app/mix/master_bus.h"

namespace velmora {

namespace {

float sample_or_zero(const std::vector<float>& buffer, std::size_t index) {
    return index < buffer.size() ? buffer[index] : 0.0f;
}

// The detector's level at one frame.
float source_level(const std::vector<float>& track_output, const std::optional<InstrumentOutput>& instrument,
                   const NodeRouteLink& route, std::size_t frame, std::size_t channels) {
    if (instrument && instrument->channels > 0) {
        const std::size_t c = instrument->channels;
        const std::size_t left = static_cast<std::size_t>(std::min<std::uint64_t>(2 * route.source_output_pair, c - 1));
        const std::size_t right = std::min(left + 1, c - 1);
        return std::max(std::fabs(sample_or_zero(instrument->samples, frame * c + left)),
                        std::fabs(sample_or_zero(instrument->samples, frame * c + right)));
    }
    float level = 0.0f;
    for (std::size_t ch = 0; ch < channels; ++ch) {
        level = std::max(level, std::fabs(sample_or_zero(track_output, frame * channels + ch)));
    }
    return level;
}

bool route_applies(const NodeRouteLink& route, std::size_t tracks) {
    return route.enabled && route.kind == NodeRouteKind::AudioSidechain && route.from_track < tracks &&
           route.to_track < tracks && route.from_track != route.to_track;
}

void duck_route(const NodeRouteLink& route, float& envelope, std::span<std::vector<float>> track_outputs,
                std::span<const std::optional<InstrumentOutput>> instrument_outputs, std::size_t frames,
                std::size_t channels, float sample_rate) {
    const float threshold = db_to_gain(std::clamp(route.sidechain_threshold_db, -60.0f, 0.0f));
    const float amount = std::clamp(route.sidechain_amount, 0.0f, 1.0f);
    const float attack = time_coefficient(route.sidechain_attack_ms, sample_rate);
    const float release = time_coefficient(route.sidechain_release_ms, sample_rate);
    const std::vector<float>& source = track_outputs[route.from_track];
    static const std::optional<InstrumentOutput> kNoInstrument;
    const std::optional<InstrumentOutput>& instrument =
        route.from_track < instrument_outputs.size() ? instrument_outputs[route.from_track] : kNoInstrument;
    std::vector<float>& destination = track_outputs[route.to_track];

    float env = envelope;
    for (std::size_t f = 0; f < frames; ++f) {
        const float target = sidechain_target_gain(source_level(source, instrument, route, f, channels), threshold, amount);
        env = target + (env > target ? attack : release) * (env - target);
        for (std::size_t c = 0; c < channels && f * channels + c < destination.size(); ++c) {
            destination[f * channels + c] *= env;
        }
    }
    envelope = env;
}

}  // namespace

void apply_sidechain_routes(std::span<std::vector<float>> track_outputs,
                            std::span<const std::optional<InstrumentOutput>> instrument_outputs,
                            std::span<const NodeRouteLink> routes, std::size_t frames, std::size_t channels,
                            float sample_rate, std::vector<float>& envelopes) {
    if (channels == 0 || frames == 0 || track_outputs.empty() || routes.empty()) return;
    envelopes.resize(routes.size(), 1.0f);
    for (std::size_t r = 0; r < routes.size(); ++r) {
        if (!route_applies(routes[r], track_outputs.size())) continue;
        duck_route(routes[r], envelopes[r], track_outputs, instrument_outputs, frames, channels, sample_rate);
    }
}

}  // namespace velmora
