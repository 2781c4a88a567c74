/*
 * Both functions edit the slot list by index and hand each launched clip they displace to
 * `retired`. One checks the slots against the finished track list by clip id; the other replays a
 * single change on them, so a clip follows its track.
 */
#include "app/live/performance_slot_sync.h"

#include <memory>
#include <utility>

#include "app/model/clip_location.h"

namespace velmora {

void sync_performance_slots(std::vector<SharedPerformanceSlot>& slots, const std::vector<Track>& tracks,
                            RetiredHandles& retired) {
    // Surplus slots are parked before the resize, which would otherwise drop their handles here.
    for (std::size_t t = tracks.size(); t < slots.size(); ++t) retired.retire(std::move(slots[t]));
    slots.resize(tracks.size());
    for (std::size_t t = 0; t < slots.size(); ++t) {
        if (!slots[t]) continue;
        const std::optional<ClipLocation> location = find_clip_location(tracks, slots[t]->clip.id);
        // Being found is not enough: a clip launched in slot 2 that now lives on track 3 is
        // emptied from slot 2, not carried over.
        if (!location || location->track != t) retired.retire(std::move(slots[t]));
    }
}

void remap_performance_slots(std::vector<SharedPerformanceSlot>& slots, const TrackListChange& change,
                             RetiredHandles& retired) {
    // Only an insert brings a slot along; other kinds pass nothing.
    std::optional<SharedPerformanceSlot> empty;
    if (change.kind == TrackListChange::Kind::Insert) empty = SharedPerformanceSlot{};
    if (std::optional<SharedPerformanceSlot> removed = apply_track_list_change(slots, change, std::move(empty))) {
        retired.retire(std::move(*removed));
    }
    // A slot names its track: slots are never changed in place (a block may
    // be playing one), so one that moved is replaced by a copy.
    for (std::size_t t = 0; t < slots.size(); ++t) {
        if (!slots[t] || slots[t]->track == t) continue;
        PerformanceSlot moved = clone_performance_slot(*slots[t]);
        moved.track = t;
        retired.retire(std::exchange(slots[t], std::make_shared<const PerformanceSlot>(std::move(moved))));
    }
}

}  // namespace velmora
