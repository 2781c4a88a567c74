#pragma once
// A track's notes ordered by the samples of their note-ons and note-offs, so
// that each block of a render looks only at the notes that have an event in
// it instead of at every note of the song.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/piano_roll_note.h"

namespace velmora {

struct RenderNoteIndex {
    struct Mark {
        std::uint64_t sample = 0;
        std::size_t note = 0;  // position in the track's note list
    };
    std::vector<Mark> marks;  // every note-on and note-off, by sample
    std::size_t next = 0;     // the first mark not yet reached
    std::vector<std::size_t> block_positions;
    std::vector<PianoRollNote> block_notes;
};

// The marks of `notes` at the render's tempo, positioned at `first_sample`.
RenderNoteIndex index_render_notes(const std::vector<PianoRollNote>& notes, double samples_per_beat,
                                   std::uint64_t first_sample);

// The notes with a note-on or note-off in [block_start, block_end), in their
// order in `notes`: the block's events made from them are those made from
// every note. Blocks must come in order; the list is valid until the next call.
const std::vector<PianoRollNote>& notes_in_block(RenderNoteIndex& index, const std::vector<PianoRollNote>& notes,
                                                 std::uint64_t block_start, std::uint64_t block_end);

}  // namespace velmora
