// Copying every live instrument's state into its track, before the project
// is saved or rendered. Effects are not captured.

#include "app/model/plugin_path_kinds.h"
#include "app/plugins/plugin_states.h"
#include "app/shell/daw_app.h"
#include "app/live_plugins/plugin_state_commands.h"

namespace velmora {

void capture_plugin_states(DawApp& app) {
    for (std::size_t t = 0; t < app.project.tracks.size() && t < app.track_runtimes.size(); ++t) {
        const std::optional<SharedPluginInstance>& instrument = app.track_runtimes[t].instrument;
        if (!instrument) continue;
        Track& track = app.project.tracks[t];
        store_saved_plugin_state(track, save_shared_plugin_state(*instrument));
        fill_values_from_instance(track, *instrument);
        log_fm_ratio_params(t, "capture", track.instrument_params);
    }
}

}  // namespace velmora
