#pragma once
// The thread that analyses clip files, so the UI never waits for decoding
// or spectra. Jobs and results travel through mutex-guarded queues; the
// worker touches nothing else.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

    // Starts the thread; `analyzer` runs on it, one job at a time.
    explicit ClipAnalysisWorker(Analyzer analyzer = analyze_clip_audio);
    // The job under way finishes, the waiting ones are dropped, and the
    // thread is joined before anything it uses goes away.
    ~ClipAnalysisWorker() = default;
    ClipAnalysisWorker(const ClipAnalysisWorker&) = delete;
    ClipAnalysisWorker& operator=(const ClipAnalysisWorker&) = delete;

    // Queues the job behind those already waiting; never blocks for long.
    void submit(AnalysisJob job);
    // The results finished so far, in the order their jobs were submitted;
    // never waits for one.
    std::vector<AnalysisResult> take_results();

private:
    void run(std::stop_token stop);

    Analyzer analyzer_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<AnalysisJob> jobs_;
    std::vector<AnalysisResult> results_;
    // Last, so it is joined (its destructor asks it to stop first) while the
    // queues above still exist.
    std::jthread thread_;
};

}  // namespace velmora
