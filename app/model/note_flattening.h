#pragma once
// The notes a track's instrument plays: its MIDI clips flattened into one
// list in project beats, a looping clip's notes repeated over its length.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/core/result.h"
#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora {

// The loop period of a MIDI clip: its source length (else its length), when
// that is positive and every note starts within one period of the clip's
// start; none otherwise (the notes are the clip's content as they stand).
std::optional<float> midi_clip_loop_length(const Clip& clip);

// The notes the clip plays, each repeat of a looping clip's notes written out
// and sorted stably by start; a clip that does not repeat gives its stored
// notes as they are. Edits that cut or join clips work on these, so what
// played before the edit still plays after it. At most
// kMaxFlattenedNotesPerTrack notes (declared below).
std::vector<PianoRollNote> unrolled_clip_notes(const Clip& clip);

// Sorts stably by start; a start that is not a number compares as equal to
// every other.
void sort_notes_by_start(std::vector<PianoRollNote>& notes);

// A tiny loop in a huge clip asks for billions of copies: the flattened
// lists are bounded, far above any real song (a note takes 24 bytes).
inline constexpr std::size_t kMaxFlattenedNotesPerTrack = std::size_t{1} << 22;
inline constexpr std::size_t kMaxFlattenedNotesPerProject = std::size_t{1} << 23;

// Every MIDI clip's notes in clip order, repeated where the clip loops,
// sorted stably by start; the notes past kMaxFlattenedNotesPerTrack are left
// out.
std::vector<PianoRollNote> flatten_track_notes(const Track& track);

// Fails, naming the first clip past a limit, when the flattened lists would
// hold more than kMaxFlattenedNotesPerTrack notes on a track or
// kMaxFlattenedNotesPerProject in all. Counts without allocating, so a load
// can refuse such a project before flattening it.
Result<void> check_flattened_note_limits(const std::vector<Track>& tracks);

}  // namespace velmora
