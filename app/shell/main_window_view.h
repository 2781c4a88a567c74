#pragma once
// The main window: a GLFW window with an OpenGL context, Dear ImGui drawn into
// it, and the application object whose frames it shows until it closes.

#include <functional>
#include <memory>

#include "app/core/result.h"

struct GLFWwindow;
struct ImGuiIO;

namespace velmora {

struct DawApp;

inline constexpr const char* kMainWindowTitle = "Velmora";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 800;

struct MainWindowOptions {
    // Test hook, run between the toolkit's input reading and the frame, where
    // a test sets the pointer and keys the frame is to see.
    std::function<void(GLFWwindow* window, DawApp& app)> before_frame;
    // Test hook, run after each frame is shown; returning true asks the
    // window to close, the way its close button does.
    std::function<bool(GLFWwindow* window, DawApp& app)> after_frame;
    // While a hook is set the frames follow one another, as a script of
    // input needs them; a test of the sleeping window turns this off.
    bool hooks_draw_continuously = true;
};

// The font, then the application object (built with its demo project).
std::unique_ptr<DawApp> create_app(ImGuiIO& io);

// Opens the window and runs its frames until it closes. The close button asks
// the application first (unsaved changes keep the window open behind their
// prompt); a frame that confirmed the exit closes it. The application object
// is released before the window goes. Fails when no window or OpenGL context
// can be had.
Result<void> run_main_window(const MainWindowOptions& options = {});

}  // namespace velmora
