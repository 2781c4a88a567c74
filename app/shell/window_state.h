#pragma once
// The main window: which view it shows, its panels, its size and state,
// and how long its frames take.

#include <cstdint>
#include <optional>

#include "app/shell/central_view_kind.h"
#include "app/shell/main_frame_layout.h"
#include "app/shell/window_report.h"

namespace velmora {

struct WindowState {
    CentralView central_view = CentralView::Arranger;
    bool show_sidebar = true;
    bool show_mixer = true;
    bool show_transport = true;
    bool debug_hitboxes = false;
    bool start_maximized_pending = true;
    bool window_ready = false;
    bool focus_requested = false;
    // Frames still drawn without waiting for input (a native dialog may have
    // hidden the window for a while).
    std::int32_t repaint_countdown = 0;
    bool last_maximized = false;
    std::optional<WindowRect> last_window_rect;
    MainFrameLayout frame_layout;
    // Milliseconds the last whole frame and the last arranger view took, and
    // the largest of each so far.
    float ui_frame_ms = 0.0f;
    float ui_frame_max_ms = 0.0f;
};

}  // namespace velmora
