#pragma once
// The Render command: freezes the project into render jobs, starts the
// render thread, and takes its result when it has finished.

#include "app/shell/daw_app.h"

namespace velmora {

// Starts rendering the project into the folder; refused while a render runs.
Result<void> start_render(DawApp& app, const std::filesystem::path& folder);

// Blocks until the running render ends and takes its result.
Result<void> wait_for_render(DawApp& app);

// A render was started and has not finished; a finished render whose
// result nobody took yet does not count.
bool render_in_progress(const DawApp& app);

// The finished render's result, taken out; the thread is joined and
// render_job cleared. None while the render still runs or none exists.
std::optional<Result<std::string>> take_finished_render(DawApp& app);

}  // namespace velmora
