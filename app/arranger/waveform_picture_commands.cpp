// The application's waveform pictures of clip files, through its caches.

#include "app/media/audio_path_key.h"
#include "app/media/waveform_cache.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

template <class Picture>
std::shared_ptr<const Picture> clip_picture(const DawApp& app, const Clip& clip,
                                            WaveformPictureCache<Picture>& cache) {
    const auto path = app.resolve_clip_audio_path(clip);
    if (!path) return nullptr;
    const std::string key = audio_path_key(*path);
    if (!cache.pictures.contains(key)) {
        fill_waveform_caches(app.waveform_peaks_cache, app.waveform_bands_cache, *path, key);
    }
    return cache.use(key);
}

}  // namespace

SharedPeakList DawApp::clip_waveform_peaks(const Clip& clip) const {
    return clip_picture(*this, clip, waveform_peaks_cache);
}

SharedBandList DawApp::clip_waveform_bands(const Clip& clip) const {
    return clip_picture(*this, clip, waveform_bands_cache);
}

}  // namespace velmora
