#pragma once
// What the per-frame update learns from the window and asks of it, as plain
// records: the view fills a WindowReport from the toolkit before the frame
// and carries out the FrameRequests after it, so the bookkeeping between
// them runs without a window.

#include <optional>

namespace velmora {

// The window's outer rectangle on the screen, in screen pixels.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

struct WindowReport {
    // None while the toolkit cannot tell yet.
    std::optional<WindowRect> outer_rect;
    bool maximized = false;
};

// What the frame asks the window to do once it is drawn.
struct FrameRequests {
    bool close = false;
    bool maximize = false;
    bool focus = false;
    // The next frame is drawn without waiting for input.
    bool repaint = false;
};

}  // namespace velmora
