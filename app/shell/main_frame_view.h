#pragma once
// The main window's panels, laid out anew every frame: the top panels
// "menu_bar", "view_tabs" and "toolbar" stacked, the side panels
// "project_browser" (left), "mixer_panel" and "info_panel" (right, the mixer
// outermost) with splitters that resize them, and the central view.

#include "app/shell/window_report.h"

namespace velmora {

struct DawApp;

// ImGui window names of the panels.
inline constexpr const char* kMenuBarPanel = "menu_bar";
inline constexpr const char* kViewTabsPanel = "view_tabs";
inline constexpr const char* kToolbarPanel = "toolbar";
inline constexpr const char* kProjectBrowserPanel = "project_browser";
inline constexpr const char* kMixerPanel = "mixer_panel";
inline constexpr const char* kInfoPanel = "info_panel";
inline constexpr const char* kCentralPanel = "central_panel";

// Draws every panel of the frame (between ImGui::NewFrame and ImGui::Render).
void draw_main_frame(DawApp& app);

// One frame's update between ImGui::NewFrame and ImGui::Render: bookkeeping,
// theme and background, live playback, the keyboard shortcuts, autosave, the
// panels. Returns what the window is asked to do.
FrameRequests update_frame(DawApp& app, const WindowReport& report);

}  // namespace velmora
