// The Export Audio window's commands: its range buttons, the output folder,
// starting a render, and collecting the render's result every frame.

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "app/shell/daw_app.h"
#include "app/export/export_dialog_commands.h"
#include "app/export/render_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Floor for the song end and for the length of a loop range. With it, "Full Song" on a project
// that ends at beat 0 gives 0 to 0.25 instead of an empty range.
constexpr float kShortestRangeBeats = 0.25f;

}  // namespace

bool collect_finished_render(DawApp& app) {
    if (!app.export_dialog.render_job) return false;
    // Read before take_finished_render, which clears render_job. Relaxed is enough because the
    // counts are only shown; the result itself is guarded by the acquire load of `finished`.
    const std::uint64_t done = app.export_dialog.render_job->done_frames.load(std::memory_order_relaxed);
    const std::uint64_t total = app.export_dialog.render_job->total_frames.load(std::memory_order_relaxed);
    // While the total is still 0, the progress start_render stored (0 of 1) stays.
    if (total > 0) app.export_dialog.render_progress = std::pair{done, total};
    // Collected whether the window shows or not: an uncollected render would
    // keep refusing playback. A render that stored no result failed.
    std::optional<Result<std::string>> result = take_finished_render(app);
    if (!result) return false;
    // Only a success drops the progress and closes the window; after a failure both stay as they
    // were.
    if (*result) {
        app.status_text = result->value();
        app.export_dialog.render_progress.reset();
        app.export_dialog.show_export_dialog = false;
    } else {
        app.status_text = "Render failed: " + result->error();
    }
    return true;
}

float export_song_end_beats(const DawApp& app) { return std::max(project_end_beats(app), kShortestRangeBeats); }

void repair_export_range(DawApp& app) {
    // A start past the end is left alone. In a project ending at beat 16, a range of -2 to 0
    // becomes 0 to 16, but 8 to 4 stays.
    if (app.export_dialog.render_settings.render_end_beats <= 0.0f)
        app.export_dialog.render_settings.render_end_beats = export_song_end_beats(app);
    if (app.export_dialog.render_settings.render_start_beats < 0.0f)
        app.export_dialog.render_settings.render_start_beats = 0.0f;
}

void use_loop_as_render_range(DawApp& app) {
    if (!app.live.loop_start_beat || !app.live.loop_end_beat) return;
    app.export_dialog.render_settings.render_start_beats = std::max(*app.live.loop_start_beat, 0.0f);
    // A loop from 4 to 4 gives the range 4 to 4.25, and a reversed one from 8 to 4 gives 8 to
    // 8.25.
    app.export_dialog.render_settings.render_end_beats =
        std::max(*app.live.loop_end_beat, *app.live.loop_start_beat + kShortestRangeBeats);
}

void use_song_as_render_range(DawApp& app) {
    app.export_dialog.render_settings.render_start_beats = 0.0f;
    app.export_dialog.render_settings.render_end_beats = export_song_end_beats(app);
}

void choose_export_folder(DawApp& app) {
    if (const std::optional<std::string> chosen = app.file_picker->pick_folder())
        app.export_dialog.export_folder = fs::path(*chosen);
}

void render_from_export_dialog(DawApp& app) {
    const fs::path folder = app.export_dialog.export_folder ? *app.export_dialog.export_folder
                                                            : dialog_start_folder(app).value_or(fs::path("."));
    // start_render also returns success when another render is still running, with its own status
    // text, so only an error replaces the status here.
    if (Result<void> started = start_render(app, folder); !started)
        app.status_text = "Render failed: " + started.error();
}

void prepare_export_window(DawApp& app, FrameRequests& requests) {
    if (collect_finished_render(app)) requests.repaint = true;
    if (app.export_dialog.show_export_dialog) repair_export_range(app);
}

void carry_out_export_dialog_requests(DawApp& app, const ExportDialogRequests& asked, FrameRequests& requests) {
    // Range and folder are settled before the start below, which reads them.
    if (asked.use_loop) use_loop_as_render_range(app);
    if (asked.full_song) use_song_as_render_range(app);
    if (asked.choose_folder) choose_export_folder(app);
    if (asked.start) {
        render_from_export_dialog(app);
        // The progress shows from the next frame on.
        requests.repaint = true;
    }
    // Neither button touches render_job: a running render goes on, and collect_finished_render
    // still takes its result.
    if (asked.cancel) app.export_dialog.render_progress.reset();
    if (asked.cancel || asked.closed) app.export_dialog.show_export_dialog = false;
}

}  // namespace velmora
