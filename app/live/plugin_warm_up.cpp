/*
 * Runs silence through the plug-ins in whole rounds over all tracks, so an instance's second block
 * comes after every other instance had its first. Two buffers serve all calls, which is why they
 * are cleared again before each use. Fresh instances take the same path, wrapped in a temporary
 * one-track list.
 */
#include "app/live/plugin_warm_up.h"

#include <algorithm>

namespace velmora {

void warm_up_plugins(const std::vector<TrackRuntime>& runtimes, std::size_t channels, std::size_t frames,
                     std::size_t passes) {
    if (channels == 0 || frames == 0 || passes == 0) return;
    // Made once for the whole warm-up and reused by every block.
    std::vector<float> input(frames * channels, 0.0f);
    std::vector<float> output(frames * channels, 0.0f);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        for (const TrackRuntime& runtime : runtimes) {
            // Results are of no use here: a plug-in that cannot run now is simply not warmed.
            if (runtime.instrument) {
                // The instrument renders into this buffer, so the previous call's sound must go.
                std::fill(input.begin(), input.end(), 0.0f);
                (void)process_shared_instrument(*runtime.instrument, input, channels, {});
            }
            for (const std::optional<SharedPluginInstance>& effect : runtime.effects) {
                if (!effect) continue;
                // Each effect gets silence, not the output of the instrument or of the effect
                // before it.
                std::fill(input.begin(), input.end(), 0.0f);
                std::fill(output.begin(), output.end(), 0.0f);
                (void)process_shared_effect(*effect, input, output, channels, {});
            }
        }
    }
}

void warm_up_fresh_instances(const std::optional<SharedPluginInstance>& instrument,
                             const std::vector<std::optional<SharedPluginInstance>>& effects, std::size_t channels,
                             std::size_t frames) {
    // The copied handles refer to the same instances, so warming these warms the ones about to be
    // published.
    std::vector<TrackRuntime> fresh(1);
    fresh[0].instrument = instrument;
    fresh[0].effects = effects;
    warm_up_plugins(fresh, channels, frames, kWarmUpPasses);
}

}  // namespace velmora
