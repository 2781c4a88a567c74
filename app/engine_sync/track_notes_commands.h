#pragma once
// Each track's flat note list, kept in step with its MIDI clips and handed to
// the track's engine handle; clip ids; silencing a track's instrument.

#include "app/shell/daw_app.h"

namespace velmora {

std::uint64_t next_clip_id(const DawApp& app);

void rebuild_track_notes(DawApp& app, std::size_t track_index);

void rebuild_all_track_notes(DawApp& app);

// Rebuilds the track's notes and hands them to its engine handle.
void sync_track_notes(DawApp& app, std::size_t track_index);

// (engine-sync section)
// Moves every note of the clip by `delta` beats (not before beat 0) and
// re-syncs its track; the clip itself stays where it is.
void shift_clip_notes(DawApp& app, std::uint64_t clip_id, float delta);

// Queues a note-off for every key to the track's instrument.
void silence_track_notes(DawApp& app, std::size_t track_index);

}  // namespace velmora
