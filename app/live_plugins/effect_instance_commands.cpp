// The live instance of one effect slot of a track, keeping the track's live
// effect chain in step with its effect list.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/live/effect_chain.h"
#include "app/live/plugin_warm_up.h"
#include "app/plugins/plugin_paths.h"
#include "app/model/plugin_path_kinds.h"
#include "app/model/track_list_change.h"
#include "app/shell/daw_app.h"
#include "app/arranger/track_references_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/shell/edit_project.h"
#include "app/transport/playback_start_commands.h"

namespace velmora {

namespace {

// The effect at `slot` names a file that is gone (or may not be loaded).
bool effect_file_missing(const Track& track, std::size_t slot) {
    return slot < track.effects.size() && !resolve_plugin_path(track.effects[slot].path);
}

// The effect leaves the track's chain (an edit the next save must keep)
// and, with its slot, the engine.
void clear_missing_effect(DawApp& app, std::size_t track_index, std::size_t slot) {
    const std::string path = app.project.tracks[track_index].effects[slot].path;
    edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        std::vector<EffectSlot>& slots = edited.tracks[track_index].effects;
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(slot));
        return true;
    });
    // An editor on a later slot follows its effect; one on this slot closes.
    remap_editor_effect_slots(app, track_index, TrackListChange::removed(slot));
    if (track_index < app.track_runtimes.size()) {
        std::vector<std::optional<SharedPluginInstance>>& effects = app.track_runtimes[track_index].effects;
        if (effects.size() > slot) {
            if (effects[slot]) retire_live_instance(app, *effects[slot]);
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(slot));
        }
        publish_track_list(app);
    }
    app.status_text = "Missing effect cleared: " + instrument_display_name(path);
}

// The number of effects that should have loaded and did not.
std::size_t rebuild_effect_chain(DawApp& app, Track& track, TrackRuntime& runtime, std::size_t channels) {
    for (std::optional<SharedPluginInstance>& old : std::exchange(runtime.effects, {})) {
        if (old) retire_live_instance(app, std::move(*old));
    }
    LoadedEffectChain chain = load_effect_chain(track, live_load_settings(app, channels));
    runtime.effects = std::move(chain.slots);
    // An empty slot (a failed or built-in effect) would come out empty again
    // from the same list, so the chain is not loaded again until it changes.
    runtime.short_effect_chain.reset();
    const bool has_empty_slot = std::any_of(runtime.effects.begin(), runtime.effects.end(),
                                            [](const std::optional<SharedPluginInstance>& slot) { return !slot; });
    if (has_empty_slot) runtime.short_effect_chain = effect_chain_key(track, channels);
    return chain.failed;
}

// The slots were built for another effect list: another count, or, for a
// chain with an empty slot, any change of the list.
bool effect_chain_stale(const Track& track, const TrackRuntime& runtime, std::size_t channels) {
    if (runtime.short_effect_chain) return *runtime.short_effect_chain != effect_chain_key(track, channels);
    return runtime.effects.size() != track.effects.size();
}

}  // namespace

std::optional<SharedPluginInstance> resolve_effect_instance(DawApp& app, std::size_t track_index, std::size_t slot,
                                                            std::size_t channels) {
    finish_live_retirements(app);
    if (track_index < app.project.tracks.size() && effect_file_missing(app.project.tracks[track_index], slot)) {
        clear_missing_effect(app, track_index, slot);
        return std::nullopt;
    }
    if (track_index >= app.project.tracks.size() || track_index >= app.track_runtimes.size()) return std::nullopt;

    fit_live_effect_chain(app, track_index, channels);
    const TrackRuntime& runtime = app.track_runtimes[track_index];
    if (slot >= runtime.effects.size() || !runtime.effects[slot]) return std::nullopt;
    return clone_shared_plugin(*runtime.effects[slot]);
}

std::size_t fit_live_effect_chain(DawApp& app, std::size_t track_index, std::size_t channels) {
    if (track_index >= app.project.tracks.size() || track_index >= app.track_runtimes.size()) return 0;
    Track& track = app.project.tracks[track_index];
    TrackRuntime& runtime = app.track_runtimes[track_index];
    if (!effect_chain_stale(track, runtime, channels)) return 0;
    const std::size_t failed = rebuild_effect_chain(app, track, runtime, channels);
    // The new instances do their first-block work here, not in the callback
    // that plays them from its next block on.
    if (app.live.playing) warm_up_fresh_instances(std::nullopt, runtime.effects, channels, app.live.live_max_block);
    publish_track_list(app);
    return failed;
}

}  // namespace velmora
