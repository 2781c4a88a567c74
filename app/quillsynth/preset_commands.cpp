// The preset folders of the running application and loading a preset file
// into a track: its stored data, and the live instrument when one runs.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/model/plugin_path_kinds.h"
#include "app/plugins/plugin_states.h"
#include "app/quillsynth/preset_folders.h"
#include "app/quillsynth/preset_load.h"
#include "app/shell/daw_app.h"
#include "app/quillsynth/preset_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::optional<StateBlob> blob_or_none(const StateBlob& blob) {
    return blob.empty() ? std::nullopt : std::optional<StateBlob>(blob);
}

// A preset without state blobs is its parameter values; one with a state is
// that state, after which the plug-in tells what its values became.
void send_preset_to_instance(Track& track, const PresetStates& states, const SharedPluginInstance& instance) {
    if (states.component.empty() && states.controller.empty()) {
        for (const StoredParam& param : track.instrument_params) {
            if (param.id && param.value) set_shared_plugin_param(instance, *param.id, static_cast<double>(*param.value));
        }
    } else {
        // A state the plug-in refuses leaves it as it was; nothing to report.
        (void)load_shared_plugin_state(instance, blob_or_none(states.component), blob_or_none(states.controller));
    }
    read_values_from_instance(track.instrument_params, instance);
}

// Sample paths stored relative to the preset's folder become whole paths, so
// the samples are found wherever the preset was copied to.
QuillSynthState anchored_at(QuillSynthState state, const fs::path& base) {
    const auto anchor = [&](std::string& text) {
        if (!fs::path(text).is_absolute()) text = (base / text).string();
    };
    if (state.folder) anchor(*state.folder);
    for (QuillSynthSample& sample : state.samples) anchor(sample.path);
    return state;
}

}  // namespace

fs::path global_presets_folder(const DawApp& app) { return global_presets_folder_for(app.settings_path); }

std::optional<fs::path> project_presets_folder(const DawApp& app) {
    return project_presets_folder_for(app.project_path);
}

Result<void> load_preset_file(DawApp& app, std::size_t track_index, const fs::path& preset_path) {
    if (track_index >= app.project.tracks.size() || !app.project.tracks[track_index].instrument_path) {
        return fail("No instrument loaded");
    }
    const std::string instrument = *app.project.tracks[track_index].instrument_path;
    Result<Vst3PresetFile> preset = read_preset_file(preset_path);
    if (!preset) return fail(preset.error());
    if (!preset_fits_instrument(*preset, instrument)) return fail("Preset plugin does not match current instrument");

    TrackRuntime* runtime = track_index < app.track_runtimes.size() ? &app.track_runtimes[track_index] : nullptr;
    if (is_quillsynth_path(instrument)) {
        if (!preset->quillsynth) return fail("QuillSynth preset data missing");
        const fs::path base = preset_path.parent_path();
        if (base.empty()) return fail("Preset folder missing");
        Track& track = app.project.tracks[track_index];
        track.quillsynth = anchored_at(std::move(*preset->quillsynth), base);
        if (runtime) {
            apply_quillsynth_state(*runtime, track, true, app.engine->audio_cache);
            // The old sound's voices would go on with the old samples.
            silence_sampler_voices(*runtime);
        }
        preload_clip_audio(app, app.engine->audio_cache);
        return {};
    }

    Result<PresetStates> states = decode_preset_states(*preset);
    if (!states) return fail(states.error());
    Track& track = app.project.tracks[track_index];
    store_preset_in_track(track, *preset, *states);
    if (runtime && runtime->instrument) send_preset_to_instance(track, *states, *runtime->instrument);
    return {};
}

}  // namespace velmora
