#include "app/arranger/clip_waveform_columns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora {

namespace {

// Linear interpolation into a picture of `count` entries at source position
// p (already wrapped into 0..src).
struct PicturePoint {
    std::size_t j = 0;
    std::size_t k = 0;
    float fraction = 0.0f;
};

PicturePoint picture_point(float p, float src, std::size_t count) {
    const float r = p / src * static_cast<float>(count - 1);
    // r is never negative, so truncation is the floor (and no library call).
    const std::size_t j = r <= 0.0f ? 0 : std::min(static_cast<std::size_t>(r), count - 1);
    const std::size_t k = std::min(j + 1, count - 1);
    return {j, k, r - static_cast<float>(j)};
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

std::uint8_t color_byte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

}  // namespace

std::vector<WaveformColumn> waveform_columns(const CanvasRect& rect, const ClipWaveformSpan& span,
                                             std::span<const float> peaks, std::span<const BandLevels> bands,
                                             std::optional<WaveformBeatAxis> axis) {
    const float w = rect.width();
    const float h = rect.height();
    if (peaks.empty() || !(w > 0.0f) || !(h > 0.0f)) return {};
    // Past one column per pixel more lines only cost time: they would
    // cover each other.
    const std::size_t count = std::min<std::size_t>(peaks.size(), std::max<std::size_t>(static_cast<std::size_t>(w), 1));
    const float step = w / static_cast<float>(count);
    const float src = std::max(span.source_beats, 0.001f);
    const float len = std::max(span.length_beats, 0.001f);
    const float offset = std::max(span.offset_beats, 0.0f);

    std::vector<WaveformColumn> columns;
    columns.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = rect.x0 + static_cast<float>(i) * step;
        std::optional<float> position;
        if (axis) {
            const float local = (x - axis->origin_x) / axis->pixels_per_beat - span.start_beats;
            if (local >= 0.0f && local <= len) position = (offset + local) / span.time_factor;
        } else {
            const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
            position = (offset + t * len) / span.time_factor;
        }
        float value = 0.0f;
        BandLevels levels;
        if (position) {
            // Wrapped into the source, where the end of one pass is the
            // source's end, not its start: the last column of a clip that
            // plays the file once shows the file's last bucket.
            // Positions are never negative: truncation is the floor.
            const float passes = *position / src;
            float p = passes < 1e15f ? *position - static_cast<float>(static_cast<std::int64_t>(passes)) * src : 0.0f;
            if (p < 0.0f || p >= src) p = 0.0f;  // rounding at the edges
            if (p == 0.0f && *position > 0.0f) p = src;
            const PicturePoint at = picture_point(p, src, peaks.size());
            value = lerp(peaks[at.j], peaks[at.k], at.fraction);
            if (!bands.empty()) {
                const PicturePoint b = picture_point(p, src, bands.size());
                levels = {lerp(bands[b.j].low, bands[b.k].low, b.fraction), lerp(bands[b.j].mid, bands[b.k].mid, b.fraction),
                          lerp(bands[b.j].high, bands[b.k].high, b.fraction)};
            }
        }
        const float half = std::clamp(value, 0.0f, 1.0f) * h * 0.45f;
        Rgba8 color{200, 220, 255, 200};
        if (!bands.empty()) {
            // Premultiplied bytes, used as they are.
            color = {color_byte(levels.low * 255.0f), color_byte(levels.high * 255.0f), color_byte(levels.mid * 255.0f),
                     color_byte(std::clamp(half / h * 220.0f + 30.0f, 40.0f, 230.0f))};
        }
        columns.push_back({x, half, color});
    }
    return columns;
}

std::vector<CanvasPoint> placeholder_wave_points(const CanvasRect& rect, std::uint64_t seed) {
    const float w = rect.width();
    const float h = rect.height();
    if (!(w > 0.0f)) return {};
    const float step = std::max(w / 48.0f, 4.0f);
    const float phase = std::max(std::fabs(std::sin(static_cast<float>(seed) * 13.7f)), 0.2f);
    const float centre = (rect.y0 + rect.y1) * 0.5f;
    std::vector<CanvasPoint> points;
    for (std::size_t i = 0;; ++i) {
        // Counted, not summed, so long rows gather no rounding drift.
        const float x = rect.x0 + static_cast<float>(i) * step;
        if (x > rect.x1) break;
        const float g = (x - rect.x0) / w * 6.28f * 3.0f;
        points.push_back({x, centre + (std::sin(g) * 0.6f + std::sin(g * 0.5f + phase) * 0.4f) * h * 0.25f});
    }
    return points;
}

}  // namespace velmora
