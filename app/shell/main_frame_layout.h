#pragma once
// The sizes of the main window's panels that outlive a frame: the side
// panels' widths, which the user drags, and their limits.

namespace velmora {

inline constexpr float kProjectBrowserDefaultWidth = 220.0f;
inline constexpr float kMixerPanelDefaultWidth = 200.0f;
inline constexpr float kMixerPanelMinWidth = 200.0f;
inline constexpr float kMixerPanelMaxWidth = 350.0f;
inline constexpr float kInfoPanelDefaultWidth = 260.0f;
// A panel dragged narrower could no longer be grabbed to widen it again.
inline constexpr float kSidePanelMinWidth = 60.0f;
// The central view keeps at least this much whatever the side panels take.
inline constexpr float kCentralPanelMinWidth = 120.0f;

struct MainFrameLayout {
    float project_browser_width = kProjectBrowserDefaultWidth;
    float mixer_panel_width = kMixerPanelDefaultWidth;
    float info_panel_width = kInfoPanelDefaultWidth;
};

}  // namespace velmora
