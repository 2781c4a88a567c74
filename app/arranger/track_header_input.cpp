/*
 * Turns pointer activity on track headers and automation rows into regions, and their responses
 * into records for the frame. Each call registers its regions and reads the answers at once, so it
 * has to run every frame for every row that should react. Track clicks, moves and automation
 * points are only recorded, which keeps track indices steady while the rows are being walked. A
 * header drag spans several frames, so its source track is kept in the app's input state from
 * start to stop.
 */
#include "app/arranger/track_header_input.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

constexpr float kHeaderInset = 8.0f;
constexpr float kExpandButtonSize = 12.0f;
constexpr float kExpandButtonLeft = 4.0f;
// The name area starts right of the expand button when there is one.
constexpr float kNameAreaAfterButton = 20.0f;

// The overlap of two rectangles, or none when they merely touch: a region of zero width or height
// is never returned.
std::optional<CanvasRect> intersect(const CanvasRect& a, const CanvasRect& b) {
    const CanvasRect both{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (both.x1 <= both.x0 || both.y1 <= both.y0) return std::nullopt;
    return both;
}

}  // namespace

CanvasRect track_header_cell(const ArrangerFrame& frame, float row_top) {
    return {frame.canvas.x0 + kHeaderInset, row_top, frame.canvas.x0 + kHeaderColumnWidth, row_top + kRowHeight};
}

// For a header from y 100 to 140 the centre is 120, so the button runs from 114 to 126. It ends 16
// from the header's left edge, short of the name area that starts at 20.
CanvasRect track_expand_button(const CanvasRect& header) {
    const float centre_y = (header.y0 + header.y1) * 0.5f;
    const float left = header.x0 + kExpandButtonLeft;
    const float top = centre_y - kExpandButtonSize * 0.5f;
    return {left, top, left + kExpandButtonSize, top + kExpandButtonSize};
}

std::string automation_target_text(const AutomationTarget& target) {
    if (target.kind == AutomationTarget::Kind::Instrument) return "inst";
    return "fx_" + std::to_string(target.effect_slot);
}

bool track_header_input(DawApp& app, const ArrangerFrame& frame, const ArrangerRows& rows, std::size_t track,
                        std::optional<CanvasPoint> pointer, ArrangerInputRecords& records) {
    if (track >= app.project.tracks.size()) return false;
    const CanvasRect header = track_header_cell(frame, frame.row_top(rows.row_of_track(track)));
    const bool has_lanes = !app.project.tracks[track].automation_lanes.empty();

    bool expand_clicked = false;
    if (has_lanes) {
        // Only the part of the button inside the header column takes clicks.
        if (const auto button = intersect(track_expand_button(header), frame.header_column)) {
            const RegionResponse response = app.arranger_input.arranger_regions.add(
                region_id("arranger_track_expand_", track), *button, RegionSense::Click);
            if (response.clicked) {
                expand_clicked = true;
                // erase returns 0 when the track was not expanded, and only then is it inserted,
                // so one click toggles the state.
                if (!app.expanded_tracks.erase(track)) app.expanded_tracks.insert(track);
            }
        }
    }

    // A header scrolled partly under the ruler takes no input.
    if (header.y0 < frame.lanes.y0) return false;
    CanvasRect name_area = header;
    if (has_lanes) name_area.x0 += kNameAreaAfterButton;
    const RegionResponse response = app.arranger_input.arranger_regions.add(region_id("arranger_tracklist_", track),
                                                                            name_area, RegionSense::ClickAndDrag);
    // A click that opened or closed the lanes does not also count as selecting the track.
    if (response.clicked && !expand_clicked) records.track_click = track;
    if (response.drag_started) app.arranger_input.track_drag_source = track;
    if (response.drag_stopped) {
        // The source is cleared at every stop, even when the drag ends outside all rows, so no old
        // source is left for a later drag.
        const std::optional<std::size_t> source = std::exchange(app.arranger_input.track_drag_source, std::nullopt);
        const std::optional<CanvasPoint> at = response.pointer ? response.pointer : pointer;
        if (source && at) {
            if (const auto target = track_index_at_y(at->y, frame, rows)) records.track_move = TrackMove{*source, *target};
        }
    }
    return response.secondary_clicked;
}

void automation_lane_row_input(DawApp& app, const ArrangerFrame& frame, std::size_t track, std::size_t lane,
                               const CanvasRect& region, const CanvasRect& lane_cell, ArrangerInputRecords& records) {
    if (track >= app.project.tracks.size() || lane >= app.project.tracks[track].automation_lanes.size()) return;
    const AutomationLane& shown = app.project.tracks[track].automation_lanes[lane];
    // The id is built from the target and parameter, not the lane index, so a lane keeps its
    // region when lanes before it come or go. An example is "automation_lane_row_2_fx_0_7".
    const std::string id = "automation_lane_row_" + std::to_string(track) + "_" +
                           automation_target_text(shown.target) + "_" + std::to_string(shown.param_id);
    const RegionResponse response =
        app.arranger_input.arranger_regions.add(region_id(id), region, RegionSense::ClickAndDrag);
    if (!response.clicked && !response.dragged) return;
    // The lane is chosen even when the response carries no pointer; only the point needs a
    // position.
    app.selected_automation_lane = std::pair{track, lane};
    if (response.pointer) {
        records.automation_points.push_back(
            lane_point_at(track, lane, *response.pointer, frame.origin_x, frame.pixels_per_beat, lane_cell));
    }
}

}  // namespace velmora
