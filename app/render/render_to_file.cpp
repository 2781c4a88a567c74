/*
 * Renders one job in steps that each return their error at once. The block size is settled first,
 * because the range, the sink and the render loop all read it from the job, and the length is
 * checked before the folder or the sink touches the disk. Blocks then flow from render_stream into
 * the sink, and the sink's finish completes the file.
 */
#include "app/render/render_to_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/render/render_length_limit.h"
#include "app/render/render_range.h"
#include "app/render/render_stream.h"
#include "app/render/sink_for_format.h"

namespace velmora {

namespace {

Result<void> create_output_folder(const std::filesystem::path& output_path) {
    const std::filesystem::path folder = output_path.parent_path();
    // A bare name such as "mix.wav" has an empty parent path, so there is no folder to create.
    if (folder.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("Render folder create failed: " + error.message());
    return {};
}

}  // namespace

Result<void> render_to_file(RenderJob job, ExportFormat format, std::atomic<std::uint64_t>& done_frames,
                            std::atomic<std::uint64_t>& total_frames, std::vector<TrackRuntime>& runtimes,
                            Locked<AudioCache>& cache) {
    job.block_frames = block_frames_for_format(format, job.block_frames);
    const std::uint64_t total = render_range(job).total_frames;
    total_frames.store(std::max<std::uint64_t>(total, 1), std::memory_order_relaxed);

    if (auto length = check_render_length(format, job); !length) return length;
    if (auto folder = create_output_folder(job.output_path); !folder) return folder;
    auto sink = open_sink_for_format(format, job);
    if (!sink) return fail(sink.error());
    auto rendered = render_stream(job, done_frames, 0, runtimes, cache, **sink);
    if (!rendered) return fail(rendered.error());
    if (auto finished = (*sink)->finish(); !finished) return finished;
    // Set only after finish succeeded; an empty range ends at 0 of 1.
    done_frames.store(total, std::memory_order_relaxed);
    return {};
}

}  // namespace velmora
