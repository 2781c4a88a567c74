#pragma once
// The arranger's pointer tools as plain functions on what the pointer did:
// the wheel zooms and scrolls, clicks and drags on clips and rows become the
// frame's records, and the canvas tools (rubber band, Draw MIDI, Slice) run
// their drags. The application carries the records out once the frame is
// drawn (arranger_tool_commands.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/arranger/arranger_view_state.h"
#include "app/model/track.h"
#include "app/shell/region_layer.h"

namespace velmora {

// Keys the arranger reads itself, as they stood at the start of the frame.
struct ArrangerKeys {
    bool shift = false;
    bool ctrl = false;
    bool b_held = false;
    bool g_pressed = false;
    // The primary button is held: only its drags move clips and run tools.
    bool primary_down = false;
};

struct WheelInput {
    std::optional<CanvasPoint> pointer;
    bool middle_down = false;
    // Pointer movement since the last frame.
    CanvasPoint pointer_delta;
    // Pinch factor of this frame; 1 when there is none.
    float zoom_factor = 1.0f;
    // Scroll in points, positive when the content is meant to move right or down.
    CanvasPoint scroll_delta;
    bool ctrl = false;
    bool shift = false;
};

// Middle-button pan, Ctrl zoom about the pointer, or scroll, while the
// pointer lies in the canvas. True while the middle button pans.
bool apply_arranger_wheel(ArrangerViewState& view, const CanvasRect& canvas, float lanes_left, const WheelInput& in);

// A press this close (in points) to a clip's visible edge resizes it.
inline constexpr float kClipEdgeGrab = 10.0f;
ClipDragMode clip_drag_mode_at(float x, float left, float right);

struct ClipRef {
    std::uint64_t clip_id = 0;
    std::size_t track = 0;
    bool operator==(const ClipRef&) const = default;
};

struct ClipClick {
    ClipRef clip;
    bool additive = false;
};

// A clip drag asked for while the rows are drawn; begin_clip_drag starts it
// once the canvas is drawn, from the frame's beat axis.
struct ClipDragRequest {
    ClipRef clip;
    ClipDragMode mode = ClipDragMode::Move;
    CanvasPoint position;
    bool shift = false;
    bool operator==(const ClipDragRequest&) const = default;
};

// A double-click on a clip: the Piano Roll view, scrolled to this beat
// inside the clip when there is one.
struct PianoRollOpening {
    std::optional<float> focus_beat;
    bool operator==(const PianoRollOpening&) const = default;
};

// What one frame's regions recorded; carried out after the track headers
// and then forgotten.
struct ArrangerFrameRecords {
    std::optional<std::vector<ClipRef>> rubber_band_result;
    std::optional<ClipClick> clip_click;
    // Asked for while drawing; drag_start is what it started, filled in
    // when the requests are carried out.
    std::optional<ClipDragRequest> drag_request;
    std::optional<ClipDragState> drag_start;
    std::optional<std::size_t> track_click;
    // The ruler's click moves the cursor here.
    std::optional<float> seek_beat;
    std::optional<PianoRollOpening> open_piano_roll;
    bool switch_to_move = false;
    bool clip_hovered = false;
    bool ruler_clicked = false;
};

enum class ArrangerCursor : std::uint8_t { Arrow, Crosshair, ResizeHorizontal, Move };

// A clip body's region this frame.
struct ClipBodyEvent {
    ClipRef clip;
    float clip_start = 0.0f;
    // The clip's visible edges.
    float left = 0.0f;
    float right = 0.0f;
    RegionResponse response;
    // Where the running press began, for a drag that starts this frame.
    std::optional<CanvasPoint> press_origin;
    // The pointer anywhere, for the G key.
    std::optional<CanvasPoint> pointer;
};

// What the view still has to do for a clip body.
struct ClipBodyAction {
    ArrangerCursor cursor = ArrangerCursor::Arrow;
    bool open_piano_roll = false;
    std::optional<float> piano_roll_focus_beat;
    // Ask begin_clip_drag for a drag in this mode from this position.
    struct DragRequest {
        ClipDragMode mode = ClipDragMode::Move;
        std::optional<CanvasPoint> position;
    };
    std::optional<DragRequest> drag;
    bool open_context_menu = false;
};

ClipBodyAction handle_clip_body(ArrangerFrameRecords& records, const ClipBodyEvent& event, ArrangerTool tool,
                                const ArrangerKeys& keys, const ArrangerFrame& frame);

// What the end of a canvas drag asks the application to do.
struct SliceRequest {
    std::size_t first_track = 0;
    std::size_t last_track = 0;
    float beat = 0.0f;
};
struct DrawClipRequest {
    std::size_t track = 0;
    float start = 0.0f;
    float length = 0.0f;
};

// Shapes the overlays paint this frame.
struct CanvasOverlays {
    std::optional<CanvasRect> rubber_band;
    std::optional<CanvasRect> draw_preview;
    std::optional<CanvasRect> slice_line;
};

struct CanvasToolOutcome {
    CanvasOverlays overlays;
    std::optional<SliceRequest> slice;
    std::optional<DrawClipRequest> draw_clip;
};

// The canvas region's drag for the tools; the rubber band's result goes into
// the records.
struct CanvasToolInput {
    RegionResponse canvas;
    // Where the canvas's press began: a drag's rubber band and clip start there.
    std::optional<CanvasPoint> press_origin;
    // The pointer anywhere, for the slice line that follows it.
    std::optional<CanvasPoint> hover;
    ArrangerKeys keys;
    // The key of each track's handles, in track order: the running drags
    // find their tracks through them.
    std::span<const std::uint64_t> track_keys;
};
CanvasToolOutcome run_canvas_tools(ArrangerViewState& view, ArrangerFrameRecords& records, const CanvasToolInput& in,
                                   const ArrangerFrame& frame, const ArrangerRows& rows,
                                   const std::vector<Track>& tracks);

// Clips of every track whose row rectangle meets the band, in track order.
std::vector<ClipRef> clips_in_band(const CanvasRect& band, const ArrangerFrame& frame, const ArrangerRows& rows,
                                   const std::vector<Track>& tracks);

}  // namespace velmora
