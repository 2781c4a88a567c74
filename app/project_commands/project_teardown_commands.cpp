// Stops everything that runs for the current project and empties the engine
// state, before another project replaces it.

#include <algorithm>

#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/plugin_retirement_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/transport/clip_preview_commands.h"
#include "app/transport/recording_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

void reset_project_runtime(DawApp& app) {
    // What a running recording captured belongs to the project it was made
    // in: it is committed there before anything of that project is torn
    // down, and capture ends, so nothing of it reaches the next project.
    end_recording(app);
    stop_clip_preview(app);
    app.live.resume_at.reset();
    app.plugin_editors.plugin_ui_open = false;
    close_track_editors(app);
    app.plugin_editors.plugin_ui_hidden = false;
    app.window.focus_requested = true;
    app.window.repaint_countdown = std::max(app.window.repaint_countdown, 12);
    if (app.live.playing) stop_playback(app);
    // The old project's instances may still be referenced by an editor or a
    // finished callback's copy; they wait in the retired list until exit.
    for (SharedPluginInstance& instance : take_out_plugin_instances(app.track_runtimes)) {
        retire_live_instance(app, std::move(instance));
    }
    app.track_runtimes.clear();
    publish_track_list(app);
    app.clip_caches.audio_duration_cache.clear();
    app.clip_caches.audio_duration_order.clear();
    app.clip_caches.waveform_peaks_cache.clear();
    app.clip_caches.waveform_bands_cache.clear();
    app.engine->audio_cache.lock()->clear();
    app.engine->clip_schedule.lock()->clear();
    // Drops still importing belonged to the old project; their copies are
    // removed as they arrive.
    app.arranger_input.file_drops.drops.clear();
}

}  // namespace velmora
