#pragma once
// The "Plugin Picker" window. The modal-window step calls
// show_plugin_picker_window(app) as its third window: it begins the window
// ("Plugin Picker", open flag app.plugin_picker.show_plugin_picker, sized to fit), draws
// the body and ends the window; the step then carries out the choice
// returned (apply_plugin_picker_choice). A step that owns Begin and End itself
// calls draw_plugin_picker_body between them and the apply step after End.

#include <optional>

#include "app/shell/plugin_picker.h"

namespace velmora {

struct DawApp;

// The body for one frame: the search row with "Refresh" and the grouped
// list; what was pressed or clicked.
PluginPickerChoice draw_plugin_picker_body(DawApp& app);

// The whole window, while app.plugin_picker.show_plugin_picker is set, and
// the choice to carry out after it; none while the window is hidden.
std::optional<PluginPickerChoice> show_plugin_picker_window(DawApp& app);

}  // namespace velmora
