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
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

// Both functions here work on the `instrument` handle of the track's runtime, and each publishes
// the track list after changing it. Changing the instrument closes its editor, stops playback,
// rewrites the track and retires the old instance, in that order; it then activates the selected
// track, or leaves that to the next Play if playback was running. Loading returns the instance
// already in the handle, or creates one, gives it the track's values and stores it there. Callers
// get a handle of their own.
void change_track_instrument(DawApp& app, std::size_t track_index, const std::string& path,
                             const std::optional<std::string>& clap_id) {
    // Stays false when the window targets this track but its UI was already closed, so the editor
    // isn't reopened at the end.
    bool editor_was_open = false;
    if (app.plugin_editors.plugin_editor_window &&
        app.plugin_editors.plugin_editor_window->target == PluginEditorTarget::instrument(track_index)) {
        editor_was_open = std::exchange(app.plugin_editors.plugin_ui_open, false);
        close_track_editors(app);
    }

    // The output stream ends before the old instance is unloaded.
    const bool was_playing = app.live.playing;
    // With the stream gone, retire_live_instance can unload the old instance at once instead of
    // parking it. The flag is read before the stop because it also picks the ending below.
    if (was_playing) stop_playback(app);

    TrackRuntime* runtime = track_index < app.track_runtimes.size() ? &app.track_runtimes[track_index] : nullptr;
    const bool sampler = is_quillsynth_path(path);
    // An index past the last track makes the edit return false, and `changed` then guards the
    // track access that follows.
    const bool changed = edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        if (track_index >= edited.tracks.size()) return false;
        Track& track = edited.tracks[track_index];
        track.instrument_path = path;
        track.instrument_clap_id = clap_id;
        track.instrument_params = params_named(default_param_lane_names());
        // Saved state belongs to the former plug-in. Left in place, it would also make
        // apply_track_plugin_params skip the track's MIDI program.
        track.plugin_state_component.reset();
        track.plugin_state_controller.reset();
        // Any other instrument drops the sampler state, so preload_clip_audio no longer decodes
        // its samples.
        track.quillsynth = sampler ? std::optional(default_quillsynth_state()) : std::nullopt;
        return true;
    });
    if (changed && runtime)
        apply_quillsynth_state(*runtime, app.project.tracks[track_index], sampler, app.engine->audio_cache);

    if (runtime && runtime->instrument) {
        SharedPluginInstance old = std::move(*runtime->instrument);
        // Moving the handle out leaves the optional engaged, so it needs the reset to read as
        // having no instrument.
        runtime->instrument.reset();
        retire_live_instance(app, std::move(old));
        publish_track_list(app);
    }

    if (was_playing) {
        app.active_track.reset();
        app.status_text = "Instrument changed. Press Play to activate it safely.";
        app.plugin_editors.plugin_ui_open = false;
        return;
    }
    if (editor_was_open) {
        app.plugin_editors.plugin_editor_target = PluginEditorTarget::instrument(track_index);
        app.plugin_editors.plugin_ui_hidden = false;
        app.plugin_editors.plugin_ui_open = true;
    }
    activate_selected_track(app, true);
}

std::optional<SharedPluginInstance> load_track_plugin(DawApp& app, std::size_t track_index, std::size_t channels) {
    if (track_index >= app.project.tracks.size() || !app.project.tracks[track_index].instrument_path)
        return std::nullopt;
    Track& track = app.project.tracks[track_index];
    // Copied because the status text still needs the path after the track's instrument has been
    // cleared.
    const std::string path = *track.instrument_path;

    // Built-in instruments always resolve; a file is used only from the
    // plug-in folders, so any other path counts as missing.
    const std::optional<std::filesystem::path> location = resolve_plugin_location(path);
    // This test comes before the look at the live handle, so a vanished file yields nothing even
    // while its instance is loaded.
    if (!location && !is_native_instrument_path(path)) {
        clear_missing_instrument(track);
        app.status_text = "Missing instrument cleared: " + instrument_display_name(path);
        return std::nullopt;
    }

    if (track_index >= app.track_runtimes.size()) return std::nullopt;
    TrackRuntime& runtime = app.track_runtimes[track_index];
    // An instance that is already live is returned whatever `channels` says; the count matters
    // only for a fresh load.
    if (runtime.instrument) return clone_shared_plugin(*runtime.instrument);

    std::optional<SharedPluginInstance> loaded = load_live_instrument(track, live_load_settings(app, channels));
    if (!loaded) return std::nullopt;
    // An editor or a panel must not show (nor a save store) defaults over
    // the sound the track was saved with.
    adopt_instrument_values(track, *loaded);
    runtime.instrument = std::move(*loaded);
    // A playing stream processes it from its next block on.
    if (app.live.playing)
        warm_up_fresh_instances(runtime.instrument, {}, app.live.stream_channels, app.live.live_max_block);
    publish_track_list(app);
    return clone_shared_plugin(*runtime.instrument);
}

}  // namespace velmora
