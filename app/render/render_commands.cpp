// The Render command: freezes the project into render jobs, starts the
// render thread, and takes its result when it has finished.

#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "app/live/synth_soundfont.h"
#include "app/project/path_texts.h"
#include "app/model/plugin_path_kinds.h"
#include "app/render/render_file_names.h"
#include "app/render/render_job_builder_commands.h"
#include "app/render/render_output_path.h"
#include "app/render/render_thread.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenderAlreadyRunning = "A render is already running";

}  // namespace

// False also for a render that has finished but whose result nobody has taken, although render_job
// is still set then.
bool DawApp::render_in_progress() const {
    return render_job && !render_job->finished.load(std::memory_order_acquire);
}

// Hands out each result once: the first call after the render finishes returns it and clears
// render_job, and the next call returns nullopt. It does not wait for a running render; nullopt
// stands for both "none" and "not finished".
std::optional<Result<std::string>> DawApp::take_finished_render() {
    if (!render_job || !render_job->finished.load(std::memory_order_acquire)) return std::nullopt;
    Result<std::string> result = take_render_result(*render_job);
    // The thread has stored its result and only releases references now.
    if (render_thread.joinable()) render_thread.join();
    // Dropped last, because the result is read through this handle.
    render_job.reset();
    return result;
}

// Prepares the project, builds the jobs and hands them to a new thread, returning without waiting
// for it. Success means that a render is running, not that its files are written; the outcome
// comes later through take_finished_render or wait_for_render.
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
        // The optional says whether there was an earlier render; the Result inside it says whether
        // that render succeeded.
        status_text = *previous ? previous->value() : "Render failed: " + previous->error();
    }

    ensure_synth_soundfont();
    capture_plugin_states();
    for (Track& track : project.tracks) {
        // Set before the jobs are built, so they start from tracks that already name the built-in
        // sampler.
        if (track.quillsynth) track.instrument_path = std::string(kQuillSynthPath);
    }
    // Bounded by both lists, so a track without a runtime is skipped.
    for (std::size_t i = 0; i < project.tracks.size() && i < track_runtimes.size(); ++i) {
        apply_quillsynth_state(track_runtimes[i], project.tracks[i], project.tracks[i].quillsynth.has_value(), engine->audio_cache);
    }

    const fs::path base(strip_verbatim_prefix(folder));
    std::error_code error;
    fs::create_directories(base, error);
    if (error) return fail(error.message());

    const std::uint32_t rate = std::max<std::uint32_t>(render_sample_rate, 1);
    const ExportFormat format = export_format;
    const std::string stem = render_file_stem();
    const BeatRange range = render_beat_range(project_end_beats(), render_start_beats, render_end_beats,
                                              render_tail_mode, render_tail_seconds, project.tempo_bpm);

    std::vector<RenderJob> jobs;
    Result<fs::path> mix_path = check_render_output_path(base, mix_file_name(stem, format));
    if (!mix_path) return fail(mix_path.error());
    jobs.push_back(build_master_render_job(*mix_path, rate, range.start, range.end));
    if (split_tracks) {
        for (std::size_t i = 0; i < project.tracks.size(); ++i) {
            Result<fs::path> path = check_render_output_path(base, stem_file_name(stem, i + 1, project.tracks[i].name, format));
            if (!path) return fail(path.error());
            jobs.push_back(build_track_render_job(i, *path, rate, range.start, range.end));
        }
    }

    // Nothing done out of a total of 1, the same values a new RenderJobHandle starts with; the
    // total is not 0, so a fraction can be formed from it at once.
    render_progress = std::pair<std::uint64_t, std::uint64_t>{0, 1};
    auto handle = std::make_shared<RenderJobHandle>();
    // The jobs are moved, so the local list must not be used below. The handle is copied, because
    // this object and the worker both need it.
    RenderWork work{std::move(jobs), track_runtimes, engine, format, handle};
    try {
        // The lambda is mutable so that the work can be moved out of its capture. An earlier
        // render's thread was already joined by take_finished_render, so this assignment has no
        // running thread to wait for.
        render_thread = std::jthread([work = std::move(work)]() mutable { render_worker(std::move(work)); });
    } catch (const std::system_error& refused) {
        // Without a thread nothing would ever finish the handle.
        render_progress.reset();
        return fail(std::string("Render thread could not start: ") + refused.what());
    }
    // Stored only once the thread exists, so after a failed start render_in_progress stays false
    // and wait_for_render has nothing to wait for.
    render_job = std::move(handle);
    return {};
}

// Blocks the caller, looking at the flag every 50 ms, and succeeds at once when there is no
// render. It takes the result, so a later take_finished_render returns nullopt, and the text of a
// successful render is dropped.
Result<void> DawApp::wait_for_render() {
    if (!render_job) return {};
    while (!render_job->finished.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::optional<Result<std::string>> result = take_finished_render();
    if (!result) return fail("Render result unavailable");
    if (!*result) return fail(result->error());
    return {};
}

}  // namespace velmora
