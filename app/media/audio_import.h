#pragma once
// Bringing an outside audio file into a project's audio folder: the file
// must hold audio that decodes and fits the memory limit before anything is
// copied, and the clip's length is what the decoder really delivers, never
// what a header claims.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/core/result.h"
#include "app/media/audio_cache.h"

namespace velmora {

struct AudioImportRequest {
    std::filesystem::path source;
    std::filesystem::path folder;  // must exist
    std::string base;              // the copy is named base.extension, or base_n.extension
    std::string extension;
    std::uint64_t max_decoded_bytes = 0;  // 4 per sample; 0: no limit
};

struct ImportedAudio {
    std::string file_name;  // the copy's name inside the folder
    SharedAudio audio;      // decoded, at least one frame, channels and a rate
    double seconds = 0.0;
};

enum class ImportStage { Decoding, Copying };

// Told where the import is (the copy's share done, 0 to 1, while copying);
// returning false stops it.
using ImportProgress = std::function<bool(ImportStage stage, float done)>;

// Decodes the source as its copy will be read (by the copy's name), refusing
// audio larger than the limit before decoding where the header shows it and
// otherwise as soon as decoding passes it; then copies it into the folder
// under a free numbered name. Failures name the source and copy nothing.
Result<ImportedAudio> import_audio_file(const AudioImportRequest& request, const ImportProgress& progress = {});

// A quarter of the machine's memory, and no more than `cache_budget` (when
// not 0): audio that the decoded-audio cache cannot keep would never play.
std::uint64_t default_import_memory_limit(std::uint64_t cache_budget);

}  // namespace velmora
