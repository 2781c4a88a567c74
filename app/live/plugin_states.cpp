// Copying every live instrument's state into its track, before the project
// is saved or rendered. Effects are not captured.

#include "app/live/plugin_states.h"

#include "app/quillsynth/instrument_identity.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

std::optional<StateBlob> present_unless_empty(StateBlob blob) {
    if (blob.empty()) return std::nullopt;
    return blob;
}

// A plug-in without a state of its own keeps its sound in its parameter
// values; those are stored when the track has no values for its ids yet.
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

}  // namespace

void store_saved_plugin_state(Track& track, std::pair<StateBlob, StateBlob> saved) {
    if (saved.first.empty()) return;
    track.plugin_state_component = present_unless_empty(std::move(saved.first));
    track.plugin_state_controller = present_unless_empty(std::move(saved.second));
}

void DawApp::capture_plugin_states() {
    for (std::size_t t = 0; t < tracks.size() && t < track_runtimes.size(); ++t) {
        const std::optional<SharedPluginInstance>& instrument = track_runtimes[t].instrument;
        if (!instrument) continue;
        Track& track = tracks[t];
        store_saved_plugin_state(track, save_shared_plugin_state(*instrument));
        fill_values_from_instance(track, *instrument);
        log_fm_ratio_params(t, "capture", track.params, track.param_ids, track.param_values);
    }
}

}  // namespace velmora
