// The bookkeeping of every frame that needs no drawing: what the window
// reported, edits made in plug-in editors, the project action waiting for
// its prompt, a confirmed exit, which frames must come without input, and
// how long the frame took.

#include <algorithm>
#include <chrono>

#include "app/shell/daw_app.h"
#include "app/arranger/clip_analysis_commands.h"
#include "app/arranger/file_drop_commands.h"
#include "app/export/render_commands.h"
#include "app/project_commands/autosave_commands.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/shell/frame_update_commands.h"

namespace velmora {

namespace {

// The stored value of the first parameter with the edit's id; an id the
// track does not store is dropped. Every parameter with an id then has a
// value, so the value list stays paired with the id list. A stored edit is
// the last parameter edit the transport bar shows.
void store_reported_edit(DawApp& app, std::vector<StoredParam>& params, const ReportedParamEdit& edit) {
    const auto found =
        std::find_if(params.begin(), params.end(), [&](const StoredParam& param) { return param.id == edit.id; });
    if (found == params.end()) return;
    fit_values_to_ids(params);
    found->value = static_cast<float>(edit.value);
    app.parameters.last_param_edit = ParamEditValue{edit.id, *found->value};
}

// Measured on the real clock: the frame's cost, not the application's time.
float milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

FrameRequests begin_frame(DawApp& app, const WindowReport& window) {
    FrameRequests requests;
    poll_clip_analysis(app);
    poll_file_drops(app);
    pull_plugin_param_edits(app);
    // later issue: update_performance (follow-on launches)
    apply_window_report(app, window, requests);
    return requests;
}

void pull_plugin_param_edits(DawApp& app) {
    for (std::size_t t = 0; t < app.track_runtimes.size(); ++t) {
        const std::optional<SharedPluginInstance>& instrument = app.track_runtimes[t].instrument;
        if (!instrument) continue;
        // Parameters the host set itself come back here too, with the value
        // the track already stores; they are no change to the project.
        const std::optional<ReportedParamEdit> edit = try_take_shared_reported_edit(*instrument);
        if (edit && t < app.project.tracks.size()) store_reported_edit(app, app.project.tracks[t].instrument_params, *edit);
    }
}

void apply_window_report(DawApp& app, const WindowReport& window, FrameRequests& requests) {
    if (window.outer_rect && window.outer_rect->width > 0 && window.outer_rect->height > 0)
        app.window.window_ready = true;
    // The window opens maximised, once it has a size to maximise from.
    if (app.window.start_maximized_pending && app.window.window_ready && !window.maximized) {
        app.window.start_maximized_pending = false;
        requests.maximize = true;
        requests.repaint = true;
    }
    if (window.maximized != app.window.last_maximized) {
        app.window.last_maximized = window.maximized;
        requests.repaint = true;
    }
    if (window.outer_rect != app.window.last_window_rect) {
        app.window.last_window_rect = window.outer_rect;
        requests.repaint = true;
    }
    if (app.window.focus_requested) {
        app.window.focus_requested = false;
        requests.focus = true;
        requests.repaint = true;
    }
    if (app.window.repaint_countdown > 0) {
        --app.window.repaint_countdown;
        requests.repaint = true;
    }
}

void update_piano_roll_hovered(DawApp& app, std::optional<std::pair<float, float>> pointer) {
    const bool piano_roll_shown =
        app.window.central_view == CentralView::Parameters || app.window.central_view == CentralView::PianoRoll;
    app.piano_roll.piano_roll_hovered =
        piano_roll_shown && app.piano_roll.piano_roll_rect && pointer &&
        app.piano_roll.piano_roll_rect->contains(CanvasPoint{pointer->first, pointer->second});
}

void finish_frame(DawApp& app, FrameRequests& requests) {
    if (app.unsaved_prompt.pending_project_action && !app.unsaved_prompt.show_unsaved_dialog) {
        // Sets the focus request and the repaint countdown as well.
        run_pending_project_action(app);
        requests.repaint = true;
    }
    if (app.unsaved_prompt.exit_confirmed) {
        app.unsaved_prompt.exit_confirmed = false;
        requests.close = true;
    }
    // Things that move on their own. A finished render nobody collected
    // moves no more, so it does not keep the frames coming. A clip analysis
    // under way is collected by a later frame, which must come.
    if (app.live.playing || render_in_progress(app) || !app.clip_caches.analysis_pending.empty() ||
        !app.arranger_input.file_drops.drops.empty()) {
        requests.repaint = true;
    }
}

void record_frame_time(DawApp& app, std::chrono::steady_clock::time_point start) {
    app.window.ui_frame_ms = milliseconds_since(start);
    app.window.ui_frame_max_ms = std::max(app.window.ui_frame_max_ms, app.window.ui_frame_ms);
}

void record_arranger_time(DawApp& app, std::chrono::steady_clock::time_point start) {
    app.arranger_input.arranger_ms = milliseconds_since(start);
    app.arranger_input.arranger_max_ms = std::max(app.arranger_input.arranger_max_ms, app.arranger_input.arranger_ms);
}

void clear_arranger_time(DawApp& app) { app.arranger_input.arranger_ms = 0.0f; }

std::optional<std::chrono::steady_clock::time_point> next_timed_step(const DawApp& app) {
    std::optional<std::chrono::steady_clock::time_point> next = app.live.resume_at;
    if (const auto autosave = autosave_due_time(app); autosave && (!next || *autosave < *next)) next = autosave;
    return next;
}

}  // namespace velmora
