#pragma once
// The plug-in editor's per-frame management and its "Plugin UI" window.

#include "app/shell/window_report.h"

namespace velmora {

struct DawApp;

// Once per frame, after the central view and before the modal windows.
void manage_plugin_windows(DawApp& app, FrameRequests& requests);

// The "Plugin UI" window's body; true when "Close Editor" was clicked.
bool draw_plugin_ui_window(DawApp& app);

}  // namespace velmora
