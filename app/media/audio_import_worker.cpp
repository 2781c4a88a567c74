/*
 * Runs imports on the worker's thread and shares the current one's progress through a single
 * mutex-guarded slot. The job function fills the slot through report, and progress hands out a
 * copy of it. A failed import still yields an outcome, carrying its job's id and the reason.
 */
#include "app/media/audio_import_worker.h"

#include <exception>
#include <utility>

namespace velmora {

AudioImportWorker::AudioImportWorker()
    : worker_([this](AudioImportJob& job, std::stop_token stop) {
          Result<ImportedAudio> imported = fail("the import did not finish");
          // Nothing may escape the thread's function: that would end the program.
          try {
              imported = import_audio_file(job.request, [&](ImportStage stage, float done) {
                  report(AudioImportProgress{job.id, stage, done});
                  // A stop request is noticed only at these calls, so a decode under way finishes
                  // first.
                  return !stop.stop_requested();
              });
          } catch (const std::exception& error) {
              imported = fail(error.what());
          }
          // Cleared before the outcome is returned, so a finished job no longer shows as running.
          report(std::nullopt);
          return AudioImportOutcome{job.id, job.request.folder, std::move(imported)};
      }) {}

std::optional<AudioImportProgress> AudioImportWorker::progress() const {
    std::lock_guard lock(progress_mutex_);
    return progress_;
}

void AudioImportWorker::report(std::optional<AudioImportProgress> progress) {
    std::lock_guard lock(progress_mutex_);
    progress_ = progress;
}

}  // namespace velmora
