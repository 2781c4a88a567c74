#pragma once
// Clip analyses requested from the UI and collected once per frame.

#include "app/shell/daw_app.h"

namespace velmora {

// Queues the clip's file for analysis ("Analyzing clip..."), unless the
// clip already waits for one.
void request_clip_analysis(DawApp& app, std::uint64_t clip_id, const std::filesystem::path& path);

// The frame's step: writes each finished analysis into its clip when the
// clip still plays that file ("Analysis complete", the project changed),
// or reports why the file could not be analysed; results for deleted
// clips or other files are dropped.
void poll_clip_analysis(DawApp& app);

}  // namespace velmora
