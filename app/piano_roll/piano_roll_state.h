#pragma once
// What the piano roll shows and holds between frames: zoom, scroll, tools,
// the note selection and the gestures running across frames. Nothing of it
// is saved with the project.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/arranger/arranger_frame.h"
#include "app/shell/region_layer.h"

namespace velmora {

enum class PianoTool : std::uint8_t { Draw = 0, Select = 1 };

enum class PianoLaneMode : std::uint8_t { Velocity = 0, Pan = 1, Cutoff = 2, Resonance = 3, MidiCc = 4 };

// One note as it was when a drag started.
struct DragEntry {
    std::size_t index = 0;
    // Absolute project beats.
    float start = 0.0f;
    std::uint8_t pitch = 0;
    float length = 0.0f;
    bool operator==(const DragEntry&) const = default;
};

enum class NoteDragMode : std::uint8_t { Move = 0, Resize = 1 };

// A running move or resize of notes. The clip is held by its id: an edit
// made meanwhile may move it to another place in its track's list.
struct NoteDrag {
    std::vector<DragEntry> entries;
    std::uint64_t clip_id = 0;
    std::size_t anchor_index = 0;
    float pointer_beat_at_start = 0.0f;
    float anchor_start = 0.0f;
    float anchor_length = 0.0f;
    float pointer_y_at_start = 0.0f;
    NoteDragMode mode = NoteDragMode::Move;
    std::uint8_t anchor_pitch = 60;
    // An undo entry already covers this gesture.
    bool snapshot_taken = false;
};

// A running scale-handle drag of the selection.
struct ScaleDrag {
    std::vector<DragEntry> entries;
    std::uint64_t clip_id = 0;
    float selection_start = 0.0f;
    float selection_end = 0.0f;
    bool snapshot_taken = false;
};

// Values at the start of a zoom-handle drag.
struct ZoomHandleDrag {
    float pointer_x = 0.0f;
    float pointer_y = 0.0f;
    float zoom_x = 1.0f;
    float zoom_y = 1.0f;
};

// A press-and-drag in the lane strip: one undo entry for the whole stroke.
struct LaneStroke {
    bool snapshot_taken = false;
};

struct PianoRollState {
    static constexpr float kMinZoomX = 0.4f;
    static constexpr float kMaxZoomX = 6.0f;
    static constexpr float kMinZoomY = 0.4f;
    static constexpr float kMaxZoomY = 4.0f;

    // Offsets added to the grid's origin in pixels; never clamped.
    float piano_scroll_x = 0.0f;
    float piano_scroll_y = 0.0f;
    float piano_zoom_x = 1.0f;
    float piano_zoom_y = 1.0f;
    // Length of drawn notes, in beats.
    float piano_note_length = 1.0f;
    // Snap and sub-beat grid step in beats; also the step of the clip nudge keys.
    float piano_grid = 0.25f;
    PianoTool piano_tool = PianoTool::Draw;
    PianoLaneMode piano_lane_mode = PianoLaneMode::Velocity;
    std::uint8_t piano_cc_number = 1;
    // A clip-local beat to centre once, set when the arranger opens the roll.
    std::optional<float> piano_focus_beat;
    std::optional<ZoomHandleDrag> zoom_handle_drag;
    // The key of the keyboard column that is sounding.
    std::optional<std::uint8_t> key_audition_note;
    // The clip whose name the tools panel's field is editing, once that
    // gesture took its undo entry; cleared when the field lets go.
    std::optional<std::uint64_t> clip_name_gesture;
    // The pointer is over the roll; gives it the keyboard's note shortcuts.
    bool piano_roll_hovered = false;
    // Where the roll (ruler, keys, grid and lanes) was drawn in the last
    // frame that showed it.
    std::optional<CanvasRect> piano_roll_rect;
    // Height of the central area the piano roll or Parameters view last had;
    // the arranger scrolls that much further while a clip is selected.
    float piano_view_height = 0.0f;
    // The roll's pointer regions (roll, lanes, ruler, handles) across frames:
    // a press keeps its owner until the button is released.
    RegionLayer piano_regions;

    // Indices into the selected clip's notes; order is not meaningful.
    std::vector<std::size_t> selected_notes;
    std::optional<NoteDrag> note_drag;
    std::optional<ScaleDrag> scale_drag;
    std::optional<CanvasPoint> box_select_start;
    bool box_select_additive = false;
    // The point of the MIDI CC lane being dragged.
    std::optional<std::size_t> cc_point_drag;
    std::optional<LaneStroke> lane_stroke;
};

}  // namespace velmora
