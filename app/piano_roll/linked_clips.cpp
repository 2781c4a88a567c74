#include "app/piano_roll/linked_clips.h"

namespace velmora {

bool crop_clip_notes(std::vector<Track>&, std::size_t, std::uint64_t) { return false; }

}  // namespace velmora
