#include "app/render/render_stream.h"

#include <tbb/task_group.h>

#include <array>

#include "app/render/offline_render.h"

namespace velmora {

namespace {

// Chunks in flight: one's tracks render, the one before is mixed, and the
// one before that goes to the sink, all at the same time.
constexpr std::size_t kChunksInFlight = 3;

// Hands the chunk's finished blocks to the sink in order; stops at the
// sink's first error.
Result<void> write_chunk(const RenderChunk& chunk, std::atomic<std::uint64_t>& done_frames,
                         std::uint64_t progress_base, RenderSink& sink) {
    std::uint64_t rendered = chunk.first;
    for (std::size_t b = 0; b < chunk.blocks.size(); ++b) {
        if (auto accepted = sink.write(chunk.mixes[b]); !accepted) return accepted;
        rendered += chunk.blocks[b].frames;
        done_frames.store(progress_base + rendered, std::memory_order_relaxed);
    }
    return {};
}

}  // namespace

Result<std::uint64_t> render_stream(const RenderJob& job, std::atomic<std::uint64_t>& done_frames,
                                    std::uint64_t progress_base, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache, RenderSink& sink) {
    OfflineRender render = prepare_offline_render(job, runtimes, cache);
    const std::uint64_t total = render.range.total_frames;
    const std::uint64_t chunk_frames = chunk_frames_of(job);
    const std::uint64_t chunks = (total + chunk_frames - 1) / chunk_frames;
    std::array<RenderChunk, kChunksInFlight> ring;
    const auto slot = [&](std::uint64_t chunk) -> RenderChunk& { return ring[chunk % kChunksInFlight]; };
    // Step k renders the tracks of chunk k and mixes chunk k - 1 on the
    // thread pool while this thread, where the sink expects its calls,
    // writes chunk k - 2. Chunks take each step in the order of the range,
    // and the steps of one step number share no state, so the result does
    // not depend on the pool.
    for (std::uint64_t k = 0; k < chunks + 2; ++k) {
        tbb::task_group pool;
        if (k < chunks) {
            pool.run([&, k] { render_chunk_tracks(render, slot(k), k * chunk_frames); });
        }
        if (k >= 1 && k - 1 < chunks) pool.run([&, k] { mix_chunk(render, slot(k - 1)); });
        const Result<void> written =
            k >= 2 ? write_chunk(slot(k - 2), done_frames, progress_base, sink) : Result<void>();
        pool.wait();
        if (!written) return fail(written.error());
    }
    done_frames.store(progress_base + total, std::memory_order_relaxed);
    return total;
}

}  // namespace velmora
