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

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenderAlreadyRunning = "A render is already running";

}  // namespace

bool DawApp::render_in_progress() const {
    return render_job && !render_job->finished.load(std::memory_order_acquire);
}

std::optional<Result<std::string>> DawApp::take_finished_render() {
    if (!render_job || !render_job->finished.load(std::memory_order_acquire)) return std::nullopt;
    Result<std::string> result = take_render_result(*render_job);
    // The thread has stored its result and only releases references now.
    if (render_thread.joinable()) render_thread.join();
    render_job.reset();
    return result;
}

Result<void> DawApp::start_render(const fs::path& folder) {
    sync_tracks_to_engine();
    if (playing) {
        stop_engine(false);
        status_text = "Playback paused for render stability";
    }
    preload_clip_audio(engine->audio_cache);

    // The running render goes on and is the one the caller waits for; the
    // status says why nothing new started.
    if (render_in_progress()) {
        status_text = kRenderAlreadyRunning;
        return {};
    }
    // A finished render nobody asked about yet: its outcome is shown before
    // it is replaced.
    if (std::optional<Result<std::string>> previous = take_finished_render()) {
        status_text = *previous ? previous->value() : "Render failed: " + previous->error();
    }

    ensure_synth_soundfont();
    capture_plugin_states();
    for (Track& track : project.tracks) {
        if (track.quillsynth) track.instrument_path = std::string(kQuillSynthPath);
    }
    for (std::size_t i = 0; i < project.tracks.size() && i < track_runtimes.size(); ++i) {
        apply_quillsynth_state(track_runtimes[i], project.tracks[i], project.tracks[i].quillsynth.has_value(), engine->audio_cache);
    }

    const ProjectRenderSource source{project, clip_audio_folder(), engine->audio_cache, settings.buffer_size,
                                     snapshot_master_settings()};
    Result<std::vector<RenderJob>> jobs = build_project_render_jobs(source, render_settings, folder);
    if (!jobs) return fail(jobs.error());

    render_progress = std::pair<std::uint64_t, std::uint64_t>{0, 1};
    auto handle = std::make_shared<RenderJobHandle>();
    RenderWork work{std::move(*jobs), track_runtimes, engine, render_settings.export_format, handle};
    Result<std::jthread> started = start_render_thread(std::move(work));
    if (!started) {
        render_progress.reset();
        return fail(started.error());
    }
    render_thread = std::move(*started);
    render_job = std::move(handle);
    return {};
}

Result<void> DawApp::wait_for_render() {
    if (!render_job) return {};
    // The thread ends right after it stored its result and raised `finished`.
    if (render_thread.joinable()) render_thread.join();
    std::optional<Result<std::string>> result = take_finished_render();
    if (!result) return fail("Render result unavailable");
    if (!*result) return fail(result->error());
    return {};
}

}  // namespace velmora
