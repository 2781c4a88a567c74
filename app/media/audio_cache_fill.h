#pragma once
// Filling the decoded-audio cache without holding its lock while decoding:
// while the lock is held the audio side skips every cached sound, so a long
// decode during playback would be heard as a gap.

#include <filesystem>
#include <span>
#include <string>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"

namespace velmora {

// A file the cache lacks: the key it is cached under and where it is read.
struct AudioToCache {
    std::string key;
    std::filesystem::path path;
};

// Decodes the files side by side, a batch of one per core at a time (so no
// more audio is held than the cache keeps, plus one batch), each without the
// lock; they enter the cache in list order, so what it keeps does not depend
// on timing. A file that fails to decode is left out (and logged by the
// decoder), and so is one larger than the cache's whole byte budget; one
// that another caller cached meanwhile is kept as it is.
void decode_into_cache(std::span<const AudioToCache> files, Locked<AudioCache>& cache);

}  // namespace velmora
