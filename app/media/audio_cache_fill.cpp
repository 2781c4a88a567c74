#include "app/media/audio_cache_fill.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <tbb/parallel_for.h>

#include "app/media/audio_decode.h"

namespace velmora {

void decode_into_cache(std::span<const AudioToCache> files, Locked<AudioCache>& cache) {
    const std::size_t batch = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    // Audio larger than the whole cache could never be kept: it is not
    // decoded at all, rather than at every preload.
    const std::uint64_t max_bytes = cache.lock()->max_bytes();
    for (std::size_t first = 0; first < files.size(); first += batch) {
        const std::size_t end = std::min(files.size(), first + batch);
        std::vector<SharedAudio> decoded(end - first);
        tbb::parallel_for(first, end,
                          [&](std::size_t i) { decoded[i - first] = load_audio_file(files[i].path, max_bytes); });
        auto locked = cache.lock();
        for (std::size_t i = first; i < end; ++i) {
            SharedAudio& audio = decoded[i - first];
            if (audio && !locked->get(files[i].key)) locked->insert(files[i].key, std::move(audio));
        }
    }
}

}  // namespace velmora
