#pragma once
// The Export Audio window and the render it runs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "app/render/project_render_jobs.h"
#include "app/render/render_job.h"

namespace velmora {

struct ExportDialogState {
    bool show_export_dialog = false;
    // Where the window's renders go; none until "Choose Folder" picked one.
    std::optional<std::filesystem::path> export_folder;
    // (stored-state section)
    RenderSettings render_settings;
    std::shared_ptr<RenderJobHandle> render_job;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> render_progress;
    // (done, total)
    // The thread behind render_job; joined before a new one starts, when its
    // result is taken, and at the latest when the application goes.
    std::jthread render_thread;
};

}  // namespace velmora
