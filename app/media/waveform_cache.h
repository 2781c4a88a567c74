#pragma once
// The application's caches of waveform pictures, one per kind, keyed by the
// resolved file's path key. Pictures are shared, never copied. A file whose
// picture failed is remembered with the size and modification time it had,
// and tried again only once either changed (or the file appeared), so a
// broken file is not read again every frame.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/media/audio_duration_cache.h"
#include "app/media/waveform_pictures.h"

namespace velmora {

inline constexpr std::size_t kWaveformCacheLimit = 256;

// What a file looked like: missing, or its size and modification time.
struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp&) const = default;
};

FileStamp file_stamp(const std::filesystem::path& path);

template <class Picture>
struct WaveformPictureCache {
    // Pictures by key, and their keys from least to most recently used.
    std::map<std::string, std::shared_ptr<const Picture>> pictures;
    std::vector<std::string> order;
    // Files whose picture failed, as they were then; the same limit.
    std::map<std::string, FileStamp> failures;
    std::vector<std::string> failure_order;

    // The stored picture, which becomes the most recent; null when none is.
    std::shared_ptr<const Picture> use(const std::string& key) {
        const auto found = pictures.find(key);
        if (found == pictures.end()) return nullptr;
        std::shared_ptr<const Picture> picture = found->second;
        touch_lru_order(order, key);
        trim_lru_cache(pictures, order, kWaveformCacheLimit);
        return picture;
    }
    // True when the last try failed on the file exactly as it is now.
    bool failed_on(const std::string& key, const FileStamp& now) const {
        const auto found = failures.find(key);
        return found != failures.end() && found->second == now;
    }
    // A computed picture, or the failure on the file as it was stamped
    // before the read.
    void store(const std::string& key, std::optional<Picture> picture, const FileStamp& stamp) {
        if (picture) {
            forget_failure(key);
            pictures[key] = std::make_shared<const Picture>(std::move(*picture));
            touch_lru_order(order, key);
            trim_lru_cache(pictures, order, kWaveformCacheLimit);
        } else {
            failures[key] = stamp;
            touch_lru_order(failure_order, key);
            trim_lru_cache(failures, failure_order, kWaveformCacheLimit);
        }
    }
    void forget(const std::string& key) {
        pictures.erase(key);
        std::erase(order, key);
        forget_failure(key);
    }
    void clear() {
        pictures.clear();
        order.clear();
        failures.clear();
        failure_order.clear();
    }
    // Bytes the stored pictures hold, saturating.
    std::uint64_t bytes() const {
        std::uint64_t total = 0;
        for (const auto& [key, picture] : pictures) {
            const std::uint64_t size = picture->size() * sizeof(typename Picture::value_type);
            total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
        }
        return total;
    }

private:
    void forget_failure(const std::string& key) {
        if (failures.erase(key) > 0) std::erase(failure_order, key);
    }
};

// The file's pictures in the caches: a kind the cache lacks is computed, both
// missing kinds in one read of the file, unless its last try failed on the
// file as it still is. Only WAV names are read; others are left alone.
void fill_waveform_caches(WaveformPictureCache<PeakList>& peaks, WaveformPictureCache<BandList>& bands,
                          const std::filesystem::path& path, const std::string& key);

}  // namespace velmora
