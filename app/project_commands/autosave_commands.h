#pragma once
// Autosave: a project that has had unsaved changes for the configured number
// of minutes is saved, once per interval, from the per-frame update.

#include "app/shell/daw_app.h"

namespace velmora {

std::optional<std::chrono::steady_clock::time_point> autosave_due_time(const DawApp& app);

void autosave_tick(DawApp& app);

}  // namespace velmora
