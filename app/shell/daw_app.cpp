#include "app/shell/daw_app.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/live/system_audio_devices.h"
#include "app/model/project_length.h"
#include "app/project/settings_file.h"
#include "app/shell/demo_project.h"
#include "app/shell/plugin_editor_window.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/project_commands/settings_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/transport/startup_sound_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

DawApp::DawApp(DawAppOptions options) {
    DawApp& app = *this;
    app.live.audio_devices = options.audio_devices ? std::move(options.audio_devices) : make_system_audio_devices();
    // The same path as every other replacement of the tracks, so the demo
    // clips' notes reach the tracks' flat lists and the engine.
    sync_tracks_to_engine(app);

    app.selected_clip = 1;
    app.selected_track = 0;
    app.selected_clips.insert(*app.selected_clip);

    app.settings_path = settings_file_path();
    load_settings(app);
    if (options.with_window && app.settings.play_startup_sound) {
        const Result<void> played = play_startup_sound(app);
        if (!played) app.status_text = "Startup sound failed: " + played.error();
    }
}

DawApp::~DawApp() {
    DawApp& app = *this;
    // A running render holds the shared caches and its own plug-ins; it
    // finishes before anything it may touch goes away.
    if (app.export_dialog.render_thread.joinable()) app.export_dialog.render_thread.join();
    app.plugin_editors.plugin_ui_open = false;
    close_track_editors(app);
    // The output callback must be done with every instance before any unloads.
    stop_playback(app);
    app.live.live_output.reset();
    unload_all_plugins(app);
    app.live.startup_sound.reset();
}

void mark_dirty(DawApp& app) {
    app.dirty = true;
    if (!app.last_edit_time) app.last_edit_time = app.clock();
}

void mark_clean(DawApp& app) {
    app.dirty = false;
    app.last_edit_time.reset();
}

float project_end_beats(const DawApp& app) { return velmora::project_end_beats(app.project); }

void unload_all_plugins(DawApp& app) {
    // Runs after playback stopped: retirements that waited for that are
    // prepared now, with the live instances.
    finish_live_retirements(app);
    std::vector<SharedPluginInstance> released = take_out_plugin_instances(app.track_runtimes);
    // The engine's track lists hold the instances too: they let go first,
    // so the release below is the last.
    publish_track_list(app);
    for (const SharedPluginInstance& instance : released) unload_shared_plugin(instance);
    // Retired instances were prepared when they were retired.
    for (SharedPluginInstance& retired : app.retired_plugins) released.push_back(std::move(retired));
    app.retired_plugins.clear();
    // Released in order; the last reference shuts an instance down.
    for (SharedPluginInstance& instance : released) {
        SharedPluginInstance last = std::move(instance);
    }
}

void clear_project_selection(DawApp& app) {
    app.selected_clip.reset();
    app.selected_clips.clear();
    app.piano_roll.selected_notes.clear();
    app.expanded_tracks.clear();
    app.selected_automation_lane.reset();
    app.arranger_input.track_drag_source.reset();
    // Drags hold the old project's clip ids and track indices.
    app.arranger_view.clip_drag.reset();
    app.arranger_view.draw_clip_drag.reset();
    app.arranger_view.slice_drag.reset();
    app.arranger_view.box_select_origin.reset();
}

void clear_undo_history(DawApp& app) {
    app.history.undo_stack.clear();
    app.history.redo_stack.clear();
    app.history.undo_share_base.clear();
    app.history.undo_share_launch_settings.reset();
}

}  // namespace velmora
