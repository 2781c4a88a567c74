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

namespace velmora {

namespace {

// Leaves the track with names only. The ids and values belonged to the previous list by position,
// so they are emptied along with it.
void use_fallback_names(Track& track, std::vector<std::string> names) {
    track.params = std::move(names);
    track.param_ids.clear();
    track.param_values.clear();
}

// One lane per stored channel name that equals a parameter's name exactly.
std::vector<AutomationLane> lanes_for_channels(const Track& track) {
    std::vector<AutomationLane> lanes;
    for (const std::string& channel : track.automation_channels) {
        // The first of several parameters with the same name gives the lane its id. Lanes follow
        // the order of the channel names, and a name stored twice gives two lanes.
        const auto found = std::find(track.params.begin(), track.params.end(), channel);
        if (found == track.params.end()) continue;
        const auto position = static_cast<std::size_t>(found - track.params.begin());
        // Names can outnumber ids, as after the fallback above; a name without an id gets no lane.
        if (position >= track.param_ids.size()) continue;
        lanes.push_back(AutomationLane{
            .name = channel, .param_id = track.param_ids[position], .target = AutomationTarget::instrument(), .points = {}});
    }
    return lanes;
}

}  // namespace

// An index past the last track does nothing. The early returns below leave the automation lanes as
// they are; only a non-empty parameter list reaches the lane step at the end.
void DawApp::refresh_track(std::size_t track_index) {
    if (track_index >= project.tracks.size()) return;
    Track& track = project.tracks[track_index];
    if (!track.instrument_path) {
        use_fallback_names(track, default_cc_lane_names());
        return;
    }

    // The runtimes can be fewer than the project's tracks, hence the separate bounds check. An
    // instrument already loaded there is asked directly; otherwise the list comes from the
    // instrument's path.
    const TrackRuntime* runtime = track_index < track_runtimes.size() ? &track_runtimes[track_index] : nullptr;
    Result<std::vector<PluginParamInfo>> listed =
        runtime && runtime->instrument
            ? Result<std::vector<PluginParamInfo>>(list_shared_plugin_params(*runtime->instrument))
            : list_instrument_params(track, *track.instrument_path, static_cast<double>(settings.sample_rate),
                                     settings.buffer_size);
    if (!listed) {
        use_fallback_names(track, default_param_lane_names());
        status_text = "Plugin params unavailable: " + listed.error();
        return;
    }
    const std::vector<PluginParamInfo>& params = *listed;
    // An instrument that lists nothing gets the same names as a failed listing, but no status
    // text.
    if (params.empty()) {
        use_fallback_names(track, default_param_lane_names());
        return;
    }

    // Must run before the lists are cleared, since it matches the old ids, names and values
    // against the new parameters.
    std::vector<float> values = apply_plugin_param_values(track.param_ids, track.params, track.param_values, params);
    track.params.clear();
    track.param_ids.clear();
    for (const PluginParamInfo& param : params) {
        track.params.push_back(param.name);
        track.param_ids.push_back(param.id);
    }
    track.param_values = std::move(values);
    // Comes after the carried values are stored, because it overwrites one of them with the
    // track's MIDI program.
    apply_program_to_param_values(track);
    log_fm_ratio_params(track_index, "refresh_track", track.params, track.param_ids, track.param_values);

    // Existing lanes are never replaced. When no name matches, the lanes stay empty and the
    // channel names remain, so a later refresh tries again.
    if (track.automation_lanes.empty() && !track.automation_channels.empty()) {
        std::vector<AutomationLane> lanes = lanes_for_channels(track);
        if (!lanes.empty()) track.automation_lanes = std::move(lanes);
    }
}

}  // namespace velmora
