#pragma once
// The render thread: renders a list of jobs one after another into files of
// the chosen format and reports through a RenderJobHandle.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <thread>

#include "app/mix/engine_handles.h"
#include "app/mix/track_runtime.h"
#include "app/render/render_job.h"
#include "app/core/result.h"

namespace velmora {

// Everything the thread owns while it runs. The engine handles keep the
// shared decoded-audio cache alive; the runtimes share their handles with
// the application's.
struct RenderWork {
    std::vector<RenderJob> jobs;  // the mix first, then the stems in track order
    std::vector<TrackRuntime> runtimes;
    std::shared_ptr<EngineHandles> engine;
    ExportFormat format = ExportFormat::Wav;
    std::shared_ptr<RenderJobHandle> handle;
};

// Success with "Render complete".
Result<std::string> default_render_result();

// Starts `render_worker` on its own thread; fails when no thread can start
// (nothing would ever finish the handle).
Result<std::jthread> start_render_thread(RenderWork work);

// Renders every job in order and stops at the first failure, whose text
// becomes the result; the result is stored before `finished` is raised.
void render_worker(RenderWork work);

// Takes the stored result out of a finished handle. A result that was never
// stored (the thread failed before it could store one) is a failure: the
// files may be missing or incomplete.
Result<std::string> take_render_result(RenderJobHandle& handle);

}  // namespace velmora
