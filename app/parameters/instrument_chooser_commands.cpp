/*
 * Carries out the chooser's actions on one track. Opening an editor only sets the target and two
 * flags in app.plugin_editors, and choosing hands over to the plug-in picker. Clearing works on
 * both sides of a track, the stored project data and the live runtime, inside a single
 * edit_project call. The editor is closed before that edit and the audio restart comes after it.
 */
#include "app/parameters/instrument_chooser_commands.h"

#include <utility>

#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/parameters/instrument_chooser_commands.h"
#include "app/shell/edit_project.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/shell/plugin_picker_commands.h"
#include "app/transport/plugin_restart_commands.h"

namespace velmora {

void clear_track_instrument(DawApp& app, std::size_t track) {
    if (is_plugin_ui_open(app, PluginEditorTarget::instrument(track))) {
        app.plugin_editors.plugin_ui_open = false;
        close_track_editors(app);
    }
    // The lambda returns whether there was anything to remove: a path, sampler settings, a
    // non-empty parameter list or a live instance each count, so clearing an empty track reports
    // no change.
    edit_project(app, UndoStep::Snapshot, EngineChange::track_list(), [&](ProjectState& project) {
        bool changed = false;
        if (track < project.tracks.size()) {
            Track& edited = project.tracks[track];
            changed = edited.instrument_path || edited.quillsynth || !edited.instrument_params.empty();
            edited.instrument_path.reset();
            edited.quillsynth.reset();
            edited.instrument_params.clear();
        }
        // An output callback may still process the instance: retired, never
        // unloaded here.
        if (track < app.track_runtimes.size() && app.track_runtimes[track].instrument) {
            // std::exchange empties the runtime's slot before the handle is passed on, so the
            // track no longer refers to an instance that is being retired.
            retire_live_instance(app, std::move(*std::exchange(app.track_runtimes[track].instrument, std::nullopt)));
            changed = true;
        }
        return changed;
    });
    // Reached even when the edit reported no change.
    restart_audio_for_new_plugin(app);
}

void carry_out_chooser_action(DawApp& app, std::optional<std::size_t> track, bool open_ui_blocked,
                              ChooserAction action) {
    if (!track) return;
    switch (action) {
        case ChooserAction::None:
            return;
        case ChooserAction::Choose:
            open_plugin_picker(app, PickerTarget::Kind::Instrument, *track);
            return;
        case ChooserAction::OpenUi:
            if (open_ui_blocked) return;
            app.plugin_editors.plugin_editor_target = PluginEditorTarget::instrument(*track);
            app.plugin_editors.plugin_ui_hidden = false;
            app.plugin_editors.plugin_ui_open = true;
            return;
        case ChooserAction::Clear:
            clear_track_instrument(app, *track);
            return;
    }
}

}  // namespace velmora
