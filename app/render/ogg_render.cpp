/*
 * Renders the range into one float buffer through a sink that appends each block, then encodes the
 * buffer and writes the file. The output path is not touched until the encoding has succeeded, and
 * the memory needed grows with the length of the range.
 */
#include "app/render/ogg_render.h"

#include <algorithm>
#include <utility>

#include "app/render/ogg_export.h"
#include "app/render/output_file.h"
#include "app/render/render_range.h"
#include "app/render/render_stream.h"

namespace velmora {

std::vector<float> render_to_memory(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                                    std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache) {
    const std::uint64_t total = render_range(job).total_frames;
    // An empty range reports a total of 1, so progress can be divided by it.
    total_frames.store(std::max<std::uint64_t>(total, 1), std::memory_order_relaxed);
    std::vector<float> mix;
    // Two values per frame: 10 seconds at 48000 Hz are 480000 frames, or 960000 floats.
    mix.reserve(static_cast<std::size_t>(total) * 2);
    // The sink never fails, so neither does the render.
    (void)render_stream(job, done_frames, 0, runtimes, cache, [&](std::span<const float> block, std::size_t) {
        mix.insert(mix.end(), block.begin(), block.end());
        return Result<void>();
    });
    return mix;
}

Result<void> export_ogg(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                        std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                        Locked<AudioCache>& cache) {
    // These are copied out first because `job` is moved into the render below.
    const std::filesystem::path output_path = job.output_path;
    const std::uint32_t sample_rate = job.sample_rate;
    const std::uint32_t kbps = job.ogg_kbps;
    const std::vector<float> mix = render_to_memory(std::move(job), done_frames, total_frames, runtimes, cache);
    auto encoded = encode_ogg(mix, sample_rate, kbps);
    if (!encoded) return fail(encoded.error());
    return write_output_file(output_path, *encoded);
}

}  // namespace velmora
