// Autosave: a project that has had unsaved changes for the configured number
// of minutes is saved, once per interval, from the per-frame update.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

std::chrono::seconds autosave_interval(std::uint32_t minutes) {
    const std::uint64_t seconds =
        std::min<std::uint64_t>(std::uint64_t{minutes} * 60, std::numeric_limits<std::uint32_t>::max());
    return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::steady_clock::time_point> DawApp::autosave_due_time() const {
    const std::uint32_t minutes = settings.autosave_minutes;
    // Without an edit time yet, the next tick starts counting now.
    if (minutes == 0 || !dirty || !last_edit_time) return std::nullopt;
    return *last_edit_time + autosave_interval(minutes);
}

void DawApp::autosave_tick() {
    const std::uint32_t minutes = settings.autosave_minutes;
    if (minutes == 0 || !dirty) return;
    const auto now = clock();
    const auto elapsed = last_edit_time ? now - *last_edit_time : std::chrono::steady_clock::duration::zero();
    if (elapsed >= autosave_interval(minutes)) {
        if (auto saved = save_project(); saved) {
            status_text = "Autosaved " + project_path;
        } else {
            status_text = "Autosave failed: " + saved.error();
        }
        // Counting restarts from this attempt, so a failing save is retried
        // once per interval rather than every frame.
        last_edit_time = now;
    } else if (!last_edit_time) {
        last_edit_time = now;
    }
}

}  // namespace velmora
