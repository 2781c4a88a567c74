#pragma once
// The arranger's geometry for one frame: the rows (a track's automation lanes
// follow it while expanded), the canvas's rectangles, the beat axis, the
// ruler's step and the clamped zoom and scroll. Plain records, no drawing.

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "app/arranger/arranger_view_state.h"
#include "app/model/track.h"

namespace velmora {

struct CanvasRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool contains(CanvasPoint p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    bool operator==(const CanvasRect&) const = default;
};

inline constexpr float kHeaderColumnWidth = 160.0f;
inline constexpr float kLaneMargin = 8.0f;
inline constexpr float kRulerHeight = 24.0f;
inline constexpr float kRowHeight = 52.0f;
inline constexpr float kPixelsPerBeatAtZoom1 = 22.0f;
inline constexpr float kClipHeaderHeight = 14.0f;
inline constexpr float kShortestContentBeats = 4.0f;
inline constexpr float kSpaceAfterContent = 160.0f;

enum class ArrangerRowKind : std::uint8_t { TrackRow = 0, AutomationLaneRow = 1 };

struct ArrangerRow {
    ArrangerRowKind kind = ArrangerRowKind::TrackRow;
    std::size_t track = 0;
    std::size_t lane = 0;
    bool operator==(const ArrangerRow&) const = default;
};

struct ArrangerRows {
    std::vector<ArrangerRow> rows;
    // Row position of each track's own row, by track index.
    std::vector<std::size_t> track_row;
    // The track's row; a track the list does not know sits at its index.
    std::size_t row_of_track(std::size_t track) const {
        return track < track_row.size() ? track_row[track] : track;
    }
};

ArrangerRows build_arranger_rows(const std::vector<Track>& tracks, const std::set<std::size_t>& expanded_tracks);

struct ArrangerFrame {
    CanvasRect canvas;
    CanvasRect ruler;
    CanvasRect lanes;
    CanvasRect header_column;
    float pixels_per_beat = kPixelsPerBeatAtZoom1;
    // x of beat 0.
    float origin_x = 0.0f;
    float scroll_y = 0.0f;
    float ruler_step = 1.0f;
    float bar_beats = 4.0f;
    // 0 when snapping is off.
    float snap_step = 0.0f;
    float cursor_x = 0.0f;

    float row_top(std::size_t row) const { return canvas.y0 + kRulerHeight + scroll_y + static_cast<float>(row) * kRowHeight; }
    float beat_x(float beat) const { return origin_x + beat * pixels_per_beat; }
};

// Beats between grid lines for the lane width at this scale.
float ruler_step_for(float lane_width, float pixels_per_beat);
// Grid lines per bar at this step (1 when every line is a bar line).
int steps_per_bar(float ruler_step);

// The largest of the cursor, 4 beats and every clip's end.
float arranger_content_end(const std::vector<Track>& tracks, float cursor_beat);

struct ArrangerLimitsInput {
    CanvasRect canvas;
    std::size_t row_count = 0;
    float content_end = kShortestContentBeats;
    float cursor_beat = 0.0f;
    // Height the piano roll last recorded, counted while a clip is selected.
    float extra_height = 0.0f;
};

// Clamps zoom and scroll in `view` (stored back, as each frame does) and
// returns the frame they give.
ArrangerFrame layout_arranger_frame(ArrangerViewState& view, const ArrangerLimitsInput& input);

// Rows [first, end) that show in the canvas.
struct VisibleRows {
    std::size_t first = 0;
    std::size_t end = 0;
};
VisibleRows visible_arranger_rows(const ArrangerFrame& frame, std::size_t row_count);

float pixel_to_beat(float x, float origin_x, float pixels_per_beat);
// Rounds to the nearest bar of 4 beats unless bypassed; never below 0.
float snap_beat_to_bar(float beat, bool bypass);
// Rounds to multiples of the step (at least a quarter beat); a step of 0 or
// below leaves the value.
float snap_to_step(float value, float step);
// The track of the row under y (a lane row gives its track); none above the
// first row or below the last.
std::optional<std::size_t> track_index_at_y(float y, const ArrangerFrame& frame, const ArrangerRows& rows);

}  // namespace velmora
