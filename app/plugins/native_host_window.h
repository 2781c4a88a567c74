#pragma once
// The native windows that plug-in editors draw into: a top-level host window
// per open editor and a child inside it that the plug-in's view embeds in.
// Closing a host window only hides it and raises its editor's shared
// close-requested flag, so the view survives and can be shown again.
// Everything here runs on the user-interface thread, on the editors' own
// connection.

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/plugins/x11_connection.h"

namespace velmora {

// X11 carries window sides as 16-bit numbers: a larger side would wrap to a
// tiny or zero window, so every side is capped here.
inline constexpr std::int64_t kMaxWindowSide = 16384;
inline constexpr std::int64_t kMinHostWidth = 200;
inline constexpr std::int64_t kMinHostHeight = 120;
inline constexpr int kHostWindowX = 100;
inline constexpr int kHostWindowY = 100;
inline constexpr char kHostWindowTitle[] = "Plugin Editor";
inline constexpr char kHostWindowClass[] = "VelmoraPluginHost";
inline constexpr char kChildWindowClass[] = "VelmoraPluginChild";

// A requested side brought into [minimum, kMaxWindowSide].
std::int64_t window_side(std::int64_t requested, std::int64_t minimum);

struct WindowSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Owns one X window; destroying the handle destroys the window. The
// connection is not owned: it must outlive its windows and stay where it is
// (keep it in one place, not in a container that moves it). A host window's
// own reference to its editor's close flag goes with it.
struct NativeWindow {
    X11Connection* connection = nullptr;
    ::Window id = 0;
    bool top_level = false;
    // The program's own idea of "shown": a window manager's late map or a
    // minimise must never read as the user closing the editor.
    bool shown = false;
    std::shared_ptr<std::atomic<bool>> close_requested;

    NativeWindow() = default;
    NativeWindow(NativeWindow&& other) noexcept;
    NativeWindow& operator=(NativeWindow&& other) noexcept;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    ~NativeWindow();
};

// A shown top-level window at (100, 100), at least 200 by 120, titled
// "Plugin Editor" and closable through WM_DELETE_WINDOW. Synced before it is
// returned, so another connection (a plug-in's) can use its id at once.
std::optional<NativeWindow> create_plugin_host_window(X11Connection& connection, std::int64_t width,
                                                      std::int64_t height);

// A shown 100 by 100 child at (0, 0) of the parent, synced like the host.
std::optional<NativeWindow> create_plugin_child_window(const NativeWindow& parent);

// The window keeps its own reference to the flag until it is destroyed.
void attach_close_flag(NativeWindow& window, std::shared_ptr<std::atomic<bool>> close_requested);

// Handles the queued events of one window without waiting: a close request
// raises the close flag, withdraws the window and ends any pointer grab.
// A null window does nothing.
void pump_window_messages(NativeWindow* window);

// Sizes the inside of the window (at least 1 by 1); it keeps its position.
bool resize_window_client(NativeWindow& window, std::int64_t width, std::int64_t height);

// None once the window is gone.
std::optional<WindowSize> window_client_size(const NativeWindow& window);

bool move_resize_window(NativeWindow& window, std::int64_t x, std::int64_t y, std::int64_t width,
                        std::int64_t height);
bool invalidate_window(const NativeWindow& window);
bool show_and_focus_window(NativeWindow& window);
// False for a window destroyed behind our back (by a plug-in or the server).
bool window_exists(const NativeWindow& window);
bool window_visible(const NativeWindow& window);
bool hide_window(NativeWindow& window);
bool show_window(NativeWindow& window);
void release_mouse_capture(X11Connection& connection);
// Destroying a host destroys its child on the server; the child's handle
// then destroys nothing, quietly.
bool destroy_window(NativeWindow& window);

}  // namespace velmora
