// Stops everything that runs for the current project and empties the engine
// state, before another project replaces it.

#include <algorithm>

#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::reset_project_runtime() {
    // What a running recording captured belongs to the project it was made
    // in: it is committed there before anything of that project is torn
    // down, and capture ends, so nothing of it reaches the next project.
    end_recording();
    stop_clip_preview();
    resume_at.reset();
    plugin_ui_open = false;
    close_track_editors();
    plugin_ui_hidden = false;
    focus_requested = true;
    repaint_countdown = std::max(repaint_countdown, 12);
    if (playing) stop_playback();
    // The old project's instances may still be referenced by an editor or a
    // finished callback's copy; they wait in the retired list until exit.
    for (SharedPluginInstance& instance : take_out_plugin_instances(track_runtimes)) {
        retire_live_instance(std::move(instance));
    }
    track_runtimes.clear();
    publish_track_list();
    audio_duration_cache.clear();
    audio_duration_order.clear();
    waveform_peaks_cache.clear();
    waveform_bands_cache.clear();
    engine->audio_cache.lock()->clear();
    engine->clip_schedule.lock()->clear();
    // Drops still importing belonged to the old project; their copies are
    // removed as they arrive.
    file_drops.drops.clear();
}

}  // namespace velmora
