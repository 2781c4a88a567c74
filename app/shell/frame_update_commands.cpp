// The bookkeeping of every frame that needs no drawing: what the window
// reported, edits made in plug-in editors, the project action waiting for
// its prompt, a confirmed exit, which frames must come without input, and
// how long the frame took.

#include <algorithm>
#include <chrono>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// The stored value of the first parameter with the edit's id; an id the
// track does not store is dropped. Every parameter with an id then has a
// value, so the value list stays paired with the id list.
void store_reported_edit(std::vector<StoredParam>& params, const ReportedParamEdit& edit) {
    const auto found =
        std::find_if(params.begin(), params.end(), [&](const StoredParam& param) { return param.id == edit.id; });
    if (found == params.end()) return;
    fit_values_to_ids(params);
    found->value = static_cast<float>(edit.value);
}

// Measured on the real clock: the frame's cost, not the application's time.
float milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

FrameRequests DawApp::begin_frame(const WindowReport& window) {
    FrameRequests requests;
    poll_clip_analysis();
    poll_file_drops();
    pull_plugin_param_edits();
    // later issue: update_performance (follow-on launches)
    apply_window_report(window, requests);
    return requests;
}

void DawApp::pull_plugin_param_edits() {
    for (std::size_t t = 0; t < track_runtimes.size(); ++t) {
        const std::optional<SharedPluginInstance>& instrument = track_runtimes[t].instrument;
        if (!instrument) continue;
        // Parameters the host set itself come back here too, with the value
        // the track already stores; they are no change to the project.
        const std::optional<ReportedParamEdit> edit = try_take_shared_reported_edit(*instrument);
        if (edit && t < project.tracks.size()) store_reported_edit(project.tracks[t].instrument_params, *edit);
    }
}

void DawApp::apply_window_report(const WindowReport& window, FrameRequests& requests) {
    if (window.outer_rect && window.outer_rect->width > 0 && window.outer_rect->height > 0) window_ready = true;
    // The window opens maximised, once it has a size to maximise from.
    if (start_maximized_pending && window_ready && !window.maximized) {
        start_maximized_pending = false;
        requests.maximize = true;
        requests.repaint = true;
    }
    if (window.maximized != last_maximized) {
        last_maximized = window.maximized;
        requests.repaint = true;
    }
    if (window.outer_rect != last_window_rect) {
        last_window_rect = window.outer_rect;
        requests.repaint = true;
    }
    if (focus_requested) {
        focus_requested = false;
        requests.focus = true;
        requests.repaint = true;
    }
    if (repaint_countdown > 0) {
        --repaint_countdown;
        requests.repaint = true;
    }
}

void DawApp::update_piano_roll_focus(std::optional<std::pair<float, float>> pointer) {
    const bool piano_roll_shown = central_view == CentralView::Parameters || central_view == CentralView::PianoRoll;
    piano_roll_focus =
        piano_roll_shown && piano_roll_rect && pointer && piano_roll_rect->contains(CanvasPoint{pointer->first, pointer->second});
}

void DawApp::finish_frame(FrameRequests& requests) {
    if (pending_project_action && !show_unsaved_dialog) {
        // Sets the focus request and the repaint countdown as well.
        run_pending_project_action();
        requests.repaint = true;
    }
    if (exit_confirmed) {
        exit_confirmed = false;
        requests.close = true;
    }
    // Things that move on their own. A finished render nobody collected
    // moves no more, so it does not keep the frames coming. A clip analysis
    // under way is collected by a later frame, which must come.
    if (playing || render_in_progress() || !analysis_pending.empty() || !file_drops.drops.empty()) {
        requests.repaint = true;
    }
}

void DawApp::record_frame_time(std::chrono::steady_clock::time_point start) {
    ui_frame_ms = milliseconds_since(start);
    ui_frame_max_ms = std::max(ui_frame_max_ms, ui_frame_ms);
}

void DawApp::record_arranger_time(std::chrono::steady_clock::time_point start) {
    arranger_ms = milliseconds_since(start);
    arranger_max_ms = std::max(arranger_max_ms, arranger_ms);
}

void DawApp::clear_arranger_time() { arranger_ms = 0.0f; }

std::optional<std::chrono::steady_clock::time_point> DawApp::next_timed_step() const {
    std::optional<std::chrono::steady_clock::time_point> next = resume_at;
    if (const auto autosave = autosave_due_time(); autosave && (!next || *autosave < *next)) next = autosave;
    return next;
}

}  // namespace velmora
