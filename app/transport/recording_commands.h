#pragma once
// Starting and stopping a recording. A start plays the song when nothing
// plays yet, arms capture and, for audio, opens the input and its take file
// at once, so a take that cannot be written fails before anything is
// recorded. A stop takes every kind of material out together, ends the take
// file and commits the rest even when the file failed.

#include "app/shell/daw_app.h"

namespace velmora {

// Records into the selected track (else the first) from the play
// position, playing the song from there when nothing plays; succeeds at
// once while recording. Fails while a render runs, or with why playback
// or the input could not start.
Result<void> start_recording(DawApp& app);

// Commits what was captured (each kind even when another failed) and
// stops playback that the recording started; fails with why the take
// file could not be finished. A take the disk cut short is kept, and the
// status says so.
Result<void> stop_recording(DawApp& app);

// The R key: stops or starts, a failure in the status.
void toggle_recording(DawApp& app);

// Every stop, pause or replacement of the project ends a running
// recording first, so its inputs close with everything committed.
void end_recording(DawApp& app);

}  // namespace velmora
