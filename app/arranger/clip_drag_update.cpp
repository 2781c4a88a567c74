/*
 * Places a dragged clip by arithmetic alone, keeping no state between frames. Both resizes limit
 * the edge before snapping and again after it, because the snap can carry it past the limit.
 */
#include "app/arranger/clip_drag_update.h"

#include <algorithm>

#include "app/arranger/arranger_frame.h"

namespace velmora {

namespace {
float snap(float beat, float snap_step) { return snap_to_step(beat, std::max(snap_step, 0.0f)); }
}  // namespace

ClipSpan resize_start_span(float pointer_beat, float end, float snap_step) {
    float start = std::max(std::min(pointer_beat, end - kShortestClipBeats), 0.0f);
    // With the end at 4, a pointer at 3.9 is held to 3.75; should the snap give 4, this brings it
    // back to 3.75.
    start = std::max(std::min(snap(start, snap_step), end - kShortestClipBeats), 0.0f);
    return {start, std::max(end - start, kShortestClipBeats)};
}

float resize_end_length(float pointer_beat, float start, float snap_step) {
    float end = std::max(pointer_beat, start + kShortestClipBeats);
    end = std::max(snap(end, snap_step), start + kShortestClipBeats);
    return std::max(end - start, kShortestClipBeats);
}

float moved_start(float pointer_beat, float grab_offset, float snap_step) {
    return std::max(snap(std::max(pointer_beat - grab_offset, 0.0f), snap_step), 0.0f);
}

std::size_t drag_target_track(std::optional<std::size_t> under_pointer, std::size_t track_count) {
    // Without tracks the result is still 0, so it does not prove that a track exists.
    const std::size_t last = track_count == 0 ? 0 : track_count - 1;
    return std::min(under_pointer.value_or(0), last);
}

}  // namespace velmora
