/*
 * Builds a track's effect instances from its effect list, and the key that tells whether a chain
 * still fits that list. Non-native effects are located and loaded in turn, then given their stored
 * values; a failure is counted and leaves its slot empty without ending the loop. Loading also
 * writes to the track, as a CLAP's id is stored in its effect.
 */
#include "app/live/effect_chain.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/live/live_instances.h"
#include "app/plugins/plugin_loader.h"
#include "app/plugins/plugin_paths.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

std::unique_ptr<PluginInstance> load_effect(Track& track, std::size_t index, const LiveLoadSettings& settings) {
    const std::string& path = track.effects[index].path;
    const PluginFormat format = plugin_format_of_path(path);
    // A project names its effects; a file outside the plug-in folders is
    // never opened and counts as one that did not load.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(path);
    if (!location) return nullptr;
    PluginLoad loaded = load_plugin({.format = format,
                                     .location = *location,
                                     .clap_id = track.effects[index].clap_id,
                                     .sample_rate = settings.sample_rate,
                                     .max_block = settings.max_block,
                                     .input_channels = settings.channels,
                                     .output_channels = settings.channels});
    if (format == PluginFormat::Clap) {
        if (!loaded.clap_id) return nullptr;
        // Storing an id marks the id entry of every effect as listed, not just this one's. It
        // happens before the instance is checked, so an effect that fails to instantiate still
        // keeps its id.
        for (EffectSlot& slot : track.effects) slot.listed.clap_id = true;
        track.effects[index].clap_id = loaded.clap_id;
    }
    return loaded.instance ? std::move(*loaded.instance) : nullptr;
}

}  // namespace

LoadedEffectChain load_effect_chain(Track& track, const LiveLoadSettings& settings) {
    LoadedEffectChain chain;
    chain.slots.resize(track.effects.size());
    for (std::size_t i = 0; i < track.effects.size(); ++i) {
        if (plugin_format_of_path(track.effects[i].path) == PluginFormat::Native) continue;
        if (std::unique_ptr<PluginInstance> instance = load_effect(track, i, settings)) {
            chain.slots[i].emplace(std::move(instance));
            adopt_effect_values(track.effects[i], *chain.slots[i]);
        } else {
            ++chain.failed;
        }
    }
    return chain;
}

// Takes in paths and ids in slot order plus the channel count; bypass flags and stored values stay
// out, so changing them leaves the key equal.
EffectChainKey effect_chain_key(const Track& track, std::size_t channels) {
    EffectChainKey key{.paths = {}, .clap_ids = {}, .channels = channels};
    for (const EffectSlot& slot : track.effects) {
        key.paths.push_back(slot.path);
        key.clap_ids.push_back(slot.clap_id);
    }
    return key;
}

}  // namespace velmora
