// The application's cache of file durations, and forgetting a deleted file.

#include "app/media/audio_duration_cache.h"

#include "app/media/audio_path_key.h"
#include "app/media/audio_duration.h"
#include "app/shell/daw_app.h"

namespace velmora {

std::optional<float> DawApp::cached_audio_duration_secs(const Clip& clip) const {
    const auto path = resolve_clip_audio_path(clip);
    if (!path) return std::nullopt;
    const std::string key = audio_path_key(*path);
    auto found = audio_duration_cache.find(key);
    if (found == audio_duration_cache.end()) {
        // A failure is not stored: the file may appear or be repaired later.
        const auto seconds = audio_file_duration_secs(*path);
        if (!seconds) return std::nullopt;
        found = audio_duration_cache.emplace(key, *seconds).first;
    }
    const float seconds = found->second;
    touch_lru_order(audio_duration_order, key);
    trim_lru_cache(audio_duration_cache, audio_duration_order, kAudioDurationCacheLimit);
    return seconds;
}

void DawApp::forget_path_caches(std::string_view path) {
    const std::string key(path);
    audio_duration_cache.erase(key);
    std::erase(audio_duration_order, key);
    waveform_peaks_cache.forget(key);
    waveform_bands_cache.forget(key);
    engine->audio_cache.lock()->remove(key);
}

}  // namespace velmora
