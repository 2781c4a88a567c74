#pragma once
// Where a running clip drag puts its clip for the pointer's beat: the resizes
// keep a quarter beat at least and never move the far edge; a move keeps the
// grab point under the pointer and never goes before beat 0.

#include <cstddef>
#include <optional>

#include "app/arranger/arranger_view_state.h"

namespace velmora {

inline constexpr float kShortestClipBeats = 0.25f;

// The pointer as the drag update reads it each frame.
struct ClipDragPointer {
    bool primary_down = false;
    std::optional<CanvasPoint> position;
    // A button went up this frame.
    bool released = false;
};

struct ClipSpan {
    float start = 0.0f;
    float length = 0.0f;
    bool operator==(const ClipSpan&) const = default;
};

// pointer_beat is unclamped; snap_step 0 leaves beats unsnapped.
ClipSpan resize_start_span(float pointer_beat, float end, float snap_step);
float resize_end_length(float pointer_beat, float start, float snap_step);
float moved_start(float pointer_beat, float grab_offset, float snap_step);

// The track a dragged clip goes to: the track under the pointer, the first
// one above or below the rows.
std::size_t drag_target_track(std::optional<std::size_t> under_pointer, std::size_t track_count);

}  // namespace velmora
