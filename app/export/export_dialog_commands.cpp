// The Export Audio window's commands: its range buttons, the output folder,
// starting a render, and collecting the render's result every frame.

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr float kShortestRangeBeats = 0.25f;

}  // namespace

bool DawApp::collect_finished_render() {
    if (!render_job) return false;
    const std::uint64_t done = render_job->done_frames.load(std::memory_order_relaxed);
    const std::uint64_t total = render_job->total_frames.load(std::memory_order_relaxed);
    if (total > 0) render_progress = std::pair{done, total};
    // Collected whether the window shows or not: an uncollected render would
    // keep refusing playback. A render that stored no result failed.
    std::optional<Result<std::string>> result = take_finished_render();
    if (!result) return false;
    if (*result) {
        status_text = result->value();
        render_progress.reset();
        show_export_dialog = false;
    } else {
        status_text = "Render failed: " + result->error();
    }
    return true;
}

float DawApp::export_song_end_beats() const { return std::max(project_end_beats(), kShortestRangeBeats); }

void DawApp::repair_export_range() {
    if (render_settings.render_end_beats <= 0.0f) render_settings.render_end_beats = export_song_end_beats();
    if (render_settings.render_start_beats < 0.0f) render_settings.render_start_beats = 0.0f;
}

void DawApp::use_loop_as_render_range() {
    if (!loop_start_beat || !loop_end_beat) return;
    render_settings.render_start_beats = std::max(*loop_start_beat, 0.0f);
    render_settings.render_end_beats = std::max(*loop_end_beat, *loop_start_beat + kShortestRangeBeats);
}

void DawApp::use_song_as_render_range() {
    render_settings.render_start_beats = 0.0f;
    render_settings.render_end_beats = export_song_end_beats();
}

void DawApp::choose_export_folder() {
    if (const std::optional<std::string> chosen = file_picker->pick_folder()) export_folder = fs::path(*chosen);
}

void DawApp::render_from_export_dialog() {
    const fs::path folder = export_folder ? *export_folder : dialog_start_folder().value_or(fs::path("."));
    if (Result<void> started = start_render(folder); !started) status_text = "Render failed: " + started.error();
}

}  // namespace velmora
