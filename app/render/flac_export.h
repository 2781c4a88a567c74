#pragma once
// The FLAC export: one render pass, each block encoded as it arrives.

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// Renders the job once into a 16-bit stereo FLAC file whose STREAMINFO
// (checksum, sizes) libFLAC completes from the samples it encoded. The
// block size is limited to 32..32767 and stored back into the job. Rates
// above 96000 Hz fail before anything is rendered. Progress: total = the
// range's frames (at least 1). A range of 0 frames writes a valid stream
// without samples. The output folder must exist.
Result<void> export_flac(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                         std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                         Locked<AudioCache>& cache);

}  // namespace velmora
