#pragma once
// Clip drags: the start (with Shift, linked copies that the drag moves) and
// the frame-by-frame update that moves or resizes the clip until the button
// goes up. A drag leaves exactly one undo entry, taken at the start when it
// copies clips, else at its first movement.

#include "app/shell/daw_app.h"
#include "app/arranger/clip_drag_update.h"

namespace velmora {

// Starts a clip drag at the pointer's position. With Shift a Move drags a
// linked copy and leaves the clip in place (copies of every selected clip
// when the clip is one of several, which become the selection). None
// without a position or when the track does not hold the clip.
std::optional<ClipDragState> begin_clip_drag(DawApp& app, ClipDragMode mode, std::optional<CanvasPoint> position,
                                             std::uint64_t clip_id, std::size_t track, float origin_x,
                                             float pixels_per_beat, bool shift);

// One frame of the running clip drag: the first movement takes the drag's
// one undo entry; the clip (or group) follows the pointer; the drag ends
// when the button is up, cropping a resized MIDI clip's notes and
// rescheduling the engine's audio clips.
void update_clip_drag(DawApp& app, const ClipDragPointer& pointer, const ArrangerFrame& frame,
                      const ArrangerRows& rows);

}  // namespace velmora
