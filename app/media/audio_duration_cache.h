#pragma once
// Per-file caches of the application (durations here, waveform pictures
// elsewhere) are maps with a separate recency list of their keys, least
// recently used first. A use moves the key to the newest end; trimming drops
// the oldest keys beyond a fixed limit.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

inline constexpr std::size_t kAudioDurationCacheLimit = 512;

// Every entry equal to `key` leaves the list, then the key joins at the
// newest end.
inline void touch_lru_order(std::vector<std::string>& order, const std::string& key) {
    std::erase(order, key);
    order.push_back(key);
}

// While the map holds more than `limit` entries, the oldest key leaves the
// list and the map. A limit of 0 keeps everything.
template <class Map>
void trim_lru_cache(Map& cache, std::vector<std::string>& order, std::size_t limit) {
    if (limit == 0) return;
    std::size_t dropped = 0;
    while (cache.size() > limit && dropped < order.size()) {
        cache.erase(order[dropped]);
        ++dropped;
    }
    order.erase(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(dropped));
}

}  // namespace velmora
