#pragma once
// The live steps of every frame: what the audio side asked for (a larger
// device buffer), what it needs to know (tempo, the track live MIDI plays,
// the loop range) and what it tells (the playhead the cursor follows, errors
// its threads queued).

#include "app/shell/daw_app.h"

namespace velmora {

// The frame's live steps: an output device that was lost (playback and
// recording stop, "Audio device lost: " and why in the status), a take
// the disk refused (its recording ends), a larger buffer the output
// asked for, a due deferred resume, the track live MIDI plays, the
// transport, and the errors the audio threads queued.
void update_live_playback(DawApp& app, double toolkit_time);

// Publishes the tempo, lets the cursor follow the playhead (wrapping at
// the loop end) and publishes the loop range.
void sync_transport_frame(DawApp& app, double toolkit_time);

}  // namespace velmora
