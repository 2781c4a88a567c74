// The plug-in picker's commands: opening it for a slot, and carrying out
// what its window reported.

#include <utility>

#include "app/plugins/plugin_paths.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

constexpr const char* kTrackGone = "the track no longer exists";

}  // namespace

void DawApp::open_plugin_picker(PickerTarget::Kind kind, std::size_t track) {
    const PickerTarget target{kind, track, track_key(track)};
    picker_target = target;
    if (plugin_list.empty()) plugin_list = scan_plugins();
    show_plugin_picker = true;
}

std::optional<std::size_t> DawApp::picker_target_track(const PickerTarget& target) const {
    if (target.track_key) return track_with_key(*target.track_key);
    if (target.track < project.tracks.size()) return target.track;
    return std::nullopt;
}

std::size_t DawApp::add_picked_effect(std::size_t track, const PluginEntry& entry) {
    edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
        edited.tracks[track].effects.push_back(EffectSlot{entry.path, entry.clap_id, false, {}, EffectListEntries{}});
        return true;
    });
    if (track >= track_runtimes.size()) return 0;
    // The old instances are retired either way, so none is unloaded under a
    // block that still processes it.
    if (playing) return fit_live_effect_chain(track, stream_channels);
    TrackRuntime& runtime = track_runtimes[track];
    for (std::optional<SharedPluginInstance>& effect : std::exchange(runtime.effects, {})) {
        if (effect) retire_live_instance(std::move(*effect));
    }
    runtime.short_effect_chain.reset();
    publish_track_list();
    return 0;
}

void DawApp::apply_plugin_picker_choice(const PluginPickerChoice& choice) {
    if (choice.refresh) plugin_list = scan_plugins();
    if (choice.chosen && picker_target) {
        if (plugin_editor_window) {
            plugin_ui_open = false;
            close_track_editors();
        }
        const PickerTarget target = *picker_target;
        const std::optional<std::size_t> track = picker_target_track(target);
        const bool effect = target.kind == PickerTarget::Kind::Effect;
        if (!track) {
            status_text = std::string(effect ? "Add effect failed: " : "Change instrument failed: ") + kTrackGone;
        } else if (effect) {
            const bool loaded = add_picked_effect(*track, *choice.chosen) == 0;
            status_text = loaded ? "Effect added" : "FX host error: unable to load";
            activate_selected_track(true);
        } else {
            change_track_instrument(*track, choice.chosen->path, choice.chosen->clap_id);
        }
    }
    if (choice.chosen || !show_plugin_picker) {
        show_plugin_picker = false;
        picker_target.reset();
    }
}

}  // namespace velmora
