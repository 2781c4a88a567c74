// The application's cache of file durations, and forgetting a deleted file.

#include "app/media/audio_duration_cache.h"

#include "app/media/audio_path_key.h"
#include "app/media/audio_duration.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/clip_audio/audio_duration_cache_commands.h"

namespace velmora {

std::optional<float> cached_audio_duration_secs(const DawApp& app, const Clip& clip) {
    const auto path = resolve_clip_audio_path(app, clip);
    if (!path) return std::nullopt;
    const std::string key = audio_path_key(*path);
    // A hit skips reading the file. On a miss, emplace returns the new entry's iterator, so both
    // paths go on with a valid found.
    auto found = app.clip_caches.audio_duration_cache.find(key);
    if (found == app.clip_caches.audio_duration_cache.end()) {
        // A failure is not stored: the file may appear or be repaired later.
        const auto seconds = audio_file_duration_secs(*path);
        if (!seconds) return std::nullopt;
        found = app.clip_caches.audio_duration_cache.emplace(key, *seconds).first;
    }
    // Copied out before trimming, because trimming may erase map entries and an iterator to an
    // erased one must not be read.
    const float seconds = found->second;
    // Touching comes before trimming, so this key counts as the most recently used when the oldest
    // ones are dropped.
    touch_lru_order(app.clip_caches.audio_duration_order, key);
    trim_lru_cache(app.clip_caches.audio_duration_cache, app.clip_caches.audio_duration_order,
                   kAudioDurationCacheLimit);
    return seconds;
}

// The text is used as the key unchanged, so entries are found only if it equals what
// audio_path_key gave when they were stored. The duration map and its order list are erased
// together to keep naming the same files.
void forget_path_caches(DawApp& app, std::string_view path) {
    const std::string key(path);
    app.clip_caches.audio_duration_cache.erase(key);
    std::erase(app.clip_caches.audio_duration_order, key);
    app.clip_caches.waveform_peaks_cache.forget(key);
    app.clip_caches.waveform_bands_cache.forget(key);
    app.engine->audio_cache.lock()->remove(key);
}

}  // namespace velmora
