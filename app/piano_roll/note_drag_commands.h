#pragma once
// The drags of the note grid across frames: the scale handle, moving and
// resizing notes, and their end. A drag's notes change every frame; the
// first frame that changes them takes the gesture's one undo entry, and the
// end writes the track back once (engine and linked copies).

#include <optional>

#include "app/arranger/arranger_frame.h"
#include "app/piano_roll/piano_roll_frame.h"
#include "app/shell/daw_app.h"

namespace velmora {

// How the scale handle stands this frame.
struct ScaleHandleState {
    bool hovered = false;
    bool active = false;  // a scale drag runs this frame
    bool ended = false;
};

// Starts a scale drag when the handle (or the roll over it) starts a drag.
ScaleHandleState track_scale_handle(DawApp& app, const PianoRollFrame& frame);

// A drag on the hit note: selects it, duplicates the selection with Shift
// and records the drag.
void start_note_drag(DawApp& app, const PianoRollFrame& frame, CanvasPoint pointer);

// Moves, resizes or scales the dragged notes to where the pointer is now.
void update_note_drags(DawApp& app, const PianoRollFrame& frame);

// Ends a running scale and note drag and writes their track back.
void end_note_drags(DawApp& app);

}  // namespace velmora
