// Rebuilds one track's stored instrument parameter list from its instrument,
// carrying stored values over, and derives automation lanes from the lane
// names a project stored without lanes.

#include <algorithm>
#include <utility>

#include "app/live/instrument_params.h"
#include "app/live/stored_params.h"
#include "app/model/track_labels.h"
#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"
#include "app/live_plugins/refresh_track_commands.h"
#include "app/transport/playback_start_commands.h"

namespace velmora {

namespace {

// Gives a track parameter names to show even when its instrument can't be listed. With no
// instrument path the list falls back to the default CC names; with a failed or empty listing it
// falls back to the default parameter names. A successful listing is merged with the stored
// values, has the track's program applied, and then serves to match stored channel names to
// parameter ids. The fallback exits return before that last step, so they derive no lanes.
void use_fallback_names(Track& track, const std::vector<std::string>& names) {
    track.instrument_params = params_named(names);
}

// One lane per stored channel name that equals a parameter's name exactly.
std::vector<AutomationLane> lanes_for_channels(const Track& track) {
    // Matching is case-sensitive and the first parameter of that name wins. With channels "Cutoff"
    // and "Gone" and a single parameter "Cutoff" of id 7, the result is one lane for id 7 without
    // points.
    std::vector<AutomationLane> lanes;
    for (const std::string& channel : track.automation_channels) {
        const std::vector<StoredParam>& params = track.instrument_params;
        const auto found =
            std::find_if(params.begin(), params.end(), [&](const StoredParam& param) { return param.name == channel; });
        // A lane addresses its parameter by id, so a name match without an id gives nothing to
        // automate.
        if (found == params.end() || !found->id) continue;
        lanes.push_back(AutomationLane{
            .name = channel, .param_id = *found->id, .target = AutomationTarget::instrument(), .points = {}});
    }
    return lanes;
}

}  // namespace

void refresh_track(DawApp& app, std::size_t track_index) {
    if (track_index >= app.project.tracks.size()) return;
    Track& track = app.project.tracks[track_index];
    if (!track.instrument_path) {
        use_fallback_names(track, default_cc_lane_names());
        return;
    }

    // There can be fewer runtimes than tracks; such a track is listed from its path instead.
    const TrackRuntime* runtime = track_index < app.track_runtimes.size() ? &app.track_runtimes[track_index] : nullptr;
    Result<std::vector<PluginParamInfo>> listed =
        runtime && runtime->instrument
            ? Result<std::vector<PluginParamInfo>>(list_shared_plugin_params(*runtime->instrument))
            : list_instrument_params(track, *track.instrument_path, static_cast<double>(engine_sample_rate(app)),
                                     app.settings.buffer_size);
    if (!listed) {
        use_fallback_names(track, default_param_lane_names());
        app.status_text = "Plugin params unavailable: " + listed.error();
        return;
    }
    const std::vector<PluginParamInfo>& params = *listed;
    if (params.empty()) {
        use_fallback_names(track, default_param_lane_names());
        return;
    }

    // Taken before the clear below, because the old list is the source of the carried values. The
    // result runs parallel to `params`, so values[i] belongs to params[i].
    const std::vector<float> values = apply_plugin_param_values(track.instrument_params, params);
    track.instrument_params.clear();
    for (std::size_t i = 0; i < params.size(); ++i) {
        track.instrument_params.push_back(StoredParam{.name = params[i].name, .id = params[i].id, .value = values[i]});
    }
    apply_program_to_param_values(track);
    log_fm_ratio_params(track_index, "refresh_track", track.instrument_params);

    // Lanes the track already has are left alone, so repeated refreshes don't replace their
    // points.
    if (track.automation_lanes.empty() && !track.automation_channels.empty()) {
        std::vector<AutomationLane> lanes = lanes_for_channels(track);
        if (!lanes.empty()) track.automation_lanes = std::move(lanes);
    }
}

}  // namespace velmora
