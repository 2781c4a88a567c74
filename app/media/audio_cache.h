#pragma once
// Decoded clip and sample audio kept in memory by path, so the audio side
// reaches it without touching the disk. Entries go least recently used first
// when the cache passes its byte budget or entry limit. The cache has no lock
// of its own: it is shared as Locked<AudioCache>. Audio that leaves it waits
// in its retired list while a block still plays it, so the last holder is
// never the audio thread; whoever next changes the cache releases it.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/retired_handles.h"

namespace velmora {

struct DecodedAudio {
    std::vector<float> samples;  // interleaved
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 44100;
};

using SharedAudio = std::shared_ptr<const DecodedAudio>;

// Bytes an entry counts for: 4 per sample (saturating).
std::uint64_t decoded_audio_bytes(const DecodedAudio& audio);

class AudioCache {
public:
    AudioCache(std::uint64_t max_bytes = 0, std::uint64_t max_entries = 0)
        : max_bytes_(max_bytes), max_entries_(max_entries) {}

    // Looking an entry up marks it as the most recently used. Allocates
    // nothing, so the audio side may call it.
    SharedAudio get(std::string_view path);
    // Audio larger than the byte budget on its own is not stored, and the
    // entries already cached stay.
    void insert(std::string path, SharedAudio audio);
    void remove(std::string_view path);
    void clear();
    // Releases the audio that left the cache once no block plays it any more.
    void release_unused_audio() { retired_.release_unused(); }

    std::uint64_t bytes_used() const { return bytes_used_; }
    std::size_t entry_count() const { return entries_.size(); }
    std::uint64_t max_bytes() const { return max_bytes_; }
    std::uint64_t max_entries() const { return max_entries_; }

private:
    struct Entry {
        std::string path;
        SharedAudio audio;
        std::uint64_t bytes = 0;
    };
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };

    void evict();

    RetiredHandles retired_;
    std::list<Entry> order_;  // least recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator, PathHash, std::equal_to<>> entries_;
    std::uint64_t bytes_used_ = 0;
    std::uint64_t max_bytes_ = 0;
    std::uint64_t max_entries_ = 0;
};

inline constexpr std::uint64_t kAppCacheBytes = 536870912;  // 512 MiB
inline constexpr std::uint64_t kAppCacheEntries = 256;

inline AudioCache new_audio_cache(std::uint64_t max_bytes, std::uint64_t max_entries) {
    return AudioCache(max_bytes, max_entries);
}
inline SharedAudio cache_get(AudioCache& cache, std::string_view path) { return cache.get(path); }
inline void cache_insert(AudioCache& cache, std::string path, SharedAudio audio) {
    cache.insert(std::move(path), std::move(audio));
}
inline void cache_remove(AudioCache& cache, std::string_view path) { cache.remove(path); }
inline void cache_clear(AudioCache& cache) { cache.clear(); }
inline std::uint64_t cache_bytes_used(const AudioCache& cache) { return cache.bytes_used(); }
inline std::size_t cache_entry_count(const AudioCache& cache) { return cache.entry_count(); }

}  // namespace velmora
