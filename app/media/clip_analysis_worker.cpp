#include "app/media/clip_analysis_worker.h"

#include <utility>

namespace velmora {

ClipAnalysisWorker::ClipAnalysisWorker(Analyzer analyzer)
    : analyzer_(std::move(analyzer)), thread_([this](std::stop_token stop) { run(stop); }) {}

void ClipAnalysisWorker::submit(AnalysisJob job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::vector<AnalysisResult> ClipAnalysisWorker::take_results() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

void ClipAnalysisWorker::run(std::stop_token stop) {
    for (;;) {
        AnalysisJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [&] { return !jobs_.empty(); });
            // A stop leaves the waiting jobs unstarted, even when there are some.
            if (stop.stop_requested()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Decoding and spectra run without the lock, so the UI's calls
        // never wait for them.
        Result<ClipAnalysis> analysis = analyzer_(job.path);
        std::lock_guard lock(mutex_);
        results_.push_back(AnalysisResult{std::move(job.path), job.clip_id, std::move(analysis)});
    }
}

}  // namespace velmora
