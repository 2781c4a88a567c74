// Tempo from the autocorrelation of an onset envelope.
//
// A fine hop matters: whole lags of a coarse envelope can only name a few
// tempi (at a 1024-sample hop 120 BPM falls between 117.45 and 123.05), so
// the envelope moves in steps of 256 samples and the best lag is refined on
// a parabola through its neighbours.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "app/media/clip_analysis.h"

namespace velmora {

namespace {

constexpr std::size_t kEnvelopeWindow = 1024;
constexpr std::size_t kEnvelopeHop = 256;
constexpr std::size_t kMinOnsetValues = 8;
// A beat that is at least this strong against the best lag's twice as long
// period is the pulse; the longer period is the bar or half-bar repeating.
constexpr double kHalfLagStrength = 0.5;

// The mean level of each window, then its rises: onsets, not loudness.
std::vector<double> onset_envelope(std::span<const float> mono) {
    std::vector<double> levels;
    double sum = 0.0;
    for (std::size_t i = 0; i < kEnvelopeWindow; ++i) sum += std::fabs(mono[i]);
    for (std::size_t start = 0;; start += kEnvelopeHop) {
        levels.push_back(sum / static_cast<double>(kEnvelopeWindow));
        const std::size_t next = start + kEnvelopeHop;
        if (next + kEnvelopeWindow > mono.size()) break;
        for (std::size_t i = start; i < next; ++i) sum -= std::fabs(mono[i]);
        for (std::size_t i = start + kEnvelopeWindow; i < next + kEnvelopeWindow; ++i) sum += std::fabs(mono[i]);
    }
    std::vector<double> onsets;
    onsets.reserve(levels.size());
    for (std::size_t i = 1; i < levels.size(); ++i) onsets.push_back(std::max(levels[i] - levels[i - 1], 0.0));
    return onsets;
}

// The mean product of the envelope with itself `lag` values later, so long
// lags (with fewer products) are not penalised.
double lag_score(const std::vector<double>& onsets, std::size_t lag) {
    if (lag == 0 || lag >= onsets.size()) return 0.0;
    double sum = 0.0;
    const std::size_t count = onsets.size() - lag;
    for (std::size_t i = 0; i < count; ++i) sum += onsets[i] * onsets[i + lag];
    return sum / static_cast<double>(count);
}

std::size_t round_to_size(double value) { return static_cast<std::size_t>(std::llround(value)); }

}  // namespace

std::optional<float> estimate_tempo(std::span<const float> mono, std::uint32_t sample_rate) {
    if (sample_rate == 0 || mono.size() < sample_rate || mono.size() <= kEnvelopeWindow) return std::nullopt;
    const std::vector<double> onsets = onset_envelope(mono);
    if (onsets.size() < kMinOnsetValues) return std::nullopt;

    const double values_per_minute = static_cast<double>(sample_rate) / kEnvelopeHop * 60.0;
    const std::size_t shortest = std::max<std::size_t>(round_to_size(values_per_minute / kMaxAnalysisBpm), 1);
    const std::size_t longest = round_to_size(values_per_minute / kMinAnalysisBpm);
    if (!(shortest < longest && longest < onsets.size())) return std::nullopt;

    // One lag either side of the range, for the parabola at its edges.
    const std::size_t first = shortest - 1;
    std::vector<double> scores(longest + 2 - first, 0.0);
    for (std::size_t lag = std::max<std::size_t>(first, 1); lag <= longest + 1; ++lag) {
        scores[lag - first] = lag_score(onsets, lag);
    }
    const auto score = [&](std::size_t lag) { return scores[lag - first]; };

    std::size_t best = 0;
    double best_score = 0.0;
    for (std::size_t lag = shortest; lag <= longest; ++lag) {
        if (score(lag) > best_score) {  // ties keep the shorter lag
            best = lag;
            best_score = score(lag);
        }
    }
    if (best == 0) return std::nullopt;

    // The strongest lag is often a whole bar or two beats; its half is the
    // beat when it stands out nearly as well.
    const double peak_score = best_score;
    for (;;) {
        const std::size_t half = round_to_size(static_cast<double>(best) / 2.0);
        std::size_t candidate = 0;
        for (std::size_t lag = half > 0 ? half - 1 : 0; lag <= half + 1; ++lag) {
            if (lag < shortest || lag > longest || lag >= best) continue;
            if (candidate == 0 || score(lag) > score(candidate)) candidate = lag;
        }
        if (candidate == 0 || score(candidate) < kHalfLagStrength * peak_score) break;
        best = candidate;
    }

    double lag = static_cast<double>(best);
    const double before = score(best - 1);
    const double at = score(best);
    const double after = score(best + 1);
    const double curvature = before - 2.0 * at + after;
    if (best - 1 >= 1 && curvature < 0.0) lag += std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
    return std::clamp(static_cast<float>(values_per_minute / lag), kMinAnalysisBpm, kMaxAnalysisBpm);
}

}  // namespace velmora
