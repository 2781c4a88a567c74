// Key from the chroma of the whole signal, matched against the major and
// minor tonal profiles by correlation. Plain weighted sums would favour
// whichever profile has the larger total (the minor one), so a major
// progression would read as its relative minor.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/media/clip_analysis.h"
#include "app/media/windowed_fft_frames.h"

namespace velmora {

namespace {

constexpr std::size_t kKeyFrame = 4096;
constexpr std::size_t kKeyHop = 2048;
constexpr double kLowestHz = 30.0;
constexpr double kHighestHz = 5000.0;

using Chroma = std::array<double, 12>;

// Probe-tone ratings of each scale degree, tonic first.
constexpr Chroma kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr Chroma kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

int pitch_class_of(double hz) {
    const double note = std::round(69.0 + 12.0 * std::log2(hz / 440.0));
    const int pc = static_cast<int>(std::fmod(note, 12.0));
    return pc < 0 ? pc + 12 : pc;
}

// Pearson correlation of the profile with the chroma read from `root`; none
// when the chroma does not vary (every pitch class equally loud).
std::optional<double> correlation(const Chroma& profile, const Chroma& chroma, std::size_t root) {
    double profile_mean = 0.0, chroma_mean = 0.0;
    for (std::size_t i = 0; i < 12; ++i) {
        profile_mean += profile[i];
        chroma_mean += chroma[i];
    }
    profile_mean /= 12.0;
    chroma_mean /= 12.0;
    double covariance = 0.0, profile_spread = 0.0, chroma_spread = 0.0;
    for (std::size_t i = 0; i < 12; ++i) {
        const double p = profile[i] - profile_mean;
        const double c = chroma[(root + i) % 12] - chroma_mean;
        covariance += p * c;
        profile_spread += p * p;
        chroma_spread += c * c;
    }
    if (!(chroma_spread > 1e-18)) return std::nullopt;
    return covariance / std::sqrt(profile_spread * chroma_spread);
}

}  // namespace

std::optional<MusicalKey> estimate_key(std::span<const float> mono, std::uint32_t sample_rate) {
    if (sample_rate == 0 || mono.size() < kKeyFrame) return std::nullopt;
    const double bin_hz = static_cast<double>(sample_rate) / kKeyFrame;
    Chroma chroma{};
    for_each_spectrum_frame(mono, kKeyFrame, kKeyHop, [&](std::span<const float> magnitudes) {
        for (std::size_t k = 1; k < kKeyFrame / 2; ++k) {
            const double hz = static_cast<double>(k) * bin_hz;
            if (hz < kLowestHz || hz > kHighestHz || !(magnitudes[k] > 0.0f)) continue;
            chroma[static_cast<std::size_t>(pitch_class_of(hz))] += magnitudes[k];
        }
    });
    double total = 0.0;
    for (double value : chroma) total += value;
    if (!(total > 0.0)) return std::nullopt;
    for (double& value : chroma) value /= total;

    std::optional<MusicalKey> best;
    double best_score = -std::numeric_limits<double>::infinity();
    for (std::uint8_t root = 0; root < 12; ++root) {
        // Strictly greater: ties keep the lower root, and major before minor.
        for (const bool minor : {false, true}) {
            const std::optional<double> score = correlation(minor ? kMinorProfile : kMajorProfile, chroma, root);
            if (score && *score > best_score) {
                best_score = *score;
                best = MusicalKey{root, minor};
            }
        }
    }
    return best;
}

}  // namespace velmora
