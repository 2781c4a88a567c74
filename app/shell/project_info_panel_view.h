#pragma once
// The right side panel "info_panel": the project's name, sample rate and
// track count, and its track list, where a click selects a track.

namespace velmora {

struct DawApp;

// Draws into the current window (the panel's region).
void draw_project_info_panel(DawApp& app);

}  // namespace velmora
