#pragma once
// Small number rules the mix and the render share: floors that a NaN cannot
// slip past, and sample counts that saturate instead of wrapping.

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {

// max(x, floor), with a NaN taking the floor.
inline float at_least(float x, float floor) { return x > floor ? x : floor; }

// clamp(x, 0, 1), with a NaN taking 0.
inline float clamp_unit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// x as a count of whole samples: negative and NaN give 0, values past the
// range the largest count. The fraction is dropped.
inline std::uint64_t to_sample_count(double x) {
    if (!(x > 0.0)) return 0;
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// floor(x) as an unsigned count: negative and NaN give 0, too large saturates.
inline std::uint64_t floor_to_count(double x) { return to_sample_count(std::floor(x)); }

}  // namespace velmora
