/*
 * Renders a project folder from command-line arguments and blocks until the render ends. The
 * arguments are checked first, then the project is loaded, the engine handles and track runtimes
 * are prepared, the jobs are built, and a render thread does the work while the caller waits. A
 * job handle shared with that thread carries the outcome back. A step that returns a failed Result
 * ends the run with that error.
 */
#include "app/shell/cli_render.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/core/command_guard.h"
#include "app/core/text.h"
#include "app/live/synth_soundfont.h"
#include "app/mix/engine_handles.h"
#include "app/mix/project_clip_schedule.h"
#include "app/mix/track_runtime.h"
#include "app/model/project_length.h"
#include "app/project/project_folder_read.h"
#include "app/project/settings_file.h"
#include "app/render/project_render_jobs.h"
#include "app/render/render_job.h"
#include "app/render/render_thread.h"

namespace velmora {

namespace {

std::optional<ExportFormat> format_named(const std::string& lowered) {
    if (lowered == "wav") return ExportFormat::Wav;
    if (lowered == "ogg") return ExportFormat::Ogg;
    if (lowered == "flac") return ExportFormat::Flac;
    return std::nullopt;
}

// The project's engine handles as a render reads them: each track's
// sampler settings, with their samples and the clips' files decoded into the
// shared cache once.
std::vector<TrackRuntime> prepare_render_runtimes(const ProjectState& project, const ClipAudioFolder& folder,
                                                  EngineHandles& engine) {
    std::vector<TrackRuntime> runtimes;
    for (const Track& track : project.tracks) {
        // One runtime per track, in project order. The reference is used only within this pass,
        // since a later emplace_back may move the elements.
        TrackRuntime& runtime = runtimes.emplace_back(new_track_runtime(track));
        apply_quillsynth_state(runtime, track, track.quillsynth.has_value(), engine.audio_cache);
    }
    preload_project_audio(project, folder, engine.audio_cache);
    return runtimes;
}

// Read, prepare, render and wait; nothing of the window's application is
// built, and of the user's settings only the block size is used.
Result<void> render_project(const std::string& project_folder, const std::string& output_folder,
                            ExportFormat format) {
    Result<LoadedProject> loaded = read_project_folder(std::filesystem::path(project_folder));
    if (!loaded) return fail(loaded.error());
    // Refers into loaded, which therefore has to live until the render thread is joined below.
    const ProjectState& project = loaded->project;
    const SettingsState settings = read_settings_file(std::filesystem::path(settings_file_path()));

    RenderSettings render;
    render.export_format = format;
    render.render_start_beats = 0.0f;
    // Keeps the range at least a quarter beat long: an end of 0 becomes 0.25, while 64 stays 64.
    render.render_end_beats = std::fmax(project_end_beats(project), 0.25f);

    ensure_synth_soundfont();
    auto engine = std::make_shared<EngineHandles>();
    const ClipAudioFolder folder{project_folder, {}};
    std::vector<TrackRuntime> runtimes = prepare_render_runtimes(project, folder, *engine);
    const ProjectRenderSource source{project, folder, engine->audio_cache, settings.buffer_size,
                                     project.master_settings};
    Result<std::vector<RenderJob>> jobs = build_project_render_jobs(source, render, output_folder);
    if (!jobs) return fail(jobs.error());

    auto handle = std::make_shared<RenderJobHandle>();
    // The jobs and runtimes are moved away and must not be used here afterwards; engine and handle
    // are shared, so handle can still be read after the join.
    Result<std::jthread> thread =
        start_render_thread(RenderWork{std::move(*jobs), std::move(runtimes), engine, format, handle});
    if (!thread) return fail(thread.error());
    thread->join();
    // A thread that started says nothing about the render's success, so the outcome is taken from
    // the handle, and only once the thread has finished.
    Result<std::string> result = take_render_result(*handle);
    if (!result) return fail(result.error());
    return {};
}

}  // namespace

Result<void> run_cli_render(const std::vector<std::string>& args) {
    if (args.size() < 2) return fail(kCliRenderUsage);
    const std::string project_folder(trim_white(args[0]));
    const std::string output_folder(trim_white(args[1]));
    // Without a third argument the format is wav; lowercasing lets FLAC match flac.
    const std::string format_text = ascii_lower(args.size() > 2 ? args[2] : "wav");
    const std::optional<ExportFormat> format = format_named(format_text);
    if (!format) return fail("Unknown format: " + format_text);

    // No window, so the start-up sound has no place here.
    return guard_command([&] { return render_project(project_folder, output_folder, *format); });
}

}  // namespace velmora
