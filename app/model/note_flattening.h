#pragma once
// The notes a track's instrument plays: its MIDI clips flattened into one
// list in project beats, a looping clip's notes repeated over its length.

#include <optional>
#include <vector>

#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora {

// The loop period of a MIDI clip: its source length (else its length), when
// that is positive and every note starts within one period of the clip's
// start; none otherwise (the notes are the clip's content as they stand).
std::optional<float> midi_clip_loop_length(const Clip& clip);

// Every MIDI clip's notes in clip order, repeated where the clip loops,
// sorted stably by start.
std::vector<PianoRollNote> flatten_track_notes(const Track& track);

}  // namespace velmora
