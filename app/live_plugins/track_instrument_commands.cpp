// Choosing a track's instrument, and giving the editor window the track's
// live instrument instance, loading it first when the track has none.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/model/track_labels.h"
#include "app/live/live_instances.h"
#include "app/live/plugin_warm_up.h"
#include "app/plugins/plugin_paths.h"
#include "app/project/project_repairs.h"
#include "app/model/plugin_path_kinds.h"
#include "app/shell/daw_app.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

void DawApp::change_track_instrument(std::size_t track_index, const std::string& path,
                                     const std::optional<std::string>& clap_id) {
    bool editor_was_open = false;
    if (plugin_editor_window && plugin_editor_window->target == PluginEditorTarget::instrument(track_index)) {
        editor_was_open = std::exchange(plugin_ui_open, false);
        close_track_editors();
    }

    // The output stream ends before the old instance is unloaded.
    const bool was_playing = playing;
    if (was_playing) stop_playback();

    TrackRuntime* runtime = track_index < track_runtimes.size() ? &track_runtimes[track_index] : nullptr;
    const bool sampler = is_quillsynth_path(path);
    const bool changed = edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
        if (track_index >= edited.tracks.size()) return false;
        Track& track = edited.tracks[track_index];
        track.instrument_path = path;
        track.instrument_clap_id = clap_id;
        track.instrument_params = params_named(default_param_lane_names());
        track.plugin_state_component.reset();
        track.plugin_state_controller.reset();
        track.quillsynth = sampler ? std::optional(default_quillsynth_state()) : std::nullopt;
        return true;
    });
    if (changed && runtime) apply_quillsynth_state(*runtime, project.tracks[track_index], sampler, engine->audio_cache);

    if (runtime && runtime->instrument) {
        SharedPluginInstance old = std::move(*runtime->instrument);
        runtime->instrument.reset();
        retire_live_instance(std::move(old));
        publish_track_list();
    }

    if (was_playing) {
        active_track.reset();
        status_text = "Instrument changed. Press Play to activate it safely.";
        plugin_ui_open = false;
        return;
    }
    if (editor_was_open) {
        plugin_editor_target = PluginEditorTarget::instrument(track_index);
        plugin_ui_hidden = false;
        plugin_ui_open = true;
    }
    activate_selected_track(true);
}

std::optional<SharedPluginInstance> DawApp::load_track_plugin(std::size_t track_index, std::size_t channels) {
    if (track_index >= project.tracks.size() || !project.tracks[track_index].instrument_path) return std::nullopt;
    Track& track = project.tracks[track_index];
    const std::string path = *track.instrument_path;

    // Built-in instruments always resolve; a file is used only from the
    // plug-in folders, so any other path counts as missing.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(path);
    if (!location && !is_native_instrument_path(path)) {
        clear_missing_instrument(track);
        status_text = "Missing instrument cleared: " + instrument_display_name(path);
        return std::nullopt;
    }

    if (track_index >= track_runtimes.size()) return std::nullopt;
    TrackRuntime& runtime = track_runtimes[track_index];
    if (runtime.instrument) return clone_shared_plugin(*runtime.instrument);

    std::optional<SharedPluginInstance> loaded = load_live_instrument(track, live_load_settings(channels));
    if (!loaded) return std::nullopt;
    // An editor or a panel must not show (nor a save store) defaults over
    // the sound the track was saved with.
    adopt_instrument_values(track, *loaded);
    runtime.instrument = std::move(*loaded);
    // A playing stream processes it from its next block on.
    if (playing) warm_up_fresh_instances(runtime.instrument, {}, stream_channels, live_max_block);
    publish_track_list();
    return clone_shared_plugin(*runtime.instrument);
}

}  // namespace velmora
