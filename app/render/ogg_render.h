#pragma once
// The OGG export: the whole range rendered into memory, then encoded in one
// go (the pre-gain needs the peak of the whole mix) and written to the job's
// output path.

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// The range's mix, interleaved stereo, as the master bus left it. Progress:
// total = the range's frames (at least 1), done = the frames rendered.
std::vector<float> render_to_memory(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                                    std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache);

// A range of 0 frames writes a valid stream without audio. The output
// folder must exist.
Result<void> export_ogg(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                        std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                        Locked<AudioCache>& cache);

}  // namespace velmora
