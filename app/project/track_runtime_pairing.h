#pragma once
// Giving a track list that comes back from the edit history the engine
// handles its tracks had. A track's handles hold its live instrument and
// effects; handing them out by position after tracks moved, came back or
// went would play one track's notes through another's instrument and save
// one plug-in's state into another track.

#include <cstdint>
#include <span>
#include <vector>

#include "app/mix/track_runtime.h"
#include "app/model/track.h"
#include "app/plugins/plugin_instance.h"

namespace velmora {

struct PairedRuntimes {
    // One per restored track, in its order.
    std::vector<TrackRuntime> runtimes;
    // Instances no restored track can use: those of handles whose track is
    // gone, and those built for another instrument or effect list than the
    // restored track names. They are to be retired, never released at once.
    std::vector<SharedPluginInstance> released;
};

// `runtimes` are the current handles, index by index those of `tracks`;
// `keys` names the handles each of `restored` had. A track whose handles are
// gone gets new ones under its key, so older entries still find them.
PairedRuntimes pair_track_runtimes(std::vector<TrackRuntime> runtimes, const std::vector<Track>& tracks,
                                   std::span<const std::uint64_t> keys, const std::vector<Track>& restored);

}  // namespace velmora
