// The plug-in picker's commands: opening it for a slot, and carrying out
// what its window reported.

#include <utility>

#include "app/plugins/plugin_paths.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/engine_sync/track_activation_commands.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/shell/plugin_picker_commands.h"
#include "app/shell/track_key_commands.h"

namespace velmora {

namespace {

constexpr const char* kTrackGone = "the track no longer exists";

}  // namespace

// The track's key is read now, at opening, so that picker_target_track can find the same track
// later. A scan that found nothing leaves the list empty, so the next opening scans again.
void open_plugin_picker(DawApp& app, PickerTarget::Kind kind, std::size_t track) {
    const PickerTarget target{kind, track, track_key(app, track)};
    app.plugin_picker.picker_target = target;
    if (app.plugin_picker.plugin_list.empty()) app.plugin_picker.plugin_list = scan_plugins();
    app.plugin_picker.show_plugin_picker = true;
}

std::optional<std::size_t> picker_target_track(const DawApp& app, const PickerTarget& target) {
    // With a key there is no fallback to the index. If track 0 is removed while the picker targets
    // track 2, the key leads to index 1; if the target itself is removed, the result is none and
    // not its neighbour.
    if (target.track_key) return track_with_key(app, *target.track_key);
    if (target.track < app.project.tracks.size()) return target.track;
    return std::nullopt;
}

// The track must be a valid index into the project, since it is used unchecked;
// apply_plugin_picker_choice gets it from picker_target_track.
std::size_t add_picked_effect(DawApp& app, std::size_t track, const PluginEntry& entry) {
    std::size_t failed = 0;
    // While playing, the chain is rebuilt and published at once; stopped, the
    // handle's instances go and the engine learns the emptied chain.
    EngineChange engine_change;
    edit_project(app, engine_change, [&](ProjectState& edited) {
        edited.tracks[track].effects.push_back(EffectSlot{entry.path, entry.clap_id, false, {}, EffectListEntries{}});
        // A track without a runtime has no live instances to replace, so the project change is all
        // there is to do.
        if (track >= app.track_runtimes.size()) return true;
        // The old instances are retired either way, so none is unloaded under
        // a block that still processes it.
        if (app.live.playing) {
            failed = fit_live_effect_chain(app, track, app.live.stream_channels);
            return true;
        }
        TrackRuntime& runtime = app.track_runtimes[track];
        // The exchange empties runtime.effects first, so the runtime no longer lists the instances
        // while they are being retired.
        for (std::optional<SharedPluginInstance>& effect : std::exchange(runtime.effects, {})) {
            if (effect) retire_live_instance(app, std::move(*effect));
        }
        runtime.short_effect_chain.reset();
        engine_change.instances = true;
        return true;
    });
    // Stays 0 while stopped, because nothing is loaded then.
    return failed;
}

void apply_plugin_picker_choice(DawApp& app, const PluginPickerChoice& choice) {
    if (choice.refresh) app.plugin_picker.plugin_list = scan_plugins();
    if (choice.chosen && app.plugin_picker.picker_target) {
        // The open flag is cleared before the editors close, as update_plugin_editor would
        // otherwise open one again on a later frame.
        if (app.plugin_editors.plugin_editor_window) {
            app.plugin_editors.plugin_ui_open = false;
            close_track_editors(app);
        }
        const PickerTarget target = *app.plugin_picker.picker_target;
        const std::optional<std::size_t> track = picker_target_track(app, target);
        const bool effect = target.kind == PickerTarget::Kind::Effect;
        if (!track) {
            app.status_text = std::string(effect ? "Add effect failed: " : "Change instrument failed: ") + kTrackGone;
        } else if (effect) {
            // The count covers the whole rebuilt chain, so an older effect that fails to load also
            // gives the error text. The new slot stays in the project in either case.
            const bool loaded = add_picked_effect(app, *track, *choice.chosen) == 0;
            app.status_text = loaded ? "Effect added" : "FX host error: unable to load";
            activate_selected_track(app, true);
        } else {
            change_track_instrument(app, *track, choice.chosen->path, choice.chosen->clap_id);
        }
    }
    // A chosen entry closes the picker even when its track was gone. Dropping the target here also
    // covers the window's own close button.
    if (choice.chosen || !app.plugin_picker.show_plugin_picker) {
        app.plugin_picker.show_plugin_picker = false;
        app.plugin_picker.picker_target.reset();
    }
}

}  // namespace velmora
