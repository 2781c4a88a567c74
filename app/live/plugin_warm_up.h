#pragma once
// Silent blocks through every live instrument and effect just before an
// output stream starts, so that plug-ins do their first-block work (lazy
// set-up, allocation) on the UI thread rather than in the first real-time
// blocks.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/mix/track_runtime.h"

namespace velmora {

// `passes` rounds; in each, track by track in list order, the instrument
// renders one block of `frames` frames with no events, then each effect in
// chain order processes a silent block. A busy or failing instance is
// passed over for that block. Any count of 0 touches no plug-in.
void warm_up_plugins(const std::vector<TrackRuntime>& runtimes, std::size_t channels, std::size_t frames,
                     std::size_t passes);

// The rounds a start runs, and instances made while a stream plays.
inline constexpr std::size_t kWarmUpPasses = 2;

// Instances made while a stream plays (an instrument, or a track's new
// effect chain) warmed the same way before the track list that names them
// is published to it: the stream never processed them, so nothing else
// uses them yet.
void warm_up_fresh_instances(const std::optional<SharedPluginInstance>& instrument,
                             const std::vector<std::optional<SharedPluginInstance>>& effects, std::size_t channels,
                             std::size_t frames);

}  // namespace velmora
