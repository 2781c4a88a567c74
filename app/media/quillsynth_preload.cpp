/*
 * Gathers the uncached sample paths in one pass under the lock, then lets the lock go and hands
 * the whole list to the decoder.
 */
#include "app/media/quillsynth_preload.h"

#include <algorithm>
#include <vector>

#include "app/media/audio_cache_fill.h"

namespace velmora {

void preload_quillsynth_samples(std::span<const QuillSynthSample> samples, Locked<AudioCache>& cache) {
    std::vector<AudioToCache> missing;
    {
        auto locked_cache = cache.lock();
        for (const QuillSynthSample& sample : samples) {
            // Samples may share a file, and the cache does not show one that is merely waiting in
            // the list.
            const bool listed = std::any_of(missing.begin(), missing.end(),
                                            [&](const AudioToCache& file) { return file.key == sample.path; });
            if (!listed && !locked_cache->get(sample.path)) missing.push_back({sample.path, sample.path});
        }
    }
    decode_into_cache(missing, cache);
}

}  // namespace velmora
