#pragma once
// Previewing a clip's file on the default output device, independently of
// the engine and the transport.

#include "app/shell/daw_app.h"

namespace velmora {

// Stops any preview, then plays the clip's whole file from its start at
// its own pitch, times its gain (0 below 0), on the default output.
// Errors: "Clip has no audio file", else the text of the file opening,
// the device, or the decoding, in that order.
Result<void> start_clip_preview(DawApp& app, const Clip& clip);

void stop_clip_preview(DawApp& app);

// A preview is sounding: started, not stopped, and not played to its end.
bool clip_preview_playing(const DawApp& app);

}  // namespace velmora
