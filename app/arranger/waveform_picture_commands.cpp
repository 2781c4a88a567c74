// The application's waveform pictures of clip files, through its caches.

#include "app/media/audio_path_key.h"
#include "app/media/waveform_cache.h"
#include "app/shell/daw_app.h"
#include "app/arranger/waveform_picture_commands.h"
#include "app/clip_audio/audio_clip_paths_commands.h"

namespace velmora {

namespace {

// Both public functions share this body; the cache passed in decides which kind of picture is
// looked up and returned.
template <class Picture>
std::shared_ptr<const Picture> clip_picture(const DawApp& app, const Clip& clip,
                                            WaveformPictureCache<Picture>& cache) {
    const auto path = resolve_clip_audio_path(app, clip);
    if (!path) return nullptr;
    const std::string key = audio_path_key(*path);
    // Only the requested cache is tested, but a miss hands both to the fill, so peaks and bands of
    // a file come from one call. The app is const here; its caches can still be filled because
    // they are mutable members.
    if (!cache.pictures.contains(key)) {
        fill_waveform_caches(app.clip_caches.waveform_peaks_cache, app.clip_caches.waveform_bands_cache, *path, key);
    }
    return cache.use(key);
}

}  // namespace

SharedPeakList clip_waveform_peaks(const DawApp& app, const Clip& clip) {
    return clip_picture(app, clip, app.clip_caches.waveform_peaks_cache);
}

SharedBandList clip_waveform_bands(const DawApp& app, const Clip& clip) {
    return clip_picture(app, clip, app.clip_caches.waveform_bands_cache);
}

}  // namespace velmora
