#pragma once
// The room a track's working lists need so that no block of playback has to
// grow one: the samples of the stream's block, the note events of the
// densest passage of its notes, and the audio of every sample of its
// sampler. It is measured and made on the main thread, when playback is
// prepared and whenever notes or sampler settings are handed to the engine,
// before the audio side can see them.

#include <cstddef>

#include "app/mix/note_index.h"
#include "app/mix/track_scratch.h"

namespace velmora {

struct TrackRoom {
    std::size_t note_events = 0;     // note-ons and note-offs in one block
    std::size_t samples = 0;         // sampler samples looked up in one block
    std::size_t block_samples = 0;   // interleaved samples of one block of the track
    std::size_t plugin_samples = 0;  // interleaved samples of one block of a plug-in instrument

    bool operator==(const TrackRoom&) const = default;
};

// One block of playback as the stream plays it.
struct PlaybackBlock {
    std::size_t frames = 0;
    std::size_t channels = 2;
    double samples_per_beat = 24000.0;
};

// The room of freshly made working lists (track_scratch.h).
TrackRoom fresh_scratch_room();

// The room the block's samples take.
TrackRoom block_room(const PlaybackBlock& block);

// Each field the larger of the two.
TrackRoom room_for_both(TrackRoom a, TrackRoom b);

// The stretch of beats whose note events one block of `frames` frames can
// meet: its own frames, the sample before it that the note index looks at,
// and one for rounding.
double block_span_beats(std::size_t frames, double samples_per_beat);

// The most note events that one block spanning `span_beats` beats meets
// anywhere in `notes`.
std::size_t densest_note_events(const NoteList& notes, double span_beats);

// Lists with at least the room, and otherwise empty, to trade places with
// the ones in use (see trade_for_room).
TrackScratch scratch_with_room(TrackRoom room);

// Swaps each list of `in_use` that is short of room with its larger
// counterpart of `larger`, which keeps what it got back.
void trade_for_room(TrackScratch& in_use, TrackScratch& larger);

}  // namespace velmora
