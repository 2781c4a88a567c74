#pragma once
// A list that is costly to read (listing MIDI ports opens a client on the
// MIDI system): drawing code asks for it every frame, so it is read again
// at most once a second.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

inline constexpr std::chrono::seconds kListRereadInterval{1};

struct CachedList {
    std::optional<std::chrono::steady_clock::time_point> read_at;
    std::vector<std::string> items;
};

template <class Read>
const std::vector<std::string>& cached_list(CachedList& cache, std::chrono::steady_clock::time_point now, Read&& read) {
    if (!cache.read_at || now - *cache.read_at >= kListRereadInterval) {
        cache.items = read();
        cache.read_at = now;
    }
    return cache.items;
}

}  // namespace velmora
