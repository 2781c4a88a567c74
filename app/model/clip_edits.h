#pragma once
// Clips taken out of their track, moved to another track and beat, and a
// MIDI clip's notes cut to a window. Each finds the clip by id (the first one
// with it).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora {

// Removes the clip from its track (later clips move up) and returns it;
// none when no track holds it.
std::optional<Clip> take_clip_in(std::vector<Track>& tracks, std::uint64_t clip_id);

// What a move did: the track that held the clip, and whether the clip's
// track or start changed at all.
struct ClipMove {
    std::size_t from_track = 0;
    bool changed = false;
    bool operator==(const ClipMove&) const = default;
};

// Puts the clip on track `track` (clamped to the last track) at `beat` (not
// before 0). A clip that changes track is appended to its new track's list;
// one that stays keeps its place in the list, so a drag that passes over the
// clip's own track every frame does not reorder it. None when no track holds
// the clip.
std::optional<ClipMove> move_clip_in(std::vector<Track>& tracks, std::uint64_t clip_id, std::size_t track, float beat);

// Keeps what lies inside [window_start, window_start + window_length) of each
// of the clip's notes, dropping notes outside it and pieces of no length.
// The clip's track, or none when no track holds it.
std::optional<std::size_t> crop_clip_notes_in(std::vector<Track>& tracks, std::uint64_t clip_id, float window_start,
                                              float window_length);

}  // namespace velmora
