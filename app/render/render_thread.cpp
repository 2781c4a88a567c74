/*
 * Runs a batch of render jobs on a thread of its own and leaves one result for the whole batch in
 * the handle. The worker renders the jobs in turn, stores the result under the mutex and only then
 * raises `finished`. Taking the result empties the handle.
 */
#include "app/render/render_thread.h"

#include <system_error>

#include <exception>
#include <string>
#include <utility>

#include "app/render/render_to_file.h"

namespace velmora {

namespace {

// An exception escaping a writer would end the program from this thread;
// it ends the render as a failure instead.
Result<void> render_guarded(RenderJob job, ExportFormat format, RenderJobHandle& handle,
                            std::vector<TrackRuntime>& runtimes, Locked<AudioCache>& cache) {
    try {
        return render_to_file(std::move(job), format, handle.done_frames, handle.total_frames, runtimes, cache);
    } catch (const std::exception& error) {
        return fail(std::string("Render error: ") + error.what());
    } catch (...) {
        return fail("Render error");
    }
}

}  // namespace

Result<std::string> default_render_result() { return std::string("Render complete"); }

Result<std::jthread> start_render_thread(RenderWork work) {
    try {
        // `mutable` lets the lambda move its captured work on. A std::jthread joins when
        // destroyed, so dropping the returned one blocks until the batch ends.
        return std::jthread([work = std::move(work)]() mutable { render_worker(std::move(work)); });
    } catch (const std::system_error& refused) {
        return fail(std::string("Render thread could not start: ") + refused.what());
    }
}

void render_worker(RenderWork work) {
    RenderJobHandle& handle = *work.handle;
    // Starts as a success, so a batch without jobs also reports "Render complete".
    Result<std::string> result = default_render_result();
    for (RenderJob& job : work.jobs) {
        handle.done_frames.store(0, std::memory_order_relaxed);
        // A total of 1 and not 0 keeps done / total defined from the start of each job.
        handle.total_frames.store(1, std::memory_order_relaxed);
        Result<void> rendered = render_guarded(std::move(job), work.format, handle, work.runtimes,
                                               work.engine->audio_cache);
        if (!rendered) {
            // Files already written stay; later jobs are not attempted.
            result = fail(rendered.error());
            break;
        }
    }
    {
        std::lock_guard lock(handle.result_mutex);
        handle.result = std::move(result);
    }
    // Stored last with release order: a thread that reads true with acquire order also finds the
    // result in place.
    handle.finished.store(true, std::memory_order_release);
}

Result<std::string> take_render_result(RenderJobHandle& handle) {
    std::optional<Result<std::string>> taken;
    {
        std::lock_guard lock(handle.result_mutex);
        // The swap leaves the handle empty, so a second call, or one made before the worker has
        // stored its result, gets the error below.
        taken.swap(handle.result);
    }
    if (!taken) return fail("Render result unavailable");
    return std::move(*taken);
}

}  // namespace velmora
