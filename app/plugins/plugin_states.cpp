/*
 * Keeps a live instrument's sound in its track in one of two forms: state blobs, or plain
 * parameter values when neither blob is present. The blobs take precedence, since the value path
 * leaves a track alone once it has either one.
 */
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
    const std::size_t ids = count_ids(track.instrument_params);
    // A partial set is read again in full: 3 values for 5 ids goes on, 5 for 5 stops here.
    if (ids == 0 || count_values(track.instrument_params) == ids) return;
    fit_values_to_ids(track.instrument_params);
    read_values_from_instance(track.instrument_params, instrument);
}

void read_values_from_instance(std::vector<StoredParam>& params, const SharedPluginInstance& instrument) {
    for (StoredParam& param : params) {
        if (!param.id) continue;
        // When the instance gives no answer, the value already stored stays.
        if (auto current = shared_plugin_param_value(instrument, *param.id)) param.value = static_cast<float>(*current);
    }
}

void store_saved_plugin_state(Track& track, std::pair<StateBlob, StateBlob> saved) {
    if (saved.first.empty()) return;
    track.plugin_state_component = present_unless_empty(std::move(saved.first));
    track.plugin_state_controller = present_unless_empty(std::move(saved.second));
}

}  // namespace velmora
