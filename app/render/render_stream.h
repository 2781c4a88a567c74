#pragma once
// A render pass that hands each finished block to the caller instead of a
// file: the WAV, OGG and FLAC exports all run their audio through it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// Receives each block after the master compressor: 2 x frames interleaved
// stereo samples, not limited to -1..1. An error stops the render.
using BlockSink = std::function<Result<void>(std::span<const float> block, std::size_t frames)>;

// Renders the job's range from its start (the job is left unchanged, so it
// can be rendered again) and returns the range's frame count, or the sink's
// first error unchanged. After each accepted block `done_frames` holds
// `progress_base` plus the frames rendered so far. Never stores into the
// total counter: the caller sets it.
Result<std::uint64_t> render_stream(const RenderJob& job, std::atomic<std::uint64_t>& done_frames,
                                    std::uint64_t progress_base, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache, const BlockSink& sink);

}  // namespace velmora
