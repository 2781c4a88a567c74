#pragma once
// A render pass that hands each finished block to a sink instead of a file:
// every export runs its audio through it (render_to_file.h).

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/render/render_sink.h"
#include "app/core/result.h"

namespace velmora {

// Renders the job's range from its start (the job is left unchanged, so it
// can be rendered again), hands each block to the sink's `write` and returns
// the range's frame count, or the sink's first error unchanged. Never calls
// the sink's `finish`: the caller does. After each accepted block
// `done_frames` holds `progress_base` plus the frames rendered so far. Never
// stores into the total counter: the caller sets it.
Result<std::uint64_t> render_stream(const RenderJob& job, std::atomic<std::uint64_t>& done_frames,
                                    std::uint64_t progress_base, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache, RenderSink& sink);

}  // namespace velmora
