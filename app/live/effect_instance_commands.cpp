// The live instance of one effect slot of a track, keeping the track's live
// effect chain in step with its effect list.

#include <string>
#include <utility>
#include <vector>

#include "app/live/effect_chain.h"
#include "app/plugins/plugin_paths.h"
#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// The effect at `slot` names a file that is gone (or may not be loaded).
bool effect_file_missing(const Track& track, std::size_t slot) {
    return slot < track.effect_paths.size() && !resolve_plugin_path(track.effect_paths[slot]);
}

// The effect leaves the track's lists and, with its slot, the engine.
void clear_missing_effect(DawApp& app, std::size_t track_index, std::size_t slot) {
    const std::string path = app.project.tracks[track_index].effect_paths[slot];
    remove_effect_entry(app.project.tracks[track_index], slot);
    if (track_index < app.track_runtimes.size()) {
        std::vector<SharedPluginInstance>& effects = app.track_runtimes[track_index].effects;
        if (effects.size() > slot) {
            SharedPluginInstance gone = std::move(effects[slot]);
            effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(slot));
            app.retire_live_instance(std::move(gone));
        }
    }
    app.status_text = "Missing effect cleared: " + instrument_display_name(path);
}

void rebuild_effect_chain(DawApp& app, Track& track, TrackRuntime& runtime, std::size_t channels) {
    for (SharedPluginInstance& old : std::exchange(runtime.effects, {})) app.retire_live_instance(std::move(old));
    const EffectLoadSettings settings{.sample_rate = static_cast<double>(app.settings.sample_rate),
                                      .max_block = app.settings.buffer_size,
                                      .channels = channels};
    runtime.effects = load_effect_chain(track, settings).slots;
    // Short again (a failed or built-in effect): the same list would give the
    // same chain, so it is not loaded again until the list changes.
    runtime.short_effect_chain.reset();
    if (runtime.effects.size() != track.effect_paths.size()) runtime.short_effect_chain = effect_chain_key(track, channels);
}

}  // namespace

std::optional<SharedPluginInstance> DawApp::resolve_effect_instance(std::size_t track_index, std::size_t slot,
                                                                    std::size_t channels) {
    finish_live_retirements();
    if (track_index < project.tracks.size() && effect_file_missing(project.tracks[track_index], slot)) {
        clear_missing_effect(*this, track_index, slot);
        return std::nullopt;
    }
    if (track_index >= project.tracks.size() || track_index >= track_runtimes.size()) return std::nullopt;

    Track& track = project.tracks[track_index];
    TrackRuntime& runtime = track_runtimes[track_index];
    if (runtime.effects.size() != track.effect_paths.size() &&
        runtime.short_effect_chain != effect_chain_key(track, channels)) {
        rebuild_effect_chain(*this, track, runtime, channels);
    }
    if (slot >= runtime.effects.size()) return std::nullopt;
    return clone_shared_plugin(runtime.effects[slot]);
}

}  // namespace velmora
