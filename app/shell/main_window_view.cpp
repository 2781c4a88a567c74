#include "app/shell/main_window_view.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/custom_font_view.h"
#include "app/shell/japanese_glyphs_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/descriptor_wake.h"
#include "app/shell/theme_view.h"
#include "app/shell/main_frame_view.h"
#include "app/shell/toolkit_settle_view.h"
#include "app/shell/window_report.h"
#include "app/shell/close_request_commands.h"
#include "app/shell/frame_update_commands.h"
#include "app/shell/plugin_wake_commands.h"

namespace velmora {
namespace {

// Frames drawn after the window woke or saw input, before it waits again: a
// popup or an auto-sized panel opened by the input takes its size in the
// next frame.
constexpr int kSettleFrames = 2;
// Beyond those, frames for windows the toolkit still shapes (a menu opened
// in the last settle frame shows only in the frame after). Bounded, so that
// a window that never settles cannot keep an idle window drawing.
constexpr int kShapingFrames = 8;

struct ContextRequest {
    int major;
    int minor;
    bool core_profile;
    const char* glsl_version;
};

// A 3.3 core context first; a driver without one gets the oldest the
// renderer accepts.
constexpr ContextRequest kContextRequests[] = {{3, 3, true, "#version 150"}, {3, 0, false, "#version 130"}};

std::string glfw_error_text() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description != nullptr ? description : "unknown error";
}

struct GlfwLibrary {
    bool started = glfwInit() == GLFW_TRUE;
    ~GlfwLibrary() {
        if (started) glfwTerminate();
    }
};

struct Window {
    GLFWwindow* handle = nullptr;
    const char* glsl_version = nullptr;
    ~Window() {
        if (handle != nullptr) glfwDestroyWindow(handle);
    }
};

struct ImGuiContextScope {
    ImGuiContextScope() { ImGui::CreateContext(); }
    ~ImGuiContextScope() { ImGui::DestroyContext(); }
};

struct Backends {
    bool glfw = false;
    bool opengl = false;
    ~Backends() {
        if (opengl) ImGui_ImplOpenGL3_Shutdown();
        if (glfw) ImGui_ImplGlfw_Shutdown();
    }
};

void open_window(Window& window) {
    for (const ContextRequest& request : kContextRequests) {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, request.major);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, request.minor);
        if (request.core_profile) glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window.handle = glfwCreateWindow(kMainWindowWidth, kMainWindowHeight, kMainWindowTitle, nullptr, nullptr);
        if (window.handle != nullptr) {
            window.glsl_version = request.glsl_version;
            return;
        }
    }
}

// Files dropped on the window wait for the arranger's next frame.
void queue_dropped_files(GLFWwindow* window, int count, const char** paths) {
    auto* app = static_cast<DawApp*>(glfwGetWindowUserPointer(window));
    if (app == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (paths[i] != nullptr) {
            app->arranger_input.pending_file_drops.emplace_back(paths[i]);
        } else {
            app->arranger_input.pending_file_drops.emplace_back(std::nullopt);
        }
    }
    glfwPostEmptyEvent();
}

void present_frame(GLFWwindow* window) {
    ImGui::Render();
    // Premultiplied blending would show faded edges' colour as a glow.
    clear_transparent_vertices(*ImGui::GetDrawData());
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

WindowReport read_window_report(GLFWwindow* window) {
    WindowReport report;
    WindowRect rect;
    glfwGetWindowPos(window, &rect.x, &rect.y);
    glfwGetWindowSize(window, &rect.width, &rect.height);
    report.outer_rect = rect;
    report.maximized = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE;
    return report;
}

void carry_out(GLFWwindow* window, const FrameRequests& requests) {
    if (requests.maximize) glfwMaximizeWindow(window);
    if (requests.focus) glfwFocusWindow(window);
}

// Sleeps until input comes (or another thread posts an empty event), until
// the next step due at a set time, or until a plug-in editor's next timer or
// input on one of its descriptors.
void wait_for_input(const DawApp& app) {
    const EditorWakeSources editors = plugin_wake_sources(app);
    std::optional<double> seconds;
    const auto keep_earliest = [&](double candidate) {
        if (!seconds || candidate < *seconds) seconds = candidate;
    };
    if (const auto step = next_timed_step(app)) {
        keep_earliest(std::chrono::duration<double>(*step - app.clock()).count());
    }
    // Editor timers run on the steady clock itself, which tests never move.
    if (editors.next_timer) {
        keep_earliest(std::chrono::duration<double>(*editors.next_timer - std::chrono::steady_clock::now()).count());
    }
    if (seconds && *seconds <= 0.0) {
        glfwPollEvents();
        return;
    }
    const DescriptorWake descriptors(editors.readable, [] { glfwPostEmptyEvent(); });
    if (seconds) glfwWaitEventsTimeout(*seconds);
    else glfwWaitEvents();
}

// The frames: each one runs the application's update and draws the panels;
// between them the window sleeps unless the last frame asked for the next.
void run_frames(GLFWwindow* window, DawApp& app, const MainWindowOptions& options) {
    const bool scripted = options.hooks_draw_continuously && (options.before_frame || options.after_frame);
    int settle_frames = kSettleFrames;
    int shaping_frames = kShapingFrames;
    for (;;) {
        const auto frame_start = std::chrono::steady_clock::now();
        if (glfwWindowShouldClose(window)) {
            if (handle_close_request(app)) return;
            glfwSetWindowShouldClose(window, GLFW_FALSE);
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        if (options.before_frame) options.before_frame(window, app);
        ImGui::NewFrame();
        // Input read by the last frame's poll starts the settling again.
        if (toolkit_saw_input()) {
            settle_frames = kSettleFrames;
            shaping_frames = kShapingFrames;
        }
        FrameRequests requests = update_frame(app, read_window_report(window));
        // A plug-in editor draws with an OpenGL context of its own and may
        // leave none current: the window's goes back before it draws.
        glfwMakeContextCurrent(window);
        present_frame(window);
        record_frame_time(app, frame_start);
        carry_out(window, requests);
        if (options.after_frame && options.after_frame(window, app)) glfwSetWindowShouldClose(window, GLFW_TRUE);
        if (requests.close) return;
        const bool shaping = shaping_frames > 0 && toolkit_windows_settling();
        if (scripted || requests.repaint || app.window.repaint_countdown > 0 || settle_frames > 0 || shaping) {
            if (settle_frames > 0) --settle_frames;
            if (shaping) --shaping_frames;
            glfwPollEvents();
        } else {
            wait_for_input(app);
            settle_frames = kSettleFrames;
            shaping_frames = kShapingFrames;
        }
    }
}

}  // namespace

std::unique_ptr<DawApp> create_app(ImGuiIO& io) {
    load_custom_font(io);
    merge_japanese_glyphs(io);
    premultiply_font_atlas(io);
    auto app = std::make_unique<DawApp>(DawAppOptions{.with_window = true});
    app->textures.texture_store = make_gl_texture_store();
    return app;
}

Result<void> run_main_window(const MainWindowOptions& options) {
    GlfwLibrary library;
    if (!library.started) return fail("Could not start GLFW: " + glfw_error_text());
    Window window;
    open_window(window);
    if (window.handle == nullptr) return fail("Could not open an OpenGL window: " + glfw_error_text());
    glfwMakeContextCurrent(window.handle);
    glfwSwapInterval(1);

    ImGuiContextScope imgui;
    ImGuiIO& io = ImGui::GetIO();
    // The program keeps its own window state; nothing goes to imgui.ini.
    io.IniFilename = nullptr;
    Backends backends;
    backends.glfw = ImGui_ImplGlfw_InitForOpenGL(window.handle, true);
    backends.opengl = backends.glfw && ImGui_ImplOpenGL3_Init(window.glsl_version);
    if (!backends.opengl) return fail("Could not start the OpenGL renderer");

    std::unique_ptr<DawApp> app = create_app(io);
    glfwSetWindowUserPointer(window.handle, app.get());
    glfwSetDropCallback(window.handle, queue_dropped_files);
    run_frames(window.handle, *app, options);
    glfwSetDropCallback(window.handle, nullptr);
    // Its shutdown stops playback and unloads plug-ins while the window,
    // which plug-in editors may hang off, still exists.
    app.reset();
    return {};
}

}  // namespace velmora
