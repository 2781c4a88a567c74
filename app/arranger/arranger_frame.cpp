/*
 * Turns the track list, zoom and scroll into positions on the canvas, and turns pointer positions
 * back into beats and tracks. The row list comes first, since layout_arranger_frame needs its
 * length to limit the vertical scroll. The frame it returns then feeds visible_arranger_rows and
 * track_index_at_y, which need the row list that frame was laid out for. Scroll is zero or
 * negative here: it is added to positions, so moving further into the content makes it smaller.
 */
#include "app/arranger/arranger_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {
constexpr float kSnapOff = std::numeric_limits<float>::epsilon();
}

ArrangerRows build_arranger_rows(const std::vector<Track>& tracks, const std::set<std::size_t>& expanded_tracks) {
    ArrangerRows out;
    out.track_row.reserve(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // Taken before the push, so it is the index the track's own row is about to get. With
        // track 0 expanded over two lanes, track 1 gets row 3.
        out.track_row.push_back(out.rows.size());
        out.rows.push_back({ArrangerRowKind::TrackRow, t, 0});
        if (!expanded_tracks.contains(t)) continue;
        for (std::size_t lane = 0; lane < tracks[t].automation_lanes.size(); ++lane) {
            out.rows.push_back({ArrangerRowKind::AutomationLaneRow, t, lane});
        }
    }
    return out;
}

float ruler_step_for(float lane_width, float pixels_per_beat) {
    // At 22 pixels per beat, 1000 pixels show about 45 beats, which gives a step of 4. The floor
    // of 0.001 keeps a zero scale from dividing by zero.
    const float visible_beats = lane_width / std::max(pixels_per_beat, 0.001f);
    if (visible_beats >= 64.0f) return 16.0f;
    if (visible_beats >= 32.0f) return 4.0f;
    if (visible_beats >= 20.0f) return 2.0f;
    if (visible_beats >= 12.0f) return 1.0f;
    if (visible_beats >= 8.0f) return 0.5f;
    return 0.25f;
}

int steps_per_bar(float ruler_step) {
    if (ruler_step >= 4.0f) return 1;
    return static_cast<int>(std::lround(4.0f / ruler_step));
}

float arranger_content_end(const std::vector<Track>& tracks, float cursor_beat) {
    float end = std::max(cursor_beat, kShortestContentBeats);
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) end = std::max(end, clip.start_beats + clip.length_beats);
    }
    return end;
}

ArrangerFrame layout_arranger_frame(ArrangerViewState& view, const ArrangerLimitsInput& input) {
    ArrangerFrame frame;
    const CanvasRect& c = input.canvas;
    frame.canvas = c;
    frame.ruler = {c.x0, c.y0, c.x1, c.y0 + kRulerHeight};
    frame.lanes = {c.x0 + kHeaderColumnWidth, c.y0 + kRulerHeight, c.x1 - kLaneMargin, c.y1 - kLaneMargin};
    frame.header_column = {c.x0, c.y0 + kRulerHeight, c.x0 + kHeaderColumnWidth, c.y1 - kLaneMargin};

    // A NaN zoom or scroll from anywhere must not spread into every position.
    if (!std::isfinite(view.arranger_zoom)) view.arranger_zoom = 1.0f;
    if (!std::isfinite(view.arranger_scroll_x)) view.arranger_scroll_x = 0.0f;
    if (!std::isfinite(view.arranger_scroll_y)) view.arranger_scroll_y = 0.0f;

    const float lane_width = std::max(c.width() - kHeaderColumnWidth - kLaneMargin, 1.0f);
    view.arranger_zoom = std::clamp(view.arranger_zoom, ArrangerViewState::kMinZoom, ArrangerViewState::kMaxZoom);
    frame.pixels_per_beat = view.arranger_zoom * kPixelsPerBeatAtZoom1;
    // With content ending at beat 64, 22 pixels per beat and a lane width of 1000, the limit is
    // 1000 - (1408 + 160) = -568. Content that fits gives 0, which pins the scroll and keeps the
    // clamp's lower bound from passing its upper one.
    const float min_scroll_x =
        std::min(lane_width - (input.content_end * frame.pixels_per_beat + kSpaceAfterContent), 0.0f);
    view.arranger_scroll_x = std::clamp(view.arranger_scroll_x, min_scroll_x, 0.0f);

    const float view_height = std::max(c.height(), 1.0f);
    const float content_height =
        static_cast<float>(std::max<std::size_t>(input.row_count, 1)) * kRowHeight + kRulerHeight + kLaneMargin;
    const float min_scroll_y = std::min(view_height - content_height - input.extra_height, 0.0f);
    view.arranger_scroll_y = std::clamp(view.arranger_scroll_y, min_scroll_y, 0.0f);

    frame.origin_x = c.x0 + kHeaderColumnWidth + view.arranger_scroll_x;
    frame.scroll_y = view.arranger_scroll_y;
    frame.ruler_step = ruler_step_for(lane_width, frame.pixels_per_beat);
    frame.bar_beats = std::max(frame.ruler_step, 4.0f);
    // Only whether the stored snap is zero matters, not its size: the step itself follows the
    // ruler and so changes with the zoom.
    frame.snap_step = std::fabs(view.arranger_snap) <= kSnapOff ? 0.0f : frame.ruler_step;
    frame.cursor_x = frame.origin_x + input.cursor_beat * frame.pixels_per_beat;
    return frame;
}

VisibleRows visible_arranger_rows(const ArrangerFrame& frame, std::size_t row_count) {
    // The ruler's height is left out, so a row skipped here ends no lower than the ruler's bottom
    // edge.
    const float first = std::max(std::floor(-frame.scroll_y / kRowHeight), 0.0f);
    const float end = std::ceil((frame.canvas.height() - frame.scroll_y) / kRowHeight) + 1.0f;
    VisibleRows out;
    // The sign is tested before the cast because converting a negative float to an unsigned type
    // is undefined.
    out.end = end <= 0.0f ? 0 : std::min(static_cast<std::size_t>(end), row_count);
    out.first = std::min(static_cast<std::size_t>(first), out.end);
    return out;
}

float pixel_to_beat(float x, float origin_x, float pixels_per_beat) {
    return std::max((x - origin_x) / pixels_per_beat, 0.0f);
}

float snap_beat_to_bar(float beat, bool bypass) {
    const float b = std::max(beat, 0.0f);
    if (bypass) return b;
    return std::round(b / 4.0f) * 4.0f;
}

float snap_to_step(float value, float step) {
    // Written as a negation so that a NaN step also leaves the value alone.
    if (!(step > 0.0f)) return value;
    const float s = std::max(step, 0.25f);
    return std::round(value / s) * s;
}

std::optional<std::size_t> track_index_at_y(float y, const ArrangerFrame& frame, const ArrangerRows& rows) {
    const float r = std::floor((y - frame.canvas.y0 - kRulerHeight - frame.scroll_y) / kRowHeight);
    // The negated test also turns away NaN, so the cast below gets only a valid row index.
    if (!(r >= 0.0f) || r >= static_cast<float>(rows.rows.size())) return std::nullopt;
    return rows.rows[static_cast<std::size_t>(r)].track;
}

}  // namespace velmora
