#include "app/render/render_stream.h"

#include "app/render/offline_render.h"

namespace velmora {

Result<std::uint64_t> render_stream(const RenderJob& job, std::atomic<std::uint64_t>& done_frames,
                                    std::uint64_t progress_base, std::vector<TrackRuntime>& runtimes,
                                    Locked<AudioCache>& cache, RenderSink& sink) {
    OfflineRender render = prepare_offline_render(job, runtimes, cache);
    const std::uint64_t total = render.range.total_frames;
    std::uint64_t rendered = 0;
    while (rendered < total) {
        const std::span<const float> block = render_offline_block(render, rendered);
        const std::size_t frames = block.size() / kRenderChannels;
        if (auto accepted = sink.write(block); !accepted) return fail(accepted.error());
        rendered += frames;
        done_frames.store(progress_base + rendered, std::memory_order_relaxed);
    }
    done_frames.store(progress_base + total, std::memory_order_relaxed);
    return total;
}

}  // namespace velmora
