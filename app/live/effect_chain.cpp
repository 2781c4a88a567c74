#include "app/live/effect_chain.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/plugins/plugin_loader.h"
#include "app/plugins/plugin_paths.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

template <class T>
void erase_at(std::vector<T>& list, std::size_t index) {
    if (list.size() > index) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<std::string> stored_clap_id(const Track& track, std::size_t index) {
    if (index >= track.effect_clap_ids.size()) return std::nullopt;
    return track.effect_clap_ids[index];
}

std::unique_ptr<PluginInstance> load_effect(Track& track, std::size_t index, const EffectLoadSettings& settings) {
    const std::string& path = track.effect_paths[index];
    const PluginFormat format = plugin_format_of_path(path);
    // A project names its effects; a file outside the plug-in folders is
    // never opened and counts as one that did not load.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(path);
    if (!location) return nullptr;
    PluginLoad loaded = load_plugin({.format = format,
                                     .location = *location,
                                     .clap_id = stored_clap_id(track, index),
                                     .sample_rate = settings.sample_rate,
                                     .max_block = settings.max_block,
                                     .input_channels = settings.channels,
                                     .output_channels = settings.channels});
    if (format == PluginFormat::Clap) {
        if (!loaded.clap_id) return nullptr;
        if (track.effect_clap_ids.size() < track.effect_paths.size()) {
            track.effect_clap_ids.resize(track.effect_paths.size());
        }
        track.effect_clap_ids[index] = loaded.clap_id;
    }
    return loaded.instance ? std::move(*loaded.instance) : nullptr;
}

}  // namespace

LoadedEffectChain load_effect_chain(Track& track, const EffectLoadSettings& settings) {
    LoadedEffectChain chain;
    chain.slots.resize(track.effect_paths.size());
    for (std::size_t i = 0; i < track.effect_paths.size(); ++i) {
        if (plugin_format_of_path(track.effect_paths[i]) == PluginFormat::Native) continue;
        if (std::unique_ptr<PluginInstance> instance = load_effect(track, i, settings)) {
            chain.slots[i].emplace(std::move(instance));
        } else {
            ++chain.failed;
        }
    }
    return chain;
}

void remove_effect_entry(Track& track, std::size_t index) {
    erase_at(track.effect_paths, index);
    erase_at(track.effect_clap_ids, index);
    erase_at(track.effect_bypass, index);
    erase_at(track.effect_params, index);
    erase_at(track.effect_param_ids, index);
    erase_at(track.effect_param_values, index);
}

EffectChainKey effect_chain_key(const Track& track, std::size_t channels) {
    return EffectChainKey{.paths = track.effect_paths, .clap_ids = track.effect_clap_ids, .channels = channels};
}

}  // namespace velmora
