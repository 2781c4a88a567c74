#pragma once
// The thread that analyses clip files, so the UI never waits for decoding
// or spectra. Jobs and results travel through mutex-guarded queues; the
// worker touches nothing else.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/core/job_worker.h"
#include "app/core/result.h"
#include "app/media/clip_analysis.h"

namespace velmora {

struct AnalysisJob {
    std::filesystem::path path;
    std::uint64_t clip_id = 0;
};

struct AnalysisResult {
    std::filesystem::path path;  // the job's
    std::uint64_t clip_id = 0;
    Result<ClipAnalysis> analysis;  // why it failed otherwise
};

class ClipAnalysisWorker {
public:
    using Analyzer = std::function<Result<ClipAnalysis>(const std::filesystem::path&)>;

    // Starts the thread; `analyzer` runs on it, one job at a time. When the
    // worker goes, the job under way finishes, the waiting ones are dropped,
    // and the thread is joined.
    explicit ClipAnalysisWorker(Analyzer analyzer = analyze_clip_audio);

    // Queues the job behind those already waiting; never blocks for long.
    void submit(AnalysisJob job) { worker_.submit(std::move(job)); }
    // The results finished so far, in the order their jobs were submitted;
    // never waits for one.
    std::vector<AnalysisResult> take_results() { return worker_.take_results(); }

private:
    JobWorker<AnalysisJob, AnalysisResult> worker_;
};

}  // namespace velmora
