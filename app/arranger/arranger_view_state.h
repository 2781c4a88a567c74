#pragma once
// What the arranger keeps between frames: zoom, scroll, snap, the mouse tool
// and the drags that run across frames. Nothing of it is saved.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

enum class ArrangerTool : std::uint8_t { DrawMidi = 0, SelectBox = 1, Move = 2, Slice = 3 };

constexpr std::string_view arranger_tool_label(ArrangerTool tool) {
    switch (tool) {
        case ArrangerTool::DrawMidi: return "Draw MIDI";
        case ArrangerTool::SelectBox: return "Select (Box)";
        case ArrangerTool::Move: return "Move";
        case ArrangerTool::Slice: return "Slice";
    }
    return "Move";
}

struct CanvasPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const CanvasPoint&) const = default;
};

// A running Draw MIDI drag. Its track is held by the key of the track's
// handles: a track removed meanwhile ends the drag, one moved takes it along.
struct DrawClipDrag {
    std::uint64_t track_key = 0;
    CanvasPoint press;
    float start_beat = 0.0f;
};

// A running slice drag across the tracks from the first to the last track,
// both held by their handles' keys like the Draw MIDI drag's.
struct SliceDrag {
    std::uint64_t first_track_key = 0;
    std::uint64_t last_track_key = 0;
    float beat = 0.0f;
    bool snap_off = false;
};

enum class ClipDragMode : std::uint8_t { Move = 0, ResizeStart = 1, ResizeEnd = 2 };

// One copy made by a Shift-drag of several selected clips.
struct ClipDragMember {
    std::uint64_t clip_id = 0;
    std::size_t track = 0;
    float start = 0.0f;
    float length = 0.0f;
    bool is_midi = false;
    bool operator==(const ClipDragMember&) const = default;
};

// A running clip drag.
struct ClipDragState {
    std::optional<std::vector<ClipDragMember>> group;
    std::uint64_t clip_id = 0;
    std::size_t current_track = 0;
    // Pointer beat minus the clip's start when the drag began.
    float grab_offset = 0.0f;
    // The clip's start when the drag began; every Move update rewrites it.
    float start = 0.0f;
    float length = 0.0f;
    // An undo entry already covers this drag.
    bool snapshot_taken = false;
    ClipDragMode mode = ClipDragMode::Move;
};

struct ArrangerViewState {
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 4.0f;

    // Clamped to kMinZoom..kMaxZoom every frame.
    float arranger_zoom = 1.0f;
    // Offsets of beat 0 and of the first row in points; 0 or negative after
    // each frame's clamp.
    float arranger_scroll_x = 0.0f;
    float arranger_scroll_y = 0.0f;
    // Grid Snap: 0 None, -1 Cell, 1 Beat, 4 Bar.
    float arranger_snap = 1.0f;
    ArrangerTool arranger_tool = ArrangerTool::Move;

    std::optional<CanvasPoint> box_select_origin;
    bool box_select_additive = false;
    std::optional<DrawClipDrag> draw_clip_drag;
    std::optional<SliceDrag> slice_drag;
    std::optional<ClipDragState> clip_drag;
};

}  // namespace velmora
