/*
 * Derives a fresh clip id from the clips themselves and counts on from it, stopping at UINT64_MAX.
 */
#include "app/model/clip_ids.h"

#include <algorithm>

namespace velmora {

std::uint64_t next_clip_id_of(const std::vector<Track>& tracks) {
    std::uint64_t largest = 0;
    bool any = false;
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) {
            largest = std::max(largest, clip.id);
            any = true;
        }
    }
    if (!any) return 1;
    return largest == UINT64_MAX ? largest : largest + 1;
}

// The caller owns the counter, so several new clips get successive ids without rescanning the
// tracks.
std::uint64_t take_clip_id(std::uint64_t& next_id) {
    const std::uint64_t id = next_id;
    if (next_id != UINT64_MAX) ++next_id;
    return id;
}

}  // namespace velmora
