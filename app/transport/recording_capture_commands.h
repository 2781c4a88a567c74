#pragma once
// Arming the shared recording state at a start and taking its material out
// at the stop.

#include "app/shell/daw_app.h"

namespace velmora {

// The play position in beats while playing, else the cursor (at least 0).
float current_beat(const DawApp& app);

// Arms capture into the track from the beat, with the record_* choices;
// whatever an earlier recording left is emptied.
void arm_recording_capture(DawApp& app, std::size_t track, float start_beat);

// Disarms capture, audio included, and takes out what was captured up to
// the current beat (keys still held and open takes end there).
RecordedMaterial take_recorded_material(DawApp& app);

}  // namespace velmora
