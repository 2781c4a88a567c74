// Fine tuning from the spectral peaks of the signal. Averaging every bin
// instead would weigh the window's skirts on both sides of each partial,
// whose deviations cancel or even flip the sign; the peaks' interpolated
// frequencies are what the ear hears.

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/media/clip_analysis.h"
#include "app/media/windowed_fft_frames.h"

namespace velmora {

namespace {

constexpr double kLowestHz = 50.0;
constexpr double kHighestHz = 2000.0;
constexpr double kClampCents = 100.0;
// Peaks this far below the frame's loudest one are window side lobes or
// noise, not partials.
constexpr float kPeakFloor = 0.1f;

}  // namespace

std::optional<float> estimate_fine_pitch(std::span<const float> mono, std::uint32_t sample_rate) {
    if (sample_rate == 0 || mono.size() < 2048) return std::nullopt;
    const std::size_t frame = mono.size() >= 4096 ? 4096 : 2048;
    const std::size_t hop = std::max<std::size_t>(frame / 2, 512);
    const double bin_hz = static_cast<double>(sample_rate) / static_cast<double>(frame);
    const std::size_t lowest = static_cast<std::size_t>(std::ceil(kLowestHz / bin_hz));
    const std::size_t highest = std::min(static_cast<std::size_t>(kHighestHz / bin_hz), frame / 2 - 1);

    double weighted = 0.0;
    double weights = 0.0;
    for_each_spectrum_frame(mono, frame, hop, [&](std::span<const float> m) {
        if (lowest < 1 || lowest > highest) return;
        const float loudest = *std::max_element(m.begin() + static_cast<std::ptrdiff_t>(lowest),
                                                m.begin() + static_cast<std::ptrdiff_t>(highest) + 1);
        if (!(loudest > 0.0f)) return;
        for (std::size_t k = std::max<std::size_t>(lowest, 1); k <= highest; ++k) {
            if (!(m[k] > m[k - 1] && m[k] >= m[k + 1]) || m[k] < kPeakFloor * loudest) continue;
            const double hz = (static_cast<double>(k) + parabolic_peak_offset(m[k - 1], m[k], m[k + 1])) * bin_hz;
            const double note = 69.0 + 12.0 * std::log2(hz / 440.0);
            const double cents = (note - std::round(note)) * 100.0;
            weighted += cents * m[k];
            weights += m[k];
        }
    });
    if (!(weights > 0.0)) return std::nullopt;
    return static_cast<float>(std::clamp(weighted / weights, -kClampCents, kClampCents));
}

}  // namespace velmora
