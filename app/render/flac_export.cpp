/*
 * Connects the stereo render stream to a FLAC sink, with the block size settled first because the
 * range, the sink and the stream all read the same job.
 */
#include "app/render/flac_export.h"

#include <algorithm>

#include "app/render/flac_sink.h"
#include "app/render/render_range.h"
#include "app/render/render_stream.h"

namespace velmora {

Result<void> export_flac(RenderJob job, std::atomic<std::uint64_t>& done_frames,
                         std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                         Locked<AudioCache>& cache) {
    // Render blocks and FLAC frames then have one size: every frame but the
    // last is full.
    job.block_frames = flac_block_frames(job.block_frames);
    const std::uint64_t total = render_range(job).total_frames;
    total_frames.store(std::max<std::uint64_t>(total, 1), std::memory_order_relaxed);

    // Opening comes before rendering, so a refused rate or an output file that cannot be created
    // costs no render time.
    auto sink = FlacSink::open(job.output_path, job.sample_rate, job.block_frames);
    if (!sink) return fail(sink.error());
    auto rendered = render_stream(job, done_frames, 0, runtimes, cache,
                                  [&](std::span<const float> block, std::size_t) { return sink->write(block); });
    // Returning without finishing drops the sink, and the target keeps its previous content.
    if (!rendered) return fail(rendered.error());
    return sink->finish();
}

}  // namespace velmora
