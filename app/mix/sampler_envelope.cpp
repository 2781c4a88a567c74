#include "app/mix/sampler_envelope.h"

#include <algorithm>
#include <ranges>

#include "app/core/count_math.h"

namespace velmora {

namespace {

constexpr float kShortestTime = 0.0001f;  // seconds

// Whether a held voice `elapsed` samples after its note-on is still in
// `segment` (given that it has reached it).
bool in_held_segment(const EnvelopeShape& shape, float rate, EnvelopeSegment segment, std::uint64_t elapsed) {
    const float seconds = elapsed_seconds(static_cast<double>(elapsed), rate);
    switch (segment) {
        case EnvelopeSegment::Attack: return seconds < shape.attack;
        case EnvelopeSegment::Decay: return seconds < shape.attack + shape.decay;
        default: return true;
    }
}

}  // namespace

EnvelopeShape envelope_shape(const QuillSynthState& state) {
    return {at_least(state.attack, kShortestTime), at_least(state.decay, kShortestTime), clamp_unit(state.sustain),
            at_least(state.release, kShortestTime)};
}

float envelope_at(const EnvelopeShape& shape, float seconds) {
    if (!(seconds > 0.0f)) return 0.0f;
    if (seconds < shape.attack) return attack_level(shape, seconds);
    if (seconds < shape.attack + shape.decay) return decay_level(shape, seconds);
    return shape.sustain;
}

EnvelopeSegment held_segment(const EnvelopeShape& shape, float rate, std::uint64_t elapsed) {
    // The note-on's own frame, at time 0, is the attack's first (silent) frame.
    if (in_held_segment(shape, rate, EnvelopeSegment::Attack, elapsed)) return EnvelopeSegment::Attack;
    if (in_held_segment(shape, rate, EnvelopeSegment::Decay, elapsed)) return EnvelopeSegment::Decay;
    return EnvelopeSegment::Sustain;
}

std::uint64_t held_segment_frames(const EnvelopeShape& shape, float rate, EnvelopeSegment segment,
                                  std::uint64_t elapsed, std::uint64_t limit) {
    const auto frames = std::views::iota(std::uint64_t{0}, limit);
    const auto inside = [&](std::uint64_t k) { return in_held_segment(shape, rate, segment, elapsed + k); };
    return static_cast<std::uint64_t>(std::ranges::partition_point(frames, inside) - frames.begin());
}

FlatLevel flat_level(const EnvelopeShape& shape, EnvelopeSegment segment) {
    switch (segment) {
        case EnvelopeSegment::Sustain: return {true, shape.sustain};
        // 1 - 0 x (t - attack) / decay is 1 at every frame.
        case EnvelopeSegment::Decay: return {shape.sustain == 1.0f, 1.0f};
        default: return {false, 0.0f};
    }
}

// Compiled for the baseline and for AVX2, like add_voice_frames, with the
// same results.
[[gnu::target_clones("avx2", "default")]] void segment_levels(const EnvelopeShape& shape, float rate,
                                                             float release_level, EnvelopeSegment segment,
                                                             std::uint64_t elapsed, std::size_t count, float* levels) {
    // A double holds the count exactly, and converts to float in vector
    // registers, which a 64-bit integer does not.
    const double first = static_cast<double>(elapsed);
    const int n = static_cast<int>(count);
    switch (segment) {
        case EnvelopeSegment::Attack:
            for (int k = 0; k < n; ++k) levels[k] = attack_level(shape, elapsed_seconds(first + k, rate));
            break;
        case EnvelopeSegment::Decay:
            for (int k = 0; k < n; ++k) levels[k] = decay_level(shape, elapsed_seconds(first + k, rate));
            break;
        case EnvelopeSegment::Sustain:
            std::fill(levels, levels + n, shape.sustain);
            break;
        case EnvelopeSegment::Release:
            for (int k = 0; k < n; ++k) {
                levels[k] = release_ramp(shape, release_level, elapsed_seconds(first + k, rate));
            }
            break;
    }
}

}  // namespace velmora
