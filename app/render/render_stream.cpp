#include "app/render/render_stream.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <array>
#include <memory>

#include "app/render/offline_render.h"

namespace velmora {

namespace {

// Chunks in flight: the one being written, the one being mixed, and the one
// the track runs render meanwhile. More would let the tracks run further
// ahead, but what they write would then leave the processor's cache before
// the mix reads it.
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

// The chunks in flight and how far each track run has got. Each run renders
// its chunks in order on the pool, going on to the next chunk as soon as it
// is laid out, whatever the other runs are doing: a run never waits for the
// slowest track of a chunk, and no step of the pass waits for all of them
// but the mix of the chunk they all finished. The calling thread lays out
// chunks, mixes them and writes them, in the order of the range.
class ChunkRing {
public:
    ChunkRing(OfflineRender& render, std::uint64_t chunk_frames)
        : render_(render),
          chunk_frames_(chunk_frames),
          runs_(track_runs(render)),
          runs_done_(std::make_unique<std::atomic<std::uint64_t>[]>(runs_)),
          running_(std::make_unique<std::atomic<bool>[]>(runs_)) {}

    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;
    ~ChunkRing() { pool_.wait(); }

    RenderChunk& chunk(std::uint64_t index) { return ring_[index % kChunksInFlight]; }

    // Lays out the next chunk into a slot no run still renders, and starts
    // the runs that wait for it.
    void lay_out(std::uint64_t index) {
        lay_out_chunk(render_, chunk(index), index * chunk_frames_);
        runs_left_[index % kChunksInFlight].store(runs_, std::memory_order_relaxed);
        laid_out_.store(index + 1);
        for (std::size_t run = 0; run < runs_; ++run) {
            if (!running_[run].exchange(true)) pool_.run([this, run] { render_run(run); });
        }
    }

    // Returns once every run has rendered chunk `index` (laid out already).
    void wait_for_tracks(std::uint64_t index) {
        std::atomic<std::size_t>& left = runs_left_[index % kChunksInFlight];
        if (!render_has_helper_threads()) {
            // Nothing but this thread runs the runs.
            while (left.load(std::memory_order_acquire) != 0) pool_.wait();
            return;
        }
        for (std::size_t now = left.load(std::memory_order_acquire); now != 0;
             now = left.load(std::memory_order_acquire)) {
            left.wait(now, std::memory_order_acquire);
        }
    }

private:
    // One run's chunks, for as long as laid-out chunks wait for it.
    void render_run(std::size_t run) {
        for (;;) {
            const std::uint64_t next = runs_done_[run].load(std::memory_order_relaxed);
            if (next < laid_out_.load()) {
                render_chunk_run(render_, chunk(next), run);
                runs_done_[run].store(next + 1, std::memory_order_relaxed);
                std::atomic<std::size_t>& left = runs_left_[next % kChunksInFlight];
                if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) left.notify_all();
                continue;
            }
            // A chunk laid out after the check above either sees the run
            // idle and starts it anew, or is seen here: one of the two
            // carries on, never both, never neither.
            running_[run].store(false);
            if (next < laid_out_.load() && !running_[run].exchange(true)) continue;
            return;
        }
    }

    OfflineRender& render_;
    const std::uint64_t chunk_frames_;
    const std::size_t runs_;
    std::array<RenderChunk, kChunksInFlight> ring_;
    std::array<std::atomic<std::size_t>, kChunksInFlight> runs_left_{};
    std::atomic<std::uint64_t> laid_out_{0};
    std::unique_ptr<std::atomic<std::uint64_t>[]> runs_done_;  // per run: chunks rendered
    std::unique_ptr<std::atomic<bool>[]> running_;             // per run: a task renders it
    tbb::task_group pool_;                                     // last: waited for before the rest goes
};

}  // namespace

Result<std::uint64_t> render_stream(const RenderJob& job, std::atomic<std::uint64_t>& done_frames,
                                    std::uint64_t progress_base, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache, RenderSink& sink) {
    OfflineRender render = prepare_offline_render(job, runtimes, cache);
    const std::uint64_t total = render.range.total_frames;
    const std::uint64_t chunk_frames = chunk_frames_of(job);
    const std::uint64_t chunks = (total + chunk_frames - 1) / chunk_frames;
    // Chunks take each step in the order of the range, each run renders its
    // chunks in order and the mix of a chunk waits for all its runs, so the
    // result does not depend on the pool.
    ChunkRing ring(render, chunk_frames);
    // With a single thread the tracks render only the chunk to be mixed next,
    // so it is still in the cache when the mix reads it.
    const std::uint64_t in_flight = render_has_helper_threads() ? kChunksInFlight : kChunksInFlight - 1;
    std::uint64_t laid_out = 0;
    // Step k mixes chunk k while this thread, where the sink expects its
    // calls, writes chunk k - 1.
    for (std::uint64_t index = 0; index < chunks + 1; ++index) {
        // Chunks up to `index` - 2 are written: their slots are free again.
        for (; laid_out < chunks && laid_out + 1 < index + in_flight; ++laid_out) ring.lay_out(laid_out);
        if (index < chunks) ring.wait_for_tracks(index);
        Result<void> written;
        // Isolated, so that this thread, while it waits for the mix, takes
        // none of the track runs, which would hold up the chunks behind.
        tbb::this_task_arena::isolate([&] {
            tbb::task_group mixing;
            if (index < chunks) mixing.run([&] { mix_chunk(render, ring.chunk(index)); });
            if (index >= 1) written = write_chunk(ring.chunk(index - 1), done_frames, progress_base, sink);
            mixing.wait();
        });
        if (!written) return fail(written.error());
    }
    done_frames.store(progress_base + total, std::memory_order_relaxed);
    return total;
}

}  // namespace velmora
