#pragma once
// Linked copies of a MIDI clip (clips of one track sharing a link id) take
// the edited clip's notes, each placed at its own start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/track.h"

namespace velmora {

// Copies the notes of clip `clip_id` on track `track` that overlap its window
// to every other clip of that track with the same link id. Returns whether a
// copy changed; a missing clip, one without a link id or without notes in its
// window changes nothing.
bool crop_clip_notes(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id);

}  // namespace velmora
