#pragma once
// The application's waveform pictures of clip files, through its caches.

#include "app/shell/daw_app.h"

namespace velmora {

// The clip file's pictures (768 buckets), shared with the cache; null for
// a clip without a WAV file that reads.
SharedPeakList clip_waveform_peaks(const DawApp& app, const Clip& clip);

SharedBandList clip_waveform_bands(const DawApp& app, const Clip& clip);

}  // namespace velmora
