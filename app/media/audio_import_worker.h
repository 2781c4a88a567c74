#pragma once
// The thread that brings dropped audio files into a project (decoding,
// measuring and copying them), so a large file never holds up drawing. The
// UI submits jobs, reads the progress of the one under way and takes the
// finished ones once per frame.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "app/core/job_worker.h"
#include "app/media/audio_import.h"

namespace velmora {

struct AudioImportJob {
    std::uint64_t id = 0;
    AudioImportRequest request;
};

struct AudioImportOutcome {
    std::uint64_t id = 0;
    std::filesystem::path folder;  // the job's, where its copy landed
    Result<ImportedAudio> imported;
};

struct AudioImportProgress {
    std::uint64_t id = 0;
    ImportStage stage = ImportStage::Decoding;
    float done = 0.0f;  // the copy's share, 0 to 1
};

class AudioImportWorker {
public:
    // A job under way when the worker goes stops at its next piece of copy
    // (the partial copy is removed); the waiting ones are dropped.
    AudioImportWorker();

    void submit(AudioImportJob job) { worker_.submit(std::move(job)); }
    std::vector<AudioImportOutcome> take_results() { return worker_.take_results(); }
    // Where the job under way is; none between jobs.
    std::optional<AudioImportProgress> progress() const;

private:
    void report(std::optional<AudioImportProgress> progress);

    mutable std::mutex progress_mutex_;
    std::optional<AudioImportProgress> progress_;
    // Last, so its thread is joined while the progress above still exists.
    JobWorker<AudioImportJob, AudioImportOutcome> worker_;
};

}  // namespace velmora
