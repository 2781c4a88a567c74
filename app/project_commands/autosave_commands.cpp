// Autosave: a project that has had unsaved changes for the configured number
// of minutes is saved, once per interval, from the per-frame update.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

#include "app/shell/daw_app.h"
#include "app/project_commands/autosave_commands.h"
#include "app/project_commands/project_save_commands.h"

namespace velmora {

namespace {

std::chrono::seconds autosave_interval(std::uint32_t minutes) {
    const std::uint64_t seconds =
        std::min<std::uint64_t>(std::uint64_t{minutes} * 60, std::numeric_limits<std::uint32_t>::max());
    return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::steady_clock::time_point> autosave_due_time(const DawApp& app) {
    const std::uint32_t minutes = app.settings.autosave_minutes;
    // Without an edit time yet, the next tick starts counting now.
    if (minutes == 0 || !app.dirty || !app.last_edit_time) return std::nullopt;
    return *app.last_edit_time + autosave_interval(minutes);
}

void autosave_tick(DawApp& app) {
    const std::uint32_t minutes = app.settings.autosave_minutes;
    if (minutes == 0 || !app.dirty) return;
    const auto now = app.clock();
    const auto elapsed = app.last_edit_time ? now - *app.last_edit_time : std::chrono::steady_clock::duration::zero();
    if (elapsed >= autosave_interval(minutes)) {
        if (auto saved = save_project(app); saved) {
            app.status_text = "Autosaved " + app.project_path;
        } else {
            app.status_text = "Autosave failed: " + saved.error();
        }
        // Counting restarts from this attempt, so a failing save is retried
        // once per interval rather than every frame.
        app.last_edit_time = now;
    } else if (!app.last_edit_time) {
        app.last_edit_time = now;
    }
}

}  // namespace velmora
