#include "app/arranger/arranger_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velmora {

namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
constexpr float kShortestDrawnClip = 0.25f;
// Rubber bands test clip rectangles this far right of the canvas's left edge.
constexpr float kBandLeftInset = kHeaderColumnWidth + 16.0f;

CanvasRect spanned(CanvasPoint a, CanvasPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool meets(const CanvasRect& a, const CanvasRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

float snapped(float beat, const ArrangerFrame& frame) {
    return frame.snap_step > 0.0f ? snap_to_step(beat, frame.snap_step) : beat;
}

float pointer_beat(float x, const ArrangerFrame& frame) { return pixel_to_beat(x, frame.origin_x, frame.pixels_per_beat); }

float track_row_top(std::size_t track, const ArrangerFrame& frame, const ArrangerRows& rows) {
    return frame.row_top(rows.row_of_track(track));
}

CanvasRect slice_line_rect(const SliceDrag& slice, const ArrangerFrame& frame, const ArrangerRows& rows) {
    const std::size_t lo = std::min(slice.first_track, slice.last_track);
    const std::size_t hi = std::max(slice.first_track, slice.last_track);
    const float x = frame.beat_x(slice.beat);
    return {x - 1.5f, std::max(track_row_top(lo, frame, rows), frame.canvas.y0 + kRulerHeight), x + 1.5f,
            track_row_top(hi, frame, rows) + kRowHeight};
}

void start_canvas_drags(ArrangerViewState& view, CanvasPoint at, const ArrangerKeys& keys, const ArrangerFrame& frame,
                        const ArrangerRows& rows, std::size_t track_count) {
    if (view.arranger_tool == ArrangerTool::SelectBox || keys.b_held || keys.ctrl) {
        view.box_select_origin = at;
        view.box_select_additive = keys.shift || keys.ctrl;
    }
    const std::optional<std::size_t> track = track_index_at_y(at.y, frame, rows);
    if (view.arranger_tool == ArrangerTool::DrawMidi) {
        const std::size_t last = track_count == 0 ? 0 : track_count - 1;
        view.draw_clip_drag = DrawClipDrag{std::min(track.value_or(0), last), at, pointer_beat(at.x, frame)};
    }
    if (view.arranger_tool == ArrangerTool::Slice && track) {
        view.slice_drag = SliceDrag{*track, *track, snap_beat_to_bar(pointer_beat(at.x, frame), keys.shift), keys.shift};
    }
}

// The drawn clip's span from the drag's start beat to the pointer's beat,
// either way round, at least a quarter beat long.
DrawClipRequest drawn_clip_span(const DrawClipDrag& drag, CanvasPoint at, const ArrangerFrame& frame) {
    float a = snapped(drag.start_beat, frame);
    float b = snapped(pointer_beat(at.x, frame), frame);
    if (std::fabs(b - a) < kShortestDrawnClip) b = a + kShortestDrawnClip;
    if (b < a) std::swap(a, b);
    return {drag.track, a, std::max(b - a, kShortestDrawnClip)};
}

}  // namespace

bool apply_arranger_wheel(ArrangerViewState& view, const CanvasRect& canvas, float lanes_left, const WheelInput& in) {
    if (!in.pointer || !canvas.contains(*in.pointer)) return false;
    if (in.middle_down) {
        view.arranger_scroll_x += in.pointer_delta.x;
        view.arranger_scroll_y += in.pointer_delta.y;
        return true;
    }
    float dx = in.scroll_delta.x;
    float dy = in.scroll_delta.y;
    if (in.ctrl) {
        const float anchor = in.pointer->x - lanes_left;
        const float old_zoom = view.arranger_zoom;
        const float wanted = std::fabs(in.zoom_factor - 1.0f) > kEpsilon ? old_zoom * in.zoom_factor
                                                                         : old_zoom + (dx + dy) * 0.01f;
        const float zoom = std::clamp(wanted, ArrangerViewState::kMinZoom, ArrangerViewState::kMaxZoom);
        const float ratio = old_zoom > 0.0f ? zoom / old_zoom : 1.0f;
        view.arranger_scroll_x = (view.arranger_scroll_x - anchor) * ratio + anchor;
        view.arranger_zoom = zoom;
        return false;
    }
    if (in.shift && std::fabs(dx) < kEpsilon) {
        dx = dy;
        dy = 0.0f;
    }
    view.arranger_scroll_x -= dx;
    view.arranger_scroll_y -= dy;
    return false;
}

ClipDragMode clip_drag_mode_at(float x, float left, float right) {
    if (std::fabs(x - left) <= kClipEdgeGrab) return ClipDragMode::ResizeStart;
    if (std::fabs(right - x) <= kClipEdgeGrab) return ClipDragMode::ResizeEnd;
    return ClipDragMode::Move;
}

ClipBodyAction handle_clip_body(ArrangerFrameRecords& records, const ClipBodyEvent& event, ArrangerTool tool,
                                const ArrangerKeys& keys, const ArrangerFrame& frame) {
    ClipBodyAction out;
    const RegionResponse& r = event.response;
    if (r.hovered) {
        records.clip_hovered = true;
        if (event.pointer) {
            if (tool == ArrangerTool::Slice) {
                out.cursor = ArrangerCursor::Crosshair;
            } else {
                const bool edge = clip_drag_mode_at(event.pointer->x, event.left, event.right) != ClipDragMode::Move;
                out.cursor = edge ? ArrangerCursor::ResizeHorizontal : ArrangerCursor::Move;
            }
        }
    }
    if (r.double_clicked && tool != ArrangerTool::Slice) {
        records.clip_click = ClipClick{event.clip, false};
        if (r.pointer) out.piano_roll_focus_beat = std::max(pointer_beat(r.pointer->x, frame) - event.clip_start, 0.0f);
        out.open_piano_roll = true;
    }
    if (r.clicked && !records.ruler_clicked &&
        (tool == ArrangerTool::SelectBox || tool == ArrangerTool::Move)) {
        records.clip_click = ClipClick{event.clip, keys.shift || keys.ctrl};
        if (tool == ArrangerTool::SelectBox) records.switch_to_move = true;
    }
    if (keys.g_pressed && r.hovered && !records.drag_start) {
        records.clip_click = ClipClick{event.clip, false};
        out.drag = ClipBodyAction::DragRequest{ClipDragMode::Move, r.pointer ? r.pointer : event.pointer};
    }
    if (r.drag_started && keys.primary_down) {
        const std::optional<CanvasPoint> at = event.press_origin ? event.press_origin : r.pointer;
        if (at) out.drag = ClipBodyAction::DragRequest{clip_drag_mode_at(at->x, event.left, event.right), at};
    }
    out.open_context_menu = r.secondary_clicked;
    return out;
}

CanvasToolOutcome run_canvas_tools(ArrangerViewState& view, ArrangerFrameRecords& records, const CanvasToolInput& in,
                                   const ArrangerFrame& frame, const ArrangerRows& rows,
                                   const std::vector<Track>& tracks) {
    CanvasToolOutcome out;
    const RegionResponse& canvas = in.canvas;
    const std::optional<CanvasPoint>& p = canvas.pointer;
    const ArrangerKeys& keys = in.keys;

    if (canvas.drag_started && keys.primary_down && !records.clip_hovered) {
        const std::optional<CanvasPoint> at = in.press_origin ? in.press_origin : p;
        if (at && frame.lanes.contains(*at)) start_canvas_drags(view, *at, keys, frame, rows, tracks.size());
    }

    if (view.box_select_origin) {
        if (canvas.dragged && p) out.overlays.rubber_band = spanned(*view.box_select_origin, *p);
        if (canvas.drag_stopped) {
            if (p) {
                std::vector<ClipRef> found = clips_in_band(spanned(*view.box_select_origin, *p), frame, rows, tracks);
                if (!found.empty()) {
                    records.rubber_band_result = std::move(found);
                    records.switch_to_move = true;
                }
            }
            view.box_select_origin.reset();
        }
    }

    if (view.draw_clip_drag && canvas.dragged && p) {
        const float top = track_row_top(view.draw_clip_drag->track, frame, rows);
        // The preview follows the pointer without the quarter-beat minimum.
        const float a = snapped(view.draw_clip_drag->start_beat, frame);
        const float b = snapped(pointer_beat(p->x, frame), frame);
        out.overlays.draw_preview =
            CanvasRect{frame.beat_x(std::min(a, b)), top, frame.beat_x(std::max(a, b)), top + kRowHeight};
    }

    if (view.slice_drag && canvas.dragged && p) {
        SliceDrag& slice = *view.slice_drag;
        slice.beat = snap_beat_to_bar(pointer_beat(p->x, frame), keys.shift || slice.snap_off);
        if (!keys.ctrl) {
            slice.last_track = slice.first_track;
        } else if (const auto k = track_index_at_y(p->y, frame, rows)) {
            slice.last_track = *k;
        }
    }

    if (view.arranger_tool == ArrangerTool::Slice) {
        if (view.slice_drag) {
            out.overlays.slice_line = slice_line_rect(*view.slice_drag, frame, rows);
        } else if (in.hover && frame.lanes.contains(*in.hover)) {
            if (const auto k = track_index_at_y(in.hover->y, frame, rows)) {
                const SliceDrag hover{*k, *k, snap_beat_to_bar(pointer_beat(in.hover->x, frame), keys.shift), false};
                out.overlays.slice_line = slice_line_rect(hover, frame, rows);
            }
        }
    }

    if (canvas.drag_stopped) {
        if (const std::optional<SliceDrag> slice = std::exchange(view.slice_drag, std::nullopt); slice && p) {
            SliceRequest request{slice->first_track, slice->last_track,
                                 snap_beat_to_bar(pointer_beat(p->x, frame), keys.shift || slice->snap_off)};
            if (keys.ctrl) {
                if (const auto k = track_index_at_y(p->y, frame, rows)) request.last_track = *k;
            }
            out.slice = request;
        }
        if (const std::optional<DrawClipDrag> draw = std::exchange(view.draw_clip_drag, std::nullopt); draw && p) {
            out.draw_clip = drawn_clip_span(*draw, *p, frame);
        }
    }
    return out;
}

std::vector<ClipRef> clips_in_band(const CanvasRect& band, const ArrangerFrame& frame, const ArrangerRows& rows,
                                   const std::vector<Track>& tracks) {
    std::vector<ClipRef> found;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const float y = track_row_top(t, frame, rows);
        for (const Clip& clip : tracks[t].clips) {
            const float x = frame.beat_x(clip.start_beats);
            const float w = std::max(clip.length_beats * frame.pixels_per_beat, 1.0f);
            const CanvasRect rect{std::max(x, frame.canvas.x0 + kBandLeftInset), y,
                                  std::min(x + w, frame.canvas.x1 - kLaneMargin), y + kRowHeight};
            if (rect.width() > 0.0f && meets(rect, band)) found.push_back({clip.id, t});
        }
    }
    return found;
}

}  // namespace velmora
