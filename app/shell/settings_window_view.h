#pragma once
// The "Settings" window. The modal-window step owns the window itself: it
// calls ImGui::Begin("Settings", &app.settings_window.show_settings,
// ImGuiWindowFlags_AlwaysAutoResize), then settings_window(app) when Begin
// returned true, then ImGui::End(). show_settings_window does exactly that.

namespace velmora {

struct DawApp;

// The window's body for one frame: the tab row, the page, "Save Settings"
// and "Reload". Every control edits app.settings in place.
void settings_window(DawApp& app);

// Begin, the body and End, while app.settings_window.show_settings is set; the window's
// close button clears it.
void show_settings_window(DawApp& app);

}  // namespace velmora
