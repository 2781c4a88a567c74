#pragma once
// The audio take of a recording: the input stream and the take file it
// streams into, opened at the start; the "Recording" clip once it ends.

#include "app/shell/daw_app.h"

namespace velmora {

// Opens the input stream on the configured device and creates the take
// file ("recording_{ms}.wav" in the project's audio folder) it streams
// into, so a take that cannot be written fails here, before anything is
// captured. A take still open is completed (without a clip) once the
// new one runs.
Result<void> open_input_stream(DawApp& app);

// Completes the take file and adds its "Recording" clip to the track
// when it still exists; nothing without a take. A take the disk cut short
// becomes a clip of what was written; the result is then why (empty for
// a whole take). Errors: the writer's text.
Result<std::string> finish_audio_recording(DawApp& app, std::size_t track, float start_beat);

}  // namespace velmora
