#pragma once
// Slicing an arrangement for the clip launcher: the clips a cut at one beat
// meets, and the follow chain that plays a track's pieces one after another
// when its first piece is launched.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "app/model/project.h"

namespace velmora {

// A cut made while slicing: the clip that was cut (now its left part) and the
// new right part.
struct ClipCut {
    std::size_t track = 0;
    std::uint64_t old_id = 0;
    std::uint64_t new_id = 0;

    bool operator==(const ClipCut&) const = default;
};

// Neighbours whose end and start lie at most this far apart follow each other.
inline constexpr float kFollowAdjacencyBeats = 0.05f;

// (track, clip id) of every clip on the tracks from a to b (either order,
// both included) whose cut span holds the beat with the split edge guard to
// spare on each side; in track order, then clip order.
std::vector<std::pair<std::size_t, std::uint64_t>> clips_spanning_beat(const std::vector<Track>& tracks,
                                                                       std::size_t track_a, std::size_t track_b,
                                                                       float beat);

// On each listed track, in start order, every clip that ends where the next
// begins follows it automatically; any other clip stops following, and the
// last clip follows nothing (its automatic follow left as it was). Every
// clip of a listed track ends up with launch settings. Trigger mode and
// looping are not touched. True when a setting changed.
bool link_follow_chain(ProjectState& project, std::span<const std::size_t> tracks);

}  // namespace velmora
