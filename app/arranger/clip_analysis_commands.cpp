// Clip analyses requested from the UI and collected once per frame.

#include "app/media/clip_analysis_edits.h"
#include "app/model/clip_location.h"
#include "app/model/path_texts.h"
#include "app/shell/daw_app.h"
#include "app/arranger/clip_analysis_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/shell/edit_project.h"
#include "app/engine_sync/clip_schedule_commands.h"

namespace velmora {

void request_clip_analysis(DawApp& app, std::uint64_t clip_id, const std::filesystem::path& path) {
    if (app.clip_caches.analysis_pending.contains(clip_id)) return;
    // The worker is created by the first request, so polling costs nothing until then.
    if (!app.clip_caches.analysis_worker) app.clip_caches.analysis_worker = std::make_unique<ClipAnalysisWorker>();
    app.clip_caches.analysis_worker->submit(AnalysisJob{path, clip_id});
    // Marked only after the submit, so if that throws, the clip can still be requested again.
    app.clip_caches.analysis_pending.insert(clip_id);
    app.status_text = "Analyzing clip...";
}

void poll_clip_analysis(DawApp& app) {
    if (!app.clip_caches.analysis_worker) return;
    for (AnalysisResult& result : app.clip_caches.analysis_worker->take_results()) {
        // Cleared before any of the checks below, so a clip whose result is dropped or failed can
        // be analysed again.
        app.clip_caches.analysis_pending.erase(result.clip_id);
        // Looked up by id now, since the clip may have changed track or position while the worker
        // ran.
        const std::optional<ClipLocation> at = find_clip_location(app.project.tracks, result.clip_id);
        if (!at) continue;
        const std::optional<std::filesystem::path> file =
            resolve_clip_audio_path(app, app.project.tracks[at->track].clips[at->clip]);
        // The clip was given another file while its old one was analysed.
        if (!file || !same_path(*file, result.path)) continue;
        // Tested after the clip and file checks, so a failure that no longer concerns any clip
        // leaves the status text alone.
        if (!result.analysis) {
            app.status_text = "Analyze failed: " + result.analysis.error();
            continue;
        }
        // A playing clip takes its new tuning and key at once.
        edit_project(app, EngineChange::clips(), [&](ProjectState& edited) {
            Clip& clip = edited.tracks[at->track].clips[at->clip];
            const Clip before = clip;
            apply_clip_analysis(clip, result.path, *result.analysis);
            // Reports whether the analysis altered the clip; a repeat that finds the same values
            // counts as no change.
            return clip != before;
        });
        app.status_text = "Analysis complete";
    }
}

}  // namespace velmora
