#pragma once
// Linked copies and clip names. Clips that share a link id are copies of one
// another; the id is made when a clip is first copied and dropped again by
// making a clip unique. Names stay unique within a track when parts and
// copies need new ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/track.h"

namespace velmora {

// One more than the largest link id of all clips of all tracks; 1 when no
// clip has one. The largest possible id stays the largest.
std::uint64_t next_link_id_of(const std::vector<Track>& tracks);

// The link id a clip and its copy share: the clip's own, or a new one that is
// stored into the clip first. Without such a track or clip, a new id that is
// stored nowhere.
std::uint64_t link_id_for_copy_in(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id);

// "<base> 2", "<base> 3", ...: the first that no clip of the track other than
// `ignored_id` carries exactly (case matters). The base is trimmed; a blank
// one is "Clip". Without such a track, the first candidate.
std::string unique_clip_name_in(const std::vector<Track>& tracks, std::size_t track, std::string_view base,
                                std::uint64_t ignored_id);

// Breaks the clip's link: a unique name, no link id. The other clips of the
// link keep theirs. False (nothing changed) when the track does not hold
// the clip or the clip has no link.
bool make_clip_unique_in(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id);

}  // namespace velmora
