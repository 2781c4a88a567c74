#pragma once
// What the program measured of clips' files: durations, waveform pictures
// and key and tempo analyses on their way.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/media/clip_analysis_worker.h"
#include "app/media/waveform_cache.h"

namespace velmora {

struct ClipAudioCaches {
    // (audio-media section)
    // Measured file durations in seconds by path key, with their keys from
    // least to most recently used; drawing code fills them through a
    // read-only application, on the UI thread only.
    mutable std::map<std::string, float> audio_duration_cache;
    mutable std::vector<std::string> audio_duration_order;
    // Per-file pictures of audio clips, filled by drawing code through a
    // read-only application, on the UI thread only; emptied when the project
    // is replaced.
    mutable WaveformPictureCache<PeakList> waveform_peaks_cache;
    mutable WaveformPictureCache<BandList> waveform_bands_cache;
    // The analysis thread, made by the first request and joined when the
    // application goes (the job under way finishes first).
    std::unique_ptr<ClipAnalysisWorker> analysis_worker;
    // Clips with an analysis on its way: a second request waits for it.
    std::set<std::uint64_t> analysis_pending;
};

}  // namespace velmora
