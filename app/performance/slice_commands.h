#pragma once
// Slicing the arrangement for the clip launcher: cutting the clips that span
// a beat and chaining the pieces to follow one another.

#include "app/shell/daw_app.h"
#include "app/model/follow_chain.h"

namespace velmora {

// Cuts every clip on the tracks from a to b (either order) that spans the
// beat; the cuts made, in order. Undo and status are the caller's.
std::vector<ClipCut> split_clips_at_beat(DawApp& app, std::size_t track_a, std::size_t track_b, float beat);

// Chains each listed track's adjoining clips to follow one another.
void link_clip_follow_chain(DawApp& app, std::span<const std::size_t> tracks);

}  // namespace velmora
