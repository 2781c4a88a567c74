/*
 * Changes the view's scroll and zoom in place from one frame's input. Scroll is a pixel offset
 * added to the grid's origin, so a positive value moves the content right or down, and changing
 * the zoom alone would shift the beats on screen. Wheel zoom therefore corrects the horizontal
 * scroll as well, while the zoom handle leaves scroll alone and works from values kept in the
 * state for the length of its drag.
 */
#include "app/piano_roll/piano_roll_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
// Zoom change per pixel of wheel scroll when the toolkit gives no pinch.
constexpr float kWheelZoomPerPixel = 0.001f;
// Zoom change per pixel of zoom-handle drag.
constexpr float kHandleZoomPerPixel = 0.005f;

bool moved(float delta) { return std::abs(delta) > kEpsilon; }

float clamp_zoom_x(float zoom) { return std::clamp(zoom, PianoRollState::kMinZoomX, PianoRollState::kMaxZoomX); }
float clamp_zoom_y(float zoom) { return std::clamp(zoom, PianoRollState::kMinZoomY, PianoRollState::kMaxZoomY); }

void zoom_about_pointer(PianoRollState& state, const PianoRollInput& input, const CanvasRect& grid) {
    const float old_zoom = state.piano_zoom_x;
    // A pinch wins over the wheel in the same frame. It multiplies the zoom, whereas 100 px of
    // wheel adds 0.1.
    if (moved(input.zoom_factor - 1.0f)) {
        state.piano_zoom_x = clamp_zoom_x(input.zoom_factor * old_zoom);
    } else {
        state.piano_zoom_x = clamp_zoom_x(old_zoom + (input.wheel_x + input.wheel_y) * kWheelZoomPerPixel);
    }
    // The beat under the pointer stays where it is.
    const float anchor = input.pointer ? input.pointer->x - grid.x0 : 0.0f;
    const float ratio = old_zoom > 0.0f ? state.piano_zoom_x / old_zoom : 1.0f;
    // With the pointer 200 px into the grid, scroll 0 and zoom going from 1 to 2, scroll becomes
    // -200: what was at 200 is now at -200 + 400. The ratio uses the clamped zoom, so at a limit
    // nothing moves.
    state.piano_scroll_x = anchor + (state.piano_scroll_x - anchor) * ratio;
}

}  // namespace

bool navigate_piano_roll(PianoRollState& state, const PianoRollInput& input, const CanvasRect& grid, bool hovered) {
    if (!hovered) return false;
    if (input.middle_down) {
        state.piano_scroll_x += input.pointer_delta.x;
        state.piano_scroll_y += input.pointer_delta.y;
        return true;
    }
    if (input.ctrl) {
        zoom_about_pointer(state, input, grid);
    } else if (input.shift) {
        // A plain wheel scrolls sideways with Shift held.
        if (moved(input.wheel_x)) {
            state.piano_scroll_x += input.wheel_x;
        } else if (moved(input.wheel_y)) {
            state.piano_scroll_x += input.wheel_y;
        }
    } else {
        if (moved(input.wheel_x)) state.piano_scroll_x += input.wheel_x;
        if (moved(input.wheel_y)) state.piano_scroll_y += input.wheel_y;
    }
    return false;
}

void apply_piano_focus_beat(PianoRollState& state, const CanvasRect& grid) {
    if (!state.piano_focus_beat) return;
    const float beat = *state.piano_focus_beat;
    state.piano_focus_beat.reset();
    // Only the pixels per beat are needed here, so the clip start passed is 0. For width 800, beat
    // 10 and 24 px per beat, scroll is 400 - 240 = 160.
    state.piano_scroll_x = grid.width() * 0.5f - beat * piano_grid_for(state, grid, 0.0f).ppb;
}

CanvasRect zoom_handle_rect(const CanvasRect& grid) {
    const float x0 = grid.x1 - 18.0f;
    const float y0 = grid.y0 + 4.0f;
    return {x0, y0, x0 + kZoomHandleSize, y0 + kZoomHandleSize};
}

void drag_zoom_handle(PianoRollState& state, const RegionInput& handle, std::optional<CanvasPoint> pointer,
                      std::optional<CanvasPoint> press_origin) {
    const std::optional<CanvasPoint> at = handle.interaction ? handle.interaction : pointer;
    if (handle.drag_started) {
        if (const std::optional<CanvasPoint> start = press_origin ? press_origin : at) {
            state.zoom_handle_drag = ZoomHandleDrag{start->x, start->y, state.piano_zoom_x, state.piano_zoom_y};
        }
    }
    if (handle.dragged && at && state.zoom_handle_drag) {
        const ZoomHandleDrag& start = *state.zoom_handle_drag;
        const float dx = at->x - start.pointer_x;
        const float dy = at->y - start.pointer_y;
        // Scales the zoom from the drag's start, so frames do not compound: 100 px right is 1.5
        // times. The 0.05 floor keeps the factor positive beyond 200 px left.
        state.piano_zoom_x = clamp_zoom_x(start.zoom_x * std::max(1.0f + kHandleZoomPerPixel * dx, 0.05f));
        state.piano_zoom_y = clamp_zoom_y(start.zoom_y * std::max(1.0f + kHandleZoomPerPixel * dy, 0.05f));
    }
    // Cleared last, so movement reported in the stopping frame still counts.
    if (handle.drag_stopped) state.zoom_handle_drag.reset();
}

}  // namespace velmora
