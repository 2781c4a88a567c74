// Clip analyses requested from the UI and collected once per frame.

#include "app/media/clip_analysis_edits.h"
#include "app/model/clip_location.h"
#include "app/model/path_texts.h"
#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::request_clip_analysis(std::uint64_t clip_id, const std::filesystem::path& path) {
    if (analysis_pending.contains(clip_id)) return;
    if (!analysis_worker) analysis_worker = std::make_unique<ClipAnalysisWorker>();
    analysis_worker->submit(AnalysisJob{path, clip_id});
    analysis_pending.insert(clip_id);
    status_text = "Analyzing clip...";
}

void DawApp::poll_clip_analysis() {
    if (!analysis_worker) return;
    for (AnalysisResult& result : analysis_worker->take_results()) {
        analysis_pending.erase(result.clip_id);
        const std::optional<ClipLocation> at = find_clip_location(project.tracks, result.clip_id);
        if (!at) continue;
        const std::optional<std::filesystem::path> file =
            resolve_clip_audio_path(project.tracks[at->track].clips[at->clip]);
        // The clip was given another file while its old one was analysed.
        if (!file || !same_path(*file, result.path)) continue;
        if (!result.analysis) {
            status_text = "Analyze failed: " + result.analysis.error();
            continue;
        }
        edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
            Clip& clip = edited.tracks[at->track].clips[at->clip];
            const Clip before = clip;
            apply_clip_analysis(clip, result.path, *result.analysis);
            return clip != before;
        });
        // A playing clip takes its new tuning and key at once.
        refresh_engine_audio_clips();
        status_text = "Analysis complete";
    }
}

}  // namespace velmora
