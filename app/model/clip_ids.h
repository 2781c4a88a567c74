#pragma once
// Clip ids are unique across all tracks of a project; a new clip takes one
// more than the largest id in use.

#include <cstdint>
#include <vector>

#include "app/model/track.h"

namespace velmora {

// One more than the largest clip id of all tracks; 1 when there is no clip.
// The largest possible id stays the largest rather than wrapping to 0.
std::uint64_t next_clip_id_of(const std::vector<Track>& tracks);

// Hands out `next_id` and advances it (without wrapping).
std::uint64_t take_clip_id(std::uint64_t& next_id);

}  // namespace velmora
