#pragma once
// The track list live playback plays: every track's handles in track order,
// and the block mix's working memory sized for exactly those tracks. The UI
// builds a whole new list whenever tracks come, go or move, or a track's
// instances change, and publishes it (live_track_exchange.h); the output
// callback moves on to the newest list at the start of a block. A list is
// never changed by the UI once published.

#include <cstddef>
#include <memory>
#include <vector>

#include "app/mix/track_runtime.h"

namespace velmora {

struct LiveTrackList {
    std::vector<TrackRuntime> tracks;
    // Belongs to the one output callback that plays the list: once the list
    // is published only that callback touches it, after the start that
    // prepared it for its stream's blocks.
    MixState mix;
};

using LiveTrackListHandle = std::shared_ptr<LiveTrackList>;

// A list of `tracks` (their handles shared, not copied) with working memory
// for blocks of up to `frames` frames.
LiveTrackListHandle new_live_track_list(const std::vector<TrackRuntime>& tracks, std::size_t frames);

}  // namespace velmora
