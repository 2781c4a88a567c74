#pragma once
// What a listener would judge of a played tone: its pitch and its level.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace velmora::testing {

// The frequency of a steady tone at `rate` samples per second: from the
// median time between rising zero crossings, so that a glitch (a block lost
// or repeated by an overrun) cannot move it; 0 when fewer than two.
inline double tone_frequency(std::span<const float> samples, double rate) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Where between the two samples the signal crossed.
            const double fraction = samples[i - 1] / static_cast<double>(samples[i - 1] - samples[i]);
            crossings.push_back(static_cast<double>(i - 1) + fraction);
        }
    }
    if (crossings.size() < 2) return 0.0;
    std::vector<double> periods;
    for (std::size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return rate / periods[periods.size() / 2];
}

inline float peak_level(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float sample : samples) peak = std::max(peak, std::fabs(sample));
    return peak;
}

// Index of the first sample whose magnitude reaches `threshold`; the size
// when none does.
inline std::size_t first_sound(std::span<const float> samples, float threshold = 1e-4f) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) >= threshold) return i;
    }
    return samples.size();
}

}  // namespace velmora::testing
