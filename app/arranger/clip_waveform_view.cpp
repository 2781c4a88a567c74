/*
 * Draws a clip's waveform in two steps: the clip's model values become a timing span, from which
 * waveform_columns computes the lines painted here as quads. Nothing is kept between calls, so the
 * columns are worked out anew for each paint.
 */
#include "app/arranger/clip_waveform_view.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "app/model/clip_pitch.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_lengths_commands.h"

namespace velmora {

ClipWaveformSpan clip_waveform_span(const DawApp& app, const Clip& clip) {
    const float factor = effective_time_factor(clip, effective_clip_pitch(app, clip));
    const float length = std::max(clip.length_beats, 0.001f);
    // The fallback makes the clip exactly one pass of its source: a length of 8 with factor 2
    // gives 4 source beats.
    const float source = clip_audio_beats(app, clip).value_or(length / factor);
    return {.start_beats = clip.start_beats,
            .length_beats = length,
            .offset_beats = std::max(clip.audio_offset_beats, 0.0f),
            .time_factor = factor,
            .source_beats = std::max(source, 0.001f)};
}

void paint_clip_waveform(const DawApp& app, ImDrawList* list, const CanvasRect& rect, std::uint64_t seed,
                         const PeakList* peaks, const BandList* bands, const Clip& clip,
                         std::optional<WaveformBeatAxis> axis) {
    if (peaks == nullptr) {
        std::vector<ImVec2> points;
        for (const CanvasPoint& point : placeholder_wave_points(rect, seed)) points.emplace_back(point.x, point.y);
        list->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(255, 255, 255, 180), 0, 1.2f);
        return;
    }
    const float centre = (rect.y0 + rect.y1) * 0.5f;
    // Missing bands become an empty span, which makes waveform_columns use its plain colour.
    const std::span<const BandLevels> band_levels = bands ? std::span<const BandLevels>(*bands) : std::span<const BandLevels>();
    const std::vector<WaveformColumn> columns =
        waveform_columns(rect, clip_waveform_span(app, clip), *peaks, band_levels, axis);
    // Each column is a line one pixel wide, written as a plain quad: the
    // toolkit's general line path costs several times more per column.
    list->PrimReserve(static_cast<int>(columns.size()) * 6, static_cast<int>(columns.size()) * 4);
    for (const WaveformColumn& column : columns) {
        list->PrimRect(ImVec2(column.x, centre - column.half_height), ImVec2(column.x + 1.0f, centre + column.half_height),
                       to_im_color(column.color));
    }
}

}  // namespace velmora
