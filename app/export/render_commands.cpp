// The Render command: freezes the project into render jobs, starts the
// render thread, and takes its result when it has finished.

#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "app/live/synth_soundfont.h"
#include "app/model/plugin_path_kinds.h"
#include "app/render/project_render_jobs.h"
#include "app/render/render_thread.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/export/render_commands.h"
#include "app/live_plugins/plugin_state_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenderAlreadyRunning = "A render is already running";

}  // namespace

bool render_in_progress(const DawApp& app) {
    return app.export_dialog.render_job && !app.export_dialog.render_job->finished.load(std::memory_order_acquire);
}

std::optional<Result<std::string>> take_finished_render(DawApp& app) {
    if (!app.export_dialog.render_job || !app.export_dialog.render_job->finished.load(std::memory_order_acquire))
        return std::nullopt;
    Result<std::string> result = take_render_result(*app.export_dialog.render_job);
    // The thread has stored its result and only releases references now.
    if (app.export_dialog.render_thread.joinable()) app.export_dialog.render_thread.join();
    app.export_dialog.render_job.reset();
    return result;
}

Result<void> start_render(DawApp& app, const fs::path& folder) {
    sync_tracks_to_engine(app);
    if (app.live.playing) {
        stop_engine(app, false);
        app.status_text = "Playback paused for render stability";
    }
    preload_clip_audio(app, app.engine->audio_cache);

    // The running render goes on and is the one the caller waits for; the
    // status says why nothing new started.
    if (render_in_progress(app)) {
        app.status_text = kRenderAlreadyRunning;
        return {};
    }
    // A finished render nobody asked about yet: its outcome is shown before
    // it is replaced.
    if (std::optional<Result<std::string>> previous = take_finished_render(app)) {
        app.status_text = *previous ? previous->value() : "Render failed: " + previous->error();
    }

    ensure_synth_soundfont();
    capture_plugin_states(app);
    for (Track& track : app.project.tracks) {
        if (track.quillsynth) track.instrument_path = std::string(kQuillSynthPath);
    }
    for (std::size_t i = 0; i < app.project.tracks.size() && i < app.track_runtimes.size(); ++i) {
        apply_quillsynth_state(app.track_runtimes[i], app.project.tracks[i],
                               app.project.tracks[i].quillsynth.has_value(), app.engine->audio_cache);
    }

    const ProjectRenderSource source{app.project, clip_audio_folder(app), app.engine->audio_cache,
                                     app.settings.buffer_size, snapshot_master_settings(app)};
    Result<std::vector<RenderJob>> jobs = build_project_render_jobs(source, app.export_dialog.render_settings, folder);
    if (!jobs) return fail(jobs.error());

    app.export_dialog.render_progress = std::pair<std::uint64_t, std::uint64_t>{0, 1};
    auto handle = std::make_shared<RenderJobHandle>();
    RenderWork work{std::move(*jobs), app.track_runtimes, app.engine, app.export_dialog.render_settings.export_format,
                    handle};
    Result<std::jthread> started = start_render_thread(std::move(work));
    if (!started) {
        app.export_dialog.render_progress.reset();
        return fail(started.error());
    }
    app.export_dialog.render_thread = std::move(*started);
    app.export_dialog.render_job = std::move(handle);
    return {};
}

Result<void> wait_for_render(DawApp& app) {
    if (!app.export_dialog.render_job) return {};
    // The thread ends right after it stored its result and raised `finished`.
    if (app.export_dialog.render_thread.joinable()) app.export_dialog.render_thread.join();
    std::optional<Result<std::string>> result = take_finished_render(app);
    if (!result) return fail("Render result unavailable");
    if (!*result) return fail(result->error());
    return {};
}

}  // namespace velmora
