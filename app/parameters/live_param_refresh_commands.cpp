/*
 * Rewrites the selected track's stored parameters from the list its live plug-in reports, directly
 * in the project and not through edit_project. ensure_live does so when the stored list is
 * inconsistent, refresh_clap when a CLAP instance has raised rescan flags. Either way names and
 * ids come from the live list, and what differs is how the old values are matched to it. Without a
 * selected track or a live instrument the stored list is left alone.
 */
#include "app/parameters/live_param_refresh_commands.h"

#include <utility>

#include "app/live/stored_params.h"
#include "app/model/plugin_path_kinds.h"
#include "app/parameters/instrument_param_values.h"
#include "app/parameters/param_change_commands.h"
#include "app/plugins/clap/clap_instance.h"

namespace velmora {

namespace {

bool consistent(const std::vector<StoredParam>& params) {
    const std::size_t ids = count_ids(params);
    // An empty list has no ids and so counts as inconsistent, which gets it filled. Only the
    // totals are compared: three ids with two names fail, three with three pass.
    return ids != 0 && ids == named_param_count(params);
}

std::vector<float> stored_values(const std::vector<StoredParam>& params) {
    std::vector<float> values;
    for (const StoredParam& param : params) {
        if (param.value) values.push_back(*param.value);
    }
    return values;
}

// Needs at least as many values as live parameters, since values are read by the live index.
std::vector<StoredParam> with_values(const std::vector<PluginParamInfo>& live, const std::vector<float>& values) {
    std::vector<StoredParam> params;
    params.reserve(live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        params.push_back(StoredParam{.name = live[i].name, .id = live[i].id, .value = values[i]});
    }
    return params;
}

}  // namespace

std::vector<StoredParam> rebuilt_on_live_list(const std::vector<StoredParam>& stored,
                                              const std::vector<PluginParamInfo>& live) {
    return with_values(live, apply_plugin_param_values(stored, live));
}

void ensure_live(DawApp& app) {
    if (!app.selected_track) return;
    const std::size_t index = *app.selected_track;
    const std::optional<SharedPluginInstance> instrument = selected_engine_track(app);
    if (index >= app.project.tracks.size()) return;
    Track& track = app.project.tracks[index];
    // The plug-in is asked for its parameters only past this test, so a consistent list costs two
    // counts per frame.
    if (consistent(track.instrument_params) || !instrument) return;
    const std::vector<PluginParamInfo> live = list_shared_plugin_params(*instrument);
    track.instrument_params = rebuilt_on_live_list(track.instrument_params, live);
    log_fm_ratio_params(index, "ensure_live", track.instrument_params);
}

void refresh_clap(DawApp& app) {
    if (!app.selected_track) return;
    const std::size_t index = *app.selected_track;
    const std::optional<SharedPluginInstance> instrument = selected_engine_track(app);
    // The exact type test is what makes the cast to ClapInstance below valid.
    if (!instrument || shared_plugin_type(*instrument) != typeid(ClapInstance)) return;
    std::vector<PluginParamInfo> live;
    {
        // Held only while the flags and the list are read; the project is changed after the block
        // has released it.
        const std::optional<PluginInstanceLock> lock = PluginInstanceLock::try_lock(*instrument);
        if (!lock) return;
        auto& clap = static_cast<ClapInstance&>(lock->instance());
        if (clap.take_param_rescan_flags() == 0) return;
        live = clap.list_params();
    }
    // The flags have been taken by now, so an empty live list leaves the stored parameters as they
    // are until the plug-in raises flags again.
    if (live.empty() || index >= app.project.tracks.size()) return;
    Track& track = app.project.tracks[index];
    // Parameters without a value are left out: four stored parameters of which one has no value
    // give three, which is the count compared with the live list.
    const std::vector<float> kept = stored_values(track.instrument_params);
    // The same count keeps the values by position; another count carries
    // them over by id and name.
    track.instrument_params = kept.size() == live.size() ? with_values(live, kept)
                                                         : rebuilt_on_live_list(track.instrument_params, live);
    log_fm_ratio_params(index, "refresh_clap", track.instrument_params);
}

}  // namespace velmora
