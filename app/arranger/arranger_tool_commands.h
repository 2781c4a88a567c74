#pragma once
// What the arranger's regions collected during a frame, carried out once the
// frame is drawn, and the two canvas tools that edit: Slice and Draw MIDI.

#include "app/shell/daw_app.h"
#include "app/arranger/arranger_tools.h"

namespace velmora {

// The frame's collected clicks, drags and rubber band: selection, the
// started drag, the tool switch.
void apply_arranger_records(DawApp& app, const ArrangerFrameRecords& records);

// Cuts the clips of the tracks at the beat in one undo step, chaining the
// pieces; a slice that cuts nothing leaves no trace.
void slice_clips_across_tracks(DawApp& app, const SliceRequest& request);

// An empty MIDI clip drawn on the track, selected.
void add_drawn_midi_clip(DawApp& app, const DrawClipRequest& request);

}  // namespace velmora
