#pragma once
// The right side panel "info_panel": the project's name, sample rate and
// track count, and its track list, where a click selects a track.

#include <cstddef>
#include <optional>

namespace velmora {

struct DawApp;

// Draws into the current window (the panel's region); returns the track
// row clicked in this frame, which the caller selects after drawing.
std::optional<std::size_t> draw_project_info_panel(const DawApp& app);

}  // namespace velmora
