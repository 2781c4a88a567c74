#include "app/plugins/plugin_states.h"

#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

std::optional<StateBlob> present_unless_empty(StateBlob blob) {
    if (blob.empty()) return std::nullopt;
    return blob;
}

}  // namespace

void fill_values_from_instance(Track& track, const SharedPluginInstance& instrument) {
    if (track.plugin_state_component || track.plugin_state_controller) return;
    if (track.param_ids.empty() || track.param_values.size() == track.param_ids.size()) return;
    track.param_values.resize(track.param_ids.size(), 0.0f);
    for (std::size_t j = 0; j < track.param_ids.size(); ++j) {
        if (auto current = shared_plugin_param_value(instrument, track.param_ids[j])) {
            track.param_values[j] = static_cast<float>(*current);
        }
    }
}

void store_saved_plugin_state(Track& track, std::pair<StateBlob, StateBlob> saved) {
    if (saved.first.empty()) return;
    track.plugin_state_component = present_unless_empty(std::move(saved.first));
    track.plugin_state_controller = present_unless_empty(std::move(saved.second));
}

}  // namespace velmora
