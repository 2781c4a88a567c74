#pragma once
// The render of one job into a stereo WAV file.

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// Creates the output folder ("Render folder create failed: ..."), renders
// the range block by block into the file at the job's depth and moves it
// into place. Progress: total = the range's frames (at least 1), done = the
// frames written. A range of 0 frames writes a valid file without samples.
Result<void> render_wav(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                        std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                        Locked<AudioCache>& cache);

}  // namespace velmora
