#pragma once
// Tests that count tracks and clip ids from nothing start from an empty
// project instead of the demo one.

#include "app/shell/daw_app.h"
#include "app/shell/daw_app_commands.h"

namespace velmora::testing {

inline void make_project_empty(DawApp& app) {
    app.project.tracks.clear();
    app.track_runtimes.clear();
    app.selected_track.reset();
    clear_project_selection(app);
}

}  // namespace velmora::testing
