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

// Takes the clip out and appends it to track `track` (clamped to the last
// track) at `beat` (not before 0). The clip's old track, or none when no
// track holds it.
std::optional<std::size_t> move_clip_in(std::vector<Track>& tracks, std::uint64_t clip_id, std::size_t track,
                                        float beat);

// Keeps what lies inside [window_start, window_start + window_length) of each
// of the clip's notes, dropping notes outside it and pieces of no length.
// The clip's track, or none when no track holds it.
std::optional<std::size_t> crop_clip_notes_in(std::vector<Track>& tracks, std::uint64_t clip_id, float window_start,
                                              float window_length);

}  // namespace velmora
