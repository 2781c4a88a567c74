#pragma once
// Moving around the piano roll: the middle-button drag, Ctrl + wheel zoom
// about the pointer, wheel scrolling, the arranger's one-shot request to
// centre a beat, and the zoom handle in the grid's corner. Pure functions of
// the view state and the frame's input.

#include "app/piano_roll/piano_roll_frame.h"
#include "app/piano_roll/piano_roll_state.h"

namespace velmora {

inline constexpr float kZoomHandleSize = 14.0f;

// Applies the frame's wheel, pinch and middle-button movement while the
// pointer is over the roll. True while the middle button moves the view.
bool navigate_piano_roll(PianoRollState& state, const PianoRollInput& input, const CanvasRect& grid, bool hovered);

// Centres the requested clip-local beat once, then forgets the request.
void apply_piano_focus_beat(PianoRollState& state, const CanvasRect& grid);

// The handle's square near the grid's top-right corner.
CanvasRect zoom_handle_rect(const CanvasRect& grid);

// Dragging the handle right or down zooms in, relative to the zoom and the
// pointer the drag started with (where the button went down, when known, so
// the movement that made the press a drag counts too).
void drag_zoom_handle(PianoRollState& state, const RegionInput& handle, std::optional<CanvasPoint> pointer,
                      std::optional<CanvasPoint> press_origin);

}  // namespace velmora
