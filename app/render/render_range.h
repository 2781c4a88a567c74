#pragma once
// The stretch of the timeline a render job covers, in sample frames.

#include <cstdint>

#include "app/render/render_job.h"

namespace velmora {

struct RenderRange {
    double samples_per_beat = 24000.0;
    std::uint64_t start_sample = 0;
    std::uint64_t end_sample = 0;
    std::uint64_t total_frames = 0;
};

// Tempo at least 1, start beat at least 0, end beat at least a quarter beat
// after the start; both ends rounded half away from zero to whole samples.
RenderRange render_range(const RenderJob& job);

}  // namespace velmora
