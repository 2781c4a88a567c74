#pragma once
// Silent blocks through every live instrument and effect just before an
// output stream starts, so that plug-ins do their first-block work (lazy
// set-up, allocation) on the UI thread rather than in the first real-time
// blocks.

#include <cstddef>
#include <vector>

#include "app/mix/track_runtime.h"

namespace velmora {

// `passes` rounds; in each, track by track in list order, the instrument
// renders one block of `frames` frames with no events, then each effect in
// chain order processes a silent block. A busy or failing instance is
// passed over for that block. Any count of 0 touches no plug-in.
void warm_up_plugins(const std::vector<TrackRuntime>& runtimes, std::size_t channels, std::size_t frames,
                     std::size_t passes);

}  // namespace velmora
