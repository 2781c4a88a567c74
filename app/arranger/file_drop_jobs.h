#pragma once
// Dropped audio files on their way into the project: each is decoded,
// measured and copied by the import thread, and a drop's clips are added
// together once all its files are done.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/result.h"
#include "app/media/audio_import_worker.h"

namespace velmora {

// One dropped audio file, checked and waiting for its import.
struct DroppedAudioFile {
    std::uint64_t job = 0;
    std::size_t track = 0;
    float beat = 0.0f;
    std::string clip_name;
    std::string dropped_path;  // as dropped, for the status line
    AudioImportRequest request;
    std::optional<Result<ImportedAudio>> outcome;  // none while under way
};

// The audio files of one drop, added as one undo step.
struct PendingFileDrop {
    std::vector<DroppedAudioFile> files;
    bool done() const {
        for (const DroppedAudioFile& file : files) {
            if (!file.outcome) return false;
        }
        return true;
    }
};

struct FileDropJobs {
    // Made by the first drop; joined when the application goes.
    std::unique_ptr<AudioImportWorker> worker;
    std::uint64_t next_job = 1;
    std::deque<PendingFileDrop> drops;  // oldest first
    // Decoded audio above this many bytes is refused; 0 takes
    // default_import_memory_limit for the engine's cache.
    std::uint64_t memory_limit_bytes = 0;
};

}  // namespace velmora
