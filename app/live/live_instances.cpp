/*
 * Loads a track's plug-in instrument and brings stored sound and live instance into agreement. The
 * loader picks the format from the path and yields nothing for a native one, an unresolved
 * location or a failed load. The adopt functions then rebuild the stored parameter list from what
 * the instance lists and push the sound into the instance. They take an instance that already
 * exists, so loading comes first.
 */
#include "app/live/live_instances.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/live/stored_params.h"
#include "app/model/plugin_path_kinds.h"
#include "app/plugins/plugin_loader.h"
#include "app/plugins/plugin_paths.h"
#include "app/plugins/plugin_states.h"

namespace velmora {

namespace {

// The instance's parameters in its order, each with the stored value of the
// same id or name, else its default. An instance that lists none leaves the
// stored list as it is.
void take_param_list(std::vector<StoredParam>& stored, const SharedPluginInstance& instance) {
    // The carried-over values are computed from the old list before it is cleared. Index i means
    // the same parameter in both vectors, so the listed order must not change between the two
    // steps.
    const std::vector<PluginParamInfo> listed = list_shared_plugin_params(instance);
    if (listed.empty()) return;
    const std::vector<float> values = apply_plugin_param_values(stored, listed);
    stored.clear();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        stored.push_back(StoredParam{.name = listed[i].name, .id = listed[i].id, .value = values[i]});
    }
}

// Entries lacking an id or a value are skipped, so the instance keeps its own setting for them.
void set_stored_values(const SharedPluginInstance& instance, const std::vector<StoredParam>& params) {
    for (const StoredParam& param : params) {
        if (param.id && param.value) set_shared_plugin_param(instance, *param.id, static_cast<double>(*param.value));
    }
}

}  // namespace

std::optional<SharedPluginInstance> load_live_instrument(Track& track, const LiveLoadSettings& settings) {
    if (!track.instrument_path) return std::nullopt;
    const PluginFormat format = plugin_format_of_path(*track.instrument_path);
    if (format == PluginFormat::Native) return std::nullopt;
    // A project names its plug-ins; a file outside the plug-in folders is
    // never opened.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(*track.instrument_path);
    if (!location) return std::nullopt;
    // At least one output is requested even when the settings say 0 channels: 0 becomes 1, while 2
    // stays 2.
    PluginLoad loaded = load_plugin({.format = format,
                                     .location = *location,
                                     .clap_id = track.instrument_clap_id,
                                     .sample_rate = settings.sample_rate,
                                     .max_block = settings.max_block,
                                     .input_channels = 0,
                                     .output_channels = std::max<std::size_t>(settings.channels, 1)});
    // The id the loader settled on is written to the track before the instance is checked, so the
    // track holds it even when this function then returns none.
    if (format == PluginFormat::Clap) {
        if (!loaded.clap_id) return std::nullopt;
        track.instrument_clap_id = loaded.clap_id;
    }
    if (!loaded.instance) return std::nullopt;
    return SharedPluginInstance(std::move(*loaded.instance));
}

void adopt_instrument_values(Track& track, const SharedPluginInstance& instrument) {
    // The list must be rebuilt first, since both the program step and the value step work on its
    // entries.
    take_param_list(track.instrument_params, instrument);
    apply_program_to_param_values(track);
    if (has_plugin_state(track.plugin_state_component, track.plugin_state_controller)) {
        (void)load_shared_plugin_state(instrument, track.plugin_state_component, track.plugin_state_controller);
        // The stored state decides the sound here, so the list is refreshed from the instance
        // instead of being pushed into it.
        read_values_from_instance(track.instrument_params, instrument);
    } else {
        set_stored_values(instrument, track.instrument_params);
    }
}

void adopt_effect_values(EffectSlot& slot, const SharedPluginInstance& effect) {
    take_param_list(slot.params, effect);
    set_stored_values(effect, slot.params);
}

}  // namespace velmora
