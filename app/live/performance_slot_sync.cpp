#include "app/live/performance_slot_sync.h"

#include "app/model/clip_location.h"

namespace velmora {

void sync_performance_slots(std::vector<SharedPerformanceSlot>& slots, const std::vector<Track>& tracks,
                            RetiredHandles& retired) {
    for (std::size_t t = tracks.size(); t < slots.size(); ++t) retired.retire(std::move(slots[t]));
    slots.resize(tracks.size());
    for (std::size_t t = 0; t < slots.size(); ++t) {
        if (!slots[t]) continue;
        const std::optional<ClipLocation> location = find_clip_location(tracks, slots[t]->clip.id);
        if (!location || location->track != t) retired.retire(std::move(slots[t]));
    }
}

}  // namespace velmora
