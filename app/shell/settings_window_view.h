#pragma once
// The "Settings" window. The modal-window step owns the window itself: it
// calls ImGui::Begin("Settings", &app.settings_window.show_settings,
// ImGuiWindowFlags_AlwaysAutoResize), then settings_window(app) when Begin
// returned true, then ImGui::End(). show_settings_window does exactly that.

#include "app/shell/settings_window_requests.h"

namespace velmora {

struct DawApp;

// The window's body for one frame: the tab row, the page, "Save Settings"
// and "Reload". Fields edit app.settings in place; the buttons clicked are
// returned, for carry_out_settings_requests after drawing.
SettingsRequests settings_window(DawApp& app);

// Begin, the body and End, while app.settings_window.show_settings is set; the window's
// close button clears it. Returns the body's requests (none while hidden).
SettingsRequests show_settings_window(DawApp& app);

}  // namespace velmora
