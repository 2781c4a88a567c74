/*
 * Turns one frame's pointer and key input into scrolling, zoom, selection records and the drags of
 * the canvas tools. handle_clip_body has to run before run_canvas_tools, because the canvas starts
 * no drag while a clip is marked as hovered in the shared records. Drags last across frames in
 * ArrangerViewState and name their tracks by key; each frame the keys are turned back into
 * indices. A released drag becomes a request or a record, and the project itself is not edited
 * here.
 */
#include "app/arranger/arranger_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/mix/track_runtime.h"

namespace velmora {

namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
constexpr float kShortestDrawnClip = 0.25f;
// Rubber bands test clip rectangles this far right of the canvas's left edge.
constexpr float kBandLeftInset = kHeaderColumnWidth + 16.0f;

CanvasRect spanned(CanvasPoint a, CanvasPoint b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Touching edges count, so a band dragged straight along one axis, with no width or no height,
// still catches the clips it crosses.
bool meets(const CanvasRect& a, const CanvasRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// A step of zero or less means no snapping, and the beat passes through as it is.
float snapped(float beat, const ArrangerFrame& frame) {
    return frame.snap_step > 0.0f ? snap_to_step(beat, frame.snap_step) : beat;
}

float pointer_beat(float x, const ArrangerFrame& frame) { return pixel_to_beat(x, frame.origin_x, frame.pixels_per_beat); }

float track_row_top(std::size_t track, const ArrangerFrame& frame, const ArrangerRows& rows) {
    return frame.row_top(rows.row_of_track(track));
}

// The tracks a slice runs across, as they stand in this frame.
struct SliceTracks {
    // Indices hold for this frame only, and first may be the larger when the slice was dragged
    // upwards.
    std::size_t first = 0;
    std::size_t last = 0;
};

CanvasRect slice_line_rect(SliceTracks tracks, float beat, const ArrangerFrame& frame, const ArrangerRows& rows) {
    const std::size_t lo = std::min(tracks.first, tracks.last);
    const std::size_t hi = std::max(tracks.first, tracks.last);
    const float x = frame.beat_x(beat);
    // The line is 3 points wide, centred on the beat. Its top stops below the ruler, so a row
    // scrolled under the ruler does not draw over it.
    return {x - 1.5f, std::max(track_row_top(lo, frame, rows), frame.canvas.y0 + kRulerHeight), x + 1.5f,
            track_row_top(hi, frame, rows) + kRowHeight};
}

// The key of the track at the index; none past the last track.
std::optional<std::uint64_t> key_of_track(std::span<const std::uint64_t> keys, std::size_t track,
                                          std::size_t track_count) {
    // The keys and the tracks are separate lists, so the index has to lie within both.
    if (track >= keys.size() || track >= track_count) return std::nullopt;
    return keys[track];
}

// Where the track a drag holds stands now; none when it is gone.
std::optional<std::size_t> held_track(std::span<const std::uint64_t> keys, std::uint64_t key, std::size_t track_count) {
    const std::optional<std::size_t> track = track_index_with_key(keys, key);
    if (!track || *track >= track_count) return std::nullopt;
    return track;
}

void start_canvas_drags(ArrangerViewState& view, CanvasPoint at, const CanvasToolInput& in, const ArrangerFrame& frame,
                        const ArrangerRows& rows, std::size_t track_count) {
    const ArrangerKeys& keys = in.keys;
    if (view.arranger_tool == ArrangerTool::SelectBox || keys.b_held || keys.ctrl) {
        view.box_select_origin = at;
        // Fixed at the press and kept in the view, because apply_arranger_records reads it after
        // the band's origin has been cleared.
        view.box_select_additive = keys.shift || keys.ctrl;
    }
    const std::optional<std::size_t> track = track_index_at_y(at.y, frame, rows);
    if (view.arranger_tool == ArrangerTool::DrawMidi) {
        // A press on no row counts as track 0. The zero test keeps track_count - 1 from wrapping;
        // with no tracks key_of_track then returns none and no drag starts.
        const std::size_t last = track_count == 0 ? 0 : track_count - 1;
        if (const auto key = key_of_track(in.track_keys, std::min(track.value_or(0), last), track_count)) {
            view.draw_clip_drag = DrawClipDrag{*key, at, pointer_beat(at.x, frame)};
        }
    }
    if (view.arranger_tool == ArrangerTool::Slice && track) {
        if (const auto key = key_of_track(in.track_keys, *track, track_count)) {
            // Both ends start on the pressed track. Shift held at the press is stored with the
            // drag and stays in force until release, even if the key is let go.
            view.slice_drag =
                SliceDrag{*key, *key, snap_beat_to_bar(pointer_beat(at.x, frame), keys.shift), keys.shift};
        }
    }
}

// The drawn clip's span from the drag's start beat to the pointer's beat,
// either way round, at least a quarter beat long.
DrawClipRequest drawn_clip_span(const DrawClipDrag& drag, std::size_t track, CanvasPoint at,
                                const ArrangerFrame& frame) {
    float a = snapped(drag.start_beat, frame);
    float b = snapped(pointer_beat(at.x, frame), frame);
    // A drag that is too short grows to the right of its start, whichever way it went. Without
    // snapping, 4.0 to 3.9 becomes 4.0 to 4.25, while 4.0 to 2.5 is long enough and is only
    // swapped below, giving start 2.5 and length 1.5.
    if (std::fabs(b - a) < kShortestDrawnClip) b = a + kShortestDrawnClip;
    if (b < a) std::swap(a, b);
    // Subtracting floats can lose a little at large beats, so the minimum is applied again to the
    // result.
    return {track, a, std::max(b - a, kShortestDrawnClip)};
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
        // A pinch wins over the wheel. Without one, both scroll axes add up at 0.01 per point, so
        // 10 points change the zoom by 0.1.
        const float wanted = std::fabs(in.zoom_factor - 1.0f) > kEpsilon ? old_zoom * in.zoom_factor
                                                                         : old_zoom + (dx + dy) * 0.01f;
        const float zoom = std::clamp(wanted, ArrangerViewState::kMinZoom, ArrangerViewState::kMaxZoom);
        // Uses the clamped zoom, so at either limit the ratio is 1 and the view does not slide
        // while the zoom stands still.
        const float ratio = old_zoom > 0.0f ? zoom / old_zoom : 1.0f;
        // Keeps the beat under the pointer in place. With the pointer 200 from the lanes' left,
        // scroll -100 and a ratio of 2, the content there lies 300 in; it moves to 600, and the
        // new scroll of (-100 - 200) * 2 + 200 = -400 brings it back to 200.
        view.arranger_scroll_x = (view.arranger_scroll_x - anchor) * ratio + anchor;
        view.arranger_zoom = zoom;
        return false;
    }
    // Shift turns a purely vertical scroll sideways; input that already has a horizontal part is
    // left alone.
    if (in.shift && std::fabs(dx) < kEpsilon) {
        dx = dy;
        dy = 0.0f;
    }
    view.arranger_scroll_x -= dx;
    view.arranger_scroll_y -= dy;
    return false;
}

// The grab zone reaches to both sides of an edge, and the start is tested first, so it wins where
// the zones overlap. For a clip from 100 to 112, x = 108 resizes the start and x = 111, 11 away
// from it, resizes the end.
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
        // run_canvas_tools reads this, so a press over a clip does not also start a rubber band, a
        // drawn clip or a slice.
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
        // Relative to the clip's start and never negative: a double-click at beat 10.5 in a clip
        // starting at 8 gives 2.5.
        if (r.pointer) out.piano_roll_focus_beat = std::max(pointer_beat(r.pointer->x, frame) - event.clip_start, 0.0f);
        out.open_piano_roll = true;
    }
    if (r.clicked && !records.ruler_clicked &&
        (tool == ArrangerTool::SelectBox || tool == ArrangerTool::Move)) {
        records.clip_click = ClipClick{event.clip, keys.shift || keys.ctrl};
        // Only recorded here; the tool changes when the records are applied, so the rest of this
        // frame still sees SelectBox.
        if (tool == ArrangerTool::SelectBox) records.switch_to_move = true;
    }
    // G grabs the hovered clip without a button press, and only if no other drag was asked for or
    // started this frame.
    if (keys.g_pressed && r.hovered && !records.drag_request && !records.drag_start) {
        records.clip_click = ClipClick{event.clip, false};
        out.drag = ClipBodyAction::DragRequest{ClipDragMode::Move, r.pointer ? r.pointer : event.pointer};
    }
    if (r.drag_started && keys.primary_down) {
        // The pointer may have left the edge by the time a drag is recognised, so the mode is
        // judged where the press began.
        const std::optional<CanvasPoint> at = event.press_origin ? event.press_origin : r.pointer;
        if (at) out.drag = ClipBodyAction::DragRequest{clip_drag_mode_at(at->x, event.left, event.right), at};
    }
    out.open_context_menu = r.secondary_clicked;
    return out;
}

// Works in a fixed order: start new drags, turn the stored keys into indices, update the overlays,
// then finish on release. A drag started in this frame therefore passes through the later steps as
// well.
CanvasToolOutcome run_canvas_tools(ArrangerViewState& view, ArrangerFrameRecords& records, const CanvasToolInput& in,
                                   const ArrangerFrame& frame, const ArrangerRows& rows,
                                   const std::vector<Track>& tracks) {
    CanvasToolOutcome out;
    const RegionResponse& canvas = in.canvas;
    const std::optional<CanvasPoint>& p = canvas.pointer;
    const ArrangerKeys& keys = in.keys;

    if (canvas.drag_started && keys.primary_down && !records.clip_hovered) {
        const std::optional<CanvasPoint> at = in.press_origin ? in.press_origin : p;
        if (at && frame.lanes.contains(*at)) start_canvas_drags(view, *at, in, frame, rows, tracks.size());
    }

    // A drag whose track was removed since the last frame ends without a
    // result; one whose track moved follows it.
    std::optional<std::size_t> draw_track;
    // From here on, a set draw_clip_drag means draw_track is set too, and the same holds for
    // slice_drag and slice_tracks. The unchecked dereferences below depend on it.
    if (view.draw_clip_drag) {
        draw_track = held_track(in.track_keys, view.draw_clip_drag->track_key, tracks.size());
        if (!draw_track) view.draw_clip_drag.reset();
    }
    std::optional<SliceTracks> slice_tracks;
    if (view.slice_drag) {
        const auto first = held_track(in.track_keys, view.slice_drag->first_track_key, tracks.size());
        const auto last = held_track(in.track_keys, view.slice_drag->last_track_key, tracks.size());
        // Both ends are needed; losing either track ends the slice.
        if (first && last) {
            slice_tracks = SliceTracks{*first, *last};
        } else {
            view.slice_drag.reset();
        }
    }

    if (view.box_select_origin) {
        if (canvas.dragged && p) out.overlays.rubber_band = spanned(*view.box_select_origin, *p);
        if (canvas.drag_stopped) {
            if (p) {
                std::vector<ClipRef> found = clips_in_band(spanned(*view.box_select_origin, *p), frame, rows, tracks);
                // A band that catches nothing leaves no record, so the selection and the tool stay
                // as they were.
                if (!found.empty()) {
                    records.rubber_band_result = std::move(found);
                    records.switch_to_move = true;
                }
            }
            // Cleared on release even without a pointer position, or the band would carry on into
            // the next drag.
            view.box_select_origin.reset();
        }
    }

    if (view.draw_clip_drag && canvas.dragged && p) {
        const float top = track_row_top(*draw_track, frame, rows);
        // The preview follows the pointer without the quarter-beat minimum.
        const float a = snapped(view.draw_clip_drag->start_beat, frame);
        const float b = snapped(pointer_beat(p->x, frame), frame);
        out.overlays.draw_preview =
            CanvasRect{frame.beat_x(std::min(a, b)), top, frame.beat_x(std::max(a, b)), top + kRowHeight};
    }

    if (view.slice_drag && canvas.dragged && p) {
        SliceDrag& slice = *view.slice_drag;
        slice.beat = snap_beat_to_bar(pointer_beat(p->x, frame), keys.shift || slice.snap_off);
        // Without Ctrl the slice falls back to its first track. With Ctrl its end follows the row
        // under the pointer and keeps its last track while the pointer is over none. The key and
        // this frame's index change together, as the line below is drawn from the index.
        if (!keys.ctrl) {
            slice.last_track_key = slice.first_track_key;
            slice_tracks->last = slice_tracks->first;
        } else if (const auto k = track_index_at_y(p->y, frame, rows)) {
            if (const auto key = key_of_track(in.track_keys, *k, tracks.size())) {
                slice.last_track_key = *key;
                slice_tracks->last = *k;
            }
        }
    }

    if (view.arranger_tool == ArrangerTool::Slice) {
        // A running drag shows its stored beat and tracks; otherwise the line previews a cut of
        // the single row under the pointer.
        if (view.slice_drag) {
            out.overlays.slice_line = slice_line_rect(*slice_tracks, view.slice_drag->beat, frame, rows);
        } else if (in.hover && frame.lanes.contains(*in.hover)) {
            if (const auto k = track_index_at_y(in.hover->y, frame, rows)) {
                const float beat = snap_beat_to_bar(pointer_beat(in.hover->x, frame), keys.shift);
                out.overlays.slice_line = slice_line_rect({*k, *k}, beat, frame, rows);
            }
        }
    }

    if (canvas.drag_stopped) {
        // The exchange ends the drag whether or not there is a pointer; without one it is dropped
        // and nothing is cut.
        if (const std::optional<SliceDrag> slice = std::exchange(view.slice_drag, std::nullopt); slice && p) {
            // The beat is read from the pointer at release, not taken from the stored drag.
            SliceRequest request{slice_tracks->first, slice_tracks->last,
                                 snap_beat_to_bar(pointer_beat(p->x, frame), keys.shift || slice->snap_off)};
            if (keys.ctrl) {
                if (const auto k = track_index_at_y(p->y, frame, rows)) request.last_track = *k;
            }
            out.slice = request;
        }
        // The optional was moved out of the view, but draw_track was resolved earlier this frame
        // and still belongs to this drag.
        if (const std::optional<DrawClipDrag> draw = std::exchange(view.draw_clip_drag, std::nullopt); draw && p) {
            out.draw_clip = drawn_clip_span(*draw, *draw_track, *p, frame);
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
            // At least one pixel wide, so very short clips can still be caught: 0.01 beats at 40
            // pixels per beat would be only 0.4.
            const float w = std::max(clip.length_beats * frame.pixels_per_beat, 1.0f);
            const CanvasRect rect{std::max(x, frame.canvas.x0 + kBandLeftInset), y,
                                  std::min(x + w, frame.canvas.x1 - kLaneMargin), y + kRowHeight};
            // Clamping to the visible lanes leaves a clip scrolled out sideways with zero or
            // negative width. The test drops it, so the band selects only clips that show between
            // the lanes' sides.
            if (rect.width() > 0.0f && meets(rect, band)) found.push_back({clip.id, t});
        }
    }
    return found;
}

}  // namespace velmora
