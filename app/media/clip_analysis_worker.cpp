/*
 * Runs the analyzer on each job and moves the job's path into the result only once the analyzer
 * has read it.
 */
#include "app/media/clip_analysis_worker.h"

#include <utility>

namespace velmora {

ClipAnalysisWorker::ClipAnalysisWorker(Analyzer analyzer)
    : worker_([analyzer = std::move(analyzer)](AnalysisJob& job, std::stop_token) {
          Result<ClipAnalysis> analysis = analyzer(job.path);
          return AnalysisResult{std::move(job.path), job.clip_id, std::move(analysis)};
      }) {}

}  // namespace velmora
