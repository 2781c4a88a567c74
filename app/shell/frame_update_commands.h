#pragma once
// The bookkeeping of every frame that needs no drawing: what the window
// reported, edits made in plug-in editors, the project action waiting for
// its prompt, a confirmed exit, which frames must come without input, and
// how long the frame took.

#include "app/shell/daw_app.h"

namespace velmora {

// The frame's steps before drawing: plug-in editor edits, then the
// window's state (maximise once it has a size, repaints on changes, the
// focus request, the repaint countdown).
FrameRequests begin_frame(DawApp& app, const WindowReport& window);

// Copies each VST3 instrument's latest editor edit into its track's
// stored parameter values; a busy instance waits for a later frame.
void pull_plugin_param_edits(DawApp& app);

void apply_window_report(DawApp& app, const WindowReport& window, FrameRequests& requests);

// The pointer (none when the window has none) over the piano roll.
void update_piano_roll_hovered(DawApp& app, std::optional<std::pair<float, float>> pointer);

// The frame's steps after drawing: the waiting project action, a
// confirmed exit, and repaints while playing or rendering.
void finish_frame(DawApp& app, FrameRequests& requests);

// The time from `start` until now becomes the frame's (or the arranger's).
void record_frame_time(DawApp& app, std::chrono::steady_clock::time_point start);

void record_arranger_time(DawApp& app, std::chrono::steady_clock::time_point start);

// Another view is shown: the arranger took nothing (its maximum stays).
void clear_arranger_time(DawApp& app);

// The next moment a frame step is due without any input (a deferred
// resume, an autosave); none when nothing waits.
std::optional<std::chrono::steady_clock::time_point> next_timed_step(const DawApp& app);

}  // namespace velmora
