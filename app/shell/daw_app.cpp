#include "app/shell/daw_app.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/live/system_audio_devices.h"
#include "app/model/project_length.h"
#include "app/project/settings_file.h"
#include "app/shell/demo_project.h"
#include "app/shell/plugin_editor_window.h"

namespace velmora {

DawApp::DawApp(DawAppOptions options)
    : audio_devices(options.audio_devices ? std::move(options.audio_devices) : make_system_audio_devices()) {
    // The same path as every other replacement of the tracks, so the demo
    // clips' notes reach the tracks' flat lists and the engine.
    sync_tracks_to_engine();

    selected_clip = 1;
    selected_track = 0;
    selected_clips.insert(*selected_clip);

    settings_path = settings_file_path();
    load_settings();
    if (options.with_window && settings.play_startup_sound) {
        const Result<void> played = play_startup_sound();
        if (!played) status_text = "Startup sound failed: " + played.error();
    }
}

DawApp::~DawApp() {
    // A running render holds the shared caches and its own plug-ins; it
    // finishes before anything it may touch goes away.
    if (render_thread.joinable()) render_thread.join();
    plugin_ui_open = false;
    close_track_editors();
    // The output callback must be done with every instance before any unloads.
    stop_playback();
    live_output.reset();
    unload_all_plugins();
    startup_sound.reset();
}

void DawApp::mark_dirty() {
    dirty = true;
    if (!last_edit_time) last_edit_time = clock();
}

void DawApp::mark_clean() {
    dirty = false;
    last_edit_time.reset();
}

float DawApp::project_end_beats() const { return velmora::project_end_beats(project); }

void DawApp::unload_all_plugins() {
    // Runs after playback stopped: retirements that waited for that are
    // prepared now, with the live instances.
    finish_live_retirements();
    std::vector<SharedPluginInstance> released = take_out_plugin_instances(track_runtimes);
    // The engine's track lists hold the instances too: they let go first,
    // so the release below is the last.
    publish_track_list();
    for (const SharedPluginInstance& instance : released) unload_shared_plugin(instance);
    // Retired instances were prepared when they were retired.
    for (SharedPluginInstance& retired : retired_plugins) released.push_back(std::move(retired));
    retired_plugins.clear();
    // Released in order; the last reference shuts an instance down.
    for (SharedPluginInstance& instance : released) {
        SharedPluginInstance last = std::move(instance);
    }
}

void DawApp::clear_project_selection() {
    selected_clip.reset();
    selected_clips.clear();
    selected_notes.clear();
    expanded_tracks.clear();
    selected_automation_lane.reset();
    track_drag_source.reset();
    // Drags hold the old project's clip ids and track indices.
    arranger_view.clip_drag.reset();
    arranger_view.draw_clip_drag.reset();
    arranger_view.slice_drag.reset();
    arranger_view.box_select_origin.reset();
}

void DawApp::clear_undo_history() {
    undo_stack.clear();
    redo_stack.clear();
    undo_share_base.clear();
    undo_share_launch_settings.reset();
}

}  // namespace velmora
