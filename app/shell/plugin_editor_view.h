#pragma once
// The plug-in editor's "Plugin UI" window.

#include "app/shell/plugin_ui_requests.h"

namespace velmora {

struct DawApp;

// Draws the window for one frame (once update_plugin_editor said it shows)
// and returns what it recorded, for carry_out_plugin_ui_requests after
// drawing.
PluginUiRequests draw_plugin_ui_window(DawApp& app);

}  // namespace velmora
