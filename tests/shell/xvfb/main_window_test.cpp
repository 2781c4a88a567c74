// The main window on a real X server (the test runs under xvfb-run): its
// size, title, status line and closing, and the executable opening it.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/shell/daw_app.h"
#include "app/shell/main_frame_view.h"
#include "app/shell/main_window_view.h"
#include "shell/child_process.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"
#include "support/temp_folder.h"
#include "app/arranger/track_list_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::ChildProcess;
using testing::exec_body;
using testing::keep_gl_driver_loaded;

std::string x11_window_name(Display* display, ::Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
    std::string text = name;
    XFree(name);
    return text;
}

// Whether a mapped top-level window with this name is on the display.
bool top_level_window_shown(const std::string& name) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            found = x11_window_name(display, children[i]) == name &&
                    XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable;
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

// The status line stands in the toolbar panel.
int toolbar_vertex_count() {
    const ImGuiWindow* window = ImGui::FindWindowByName("toolbar");
    return window != nullptr ? window->DrawList->VtxBuffer.Size : -1;
}

// A window that sleeps until input comes: a test that scripts input frame by
// frame wakes it for the next one.
void keep_frames_coming() { glfwPostEmptyEvent(); }

// Xvfb runs no window manager, and maximising is a window manager's job.
// This stands in for one in that single job: it announces the maximised
// states on the root window, so the toolkit sends its request there, and
// answers a request by filling the screen with the window and marking it
// maximised. Its announcement goes when it does.
class MaximisingWindowManager {
public:
    MaximisingWindowManager() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        root_ = DefaultRootWindow(display_);
        state_ = XInternAtom(display_, "_NET_WM_STATE", False);
        maximized_[0] = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        maximized_[1] = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        check_atom_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        supported_atom_ = XInternAtom(display_, "_NET_SUPPORTED", False);
        check_window_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
        for (::Window target : {root_, check_window_}) {
            XChangeProperty(display_, target, check_atom_, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&check_window_), 1);
        }
        Atom supported[] = {state_, maximized_[0], maximized_[1]};
        XChangeProperty(display_, root_, supported_atom_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(supported), 3);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~MaximisingWindowManager() {
        if (display_ == nullptr) return;
        thread_ = {};
        XDeleteProperty(display_, root_, check_atom_);
        XDeleteProperty(display_, root_, supported_atom_);
        XDestroyWindow(display_, check_window_);
        XCloseDisplay(display_);
    }
    MaximisingWindowManager(const MaximisingWindowManager&) = delete;
    MaximisingWindowManager& operator=(const MaximisingWindowManager&) = delete;

    bool running() const { return display_ != nullptr; }

private:
    void serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            if (XPending(display_) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != ClientMessage || event.xclient.message_type != state_) continue;
            const ::Window window = event.xclient.window;
            const Screen* screen = DefaultScreenOfDisplay(display_);
            XMoveResizeWindow(display_, window, 0, 0, static_cast<unsigned>(screen->width),
                              static_cast<unsigned>(screen->height));
            XChangeProperty(display_, window, state_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(maximized_), 2);
            XFlush(display_);
        }
    }

    Display* display_;
    ::Window root_ = 0;
    ::Window check_window_ = 0;
    Atom state_ = 0;
    Atom maximized_[2] = {0, 0};
    Atom check_atom_ = 0;
    Atom supported_atom_ = 0;
    std::jthread thread_;  // last: it stops before the display closes
};

ImRect panel_rect(const char* name) {
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr && window->Active ? window->Rect() : ImRect(-1, -1, -1, -1);
}

class MainWindowTest : public testing::MainWindowFixture {};

TEST_F(MainWindowTest, OpensTitledVelmoraAt1280By800ShowsTheStatusAndCloses) {
    int frames = 0;
    int width = 0;
    int height = 0;
    int gl_major = 0;
    std::string title;
    std::string first_status;
    int vertices_with_ready = 0;
    int vertices_without_status = 0;
    MainWindowOptions options;
    options.after_frame = [&](GLFWwindow* window, DawApp& app) {
        ++frames;
        if (frames == 1) {
            keep_gl_driver_loaded();
            glfwGetWindowSize(window, &width, &height);
            gl_major = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR);
            title = x11_window_name(glfwGetX11Display(), glfwGetX11Window(window));
            first_status = app.status_text;
        } else if (frames == 3) {
            // Auto-sized panels settle over the first frames.
            vertices_with_ready = toolbar_vertex_count();
            app.status_text.clear();
        } else if (frames == 4) {
            vertices_without_status = toolbar_vertex_count();
        }
        return frames == 5;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);
    EXPECT_GE(gl_major, 3);
    EXPECT_EQ(title, "Velmora");
    EXPECT_EQ(first_status, "Ready");
    // Four vertices for each of the five letters of the status line.
    EXPECT_EQ(vertices_with_ready - vertices_without_status, 20);
}

TEST_F(MainWindowTest, UnsavedChangesKeepTheWindowOpenUntilTheExitIsConfirmed) {
    int frames = 0;
    bool prompt_open_after_close_request = false;
    MainWindowOptions options;
    // The prompt's Discard, in the third frame: the frame that confirms the
    // exit is the last.
    options.before_frame = [&](GLFWwindow*, DawApp& app) {
        if (frames == 2) app.unsaved_prompt.exit_confirmed = true;
    };
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        if (frames == 1) {
            keep_gl_driver_loaded();
            mark_dirty(app);
            return true;  // the close button
        }
        if (frames == 2)
            prompt_open_after_close_request = app.unsaved_prompt.show_unsaved_dialog && app.unsaved_prompt.pending_exit;
        return false;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(prompt_open_after_close_request);
    EXPECT_EQ(frames, 3);
}

// Space on the test JACK server: the demo song plays from the cursor and
// the cursor follows it; Space again pauses where it was.
TEST_F(MainWindowTest, SpacePlaysTheSongFromTheCursorAndPausesIt) {
    int frames = 0;
    int space_frame = 2;
    bool played = false;
    float cursor_while_playing = 0.0f;
    bool paused = false;
    float cursor_after_pause = -1.0f;
    std::string status;
    MainWindowOptions options;
    options.before_frame = [&](GLFWwindow*, DawApp&) {
        ImGui::GetIO().KeysDown[GLFW_KEY_SPACE] = frames + 1 == space_frame;
    };
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        if (frames == 1) keep_gl_driver_loaded();
        if (frames == 2) {
            played = app.live.playing && song_follows_transport(app);
            status = app.status_text;
        }
        // The cursor moves on while frames come.
        if (app.live.playing && app.cursor_beat > 0.5f && space_frame < frames) {
            cursor_while_playing = app.cursor_beat;
            space_frame = frames + 1;
        }
        if (space_frame == frames && frames > 2) {
            paused = !app.live.playing;
            cursor_after_pause = app.cursor_beat;
            return true;
        }
        return frames > 2000;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(played) << status;
    EXPECT_GT(cursor_while_playing, 0.5f);
    EXPECT_TRUE(paused);
    EXPECT_GE(cursor_after_pause, cursor_while_playing);
}

// R records (the song plays along from the cursor), R again stops.
TEST_F(MainWindowTest, RStartsAndStopsARecording) {
    int frames = 0;
    bool recorded = false;
    std::string status_while_recording;
    bool stopped = false;
    std::string status_after;
    MainWindowOptions options;
    options.before_frame = [&](GLFWwindow*, DawApp&) {
        ImGui::GetIO().KeysDown[GLFW_KEY_R] = frames + 1 == 2 || frames + 1 == 10;
    };
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        if (frames == 1) keep_gl_driver_loaded();
        if (frames == 2) {
            recorded = app.live.recording && app.live.playing;
            status_while_recording = app.status_text;
        }
        if (frames == 10) {
            stopped = !app.live.recording && !app.live.playing;
            status_after = app.status_text;
            return true;
        }
        return false;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(recorded) << status_while_recording;
    EXPECT_EQ(status_while_recording, "Recording...");
    EXPECT_TRUE(stopped);
    EXPECT_EQ(status_after, "Recording stopped");
}

// Ctrl+Z takes the last edit back and Ctrl+Y brings it again; Shift+Ctrl+Z
// is neither.
TEST_F(MainWindowTest, CtrlZUndoesAndCtrlYRedoesTheLastEdit) {
    int frames = 0;
    std::string first_before;
    std::string after_edit;
    std::string after_shift_z;
    std::string after_undo;
    std::string after_redo;
    MainWindowOptions options;
    options.before_frame = [&](GLFWwindow*, DawApp&) {
        ImGuiIO& io = ImGui::GetIO();
        const int frame = frames + 1;
        io.KeyCtrl = frame == 4 || frame == 6 || frame == 8;
        io.KeyShift = frame == 4;
        io.KeysDown[GLFW_KEY_Z] = frame == 4 || frame == 6;
        io.KeysDown[GLFW_KEY_Y] = frame == 8;
    };
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        const std::string first = app.project.tracks.at(0).name;
        if (frames == 1) keep_gl_driver_loaded();
        if (frames == 2) {
            first_before = first;
            move_track(app, 0, 1);
        }
        if (frames == 3) after_edit = first;
        if (frames == 5) after_shift_z = first;
        if (frames == 7) after_undo = first;
        if (frames < 9) return false;
        after_redo = first;
        // Else closing would wait for the unsaved-changes prompt.
        mark_clean(app);
        return true;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    ASSERT_NE(after_edit, first_before);
    EXPECT_EQ(after_shift_z, after_edit);
    EXPECT_EQ(after_undo, first_before);
    EXPECT_EQ(after_redo, after_edit);
}

// The window opens maximised (on a screen of 1600 by 1000), its panels
// take their widths, and dragging the sidebar's splitter widens it.
TEST_F(MainWindowTest, OpensMaximisedWithItsPanelsAndTheSidebarSplitterResizes) {
    MaximisingWindowManager window_manager;
    ASSERT_TRUE(window_manager.running());
    int frames = 0;
    int maximised_frame = 0;
    int window_width = 0;
    int window_height = 0;
    ImRect browser;
    ImRect mixer;
    ImRect central;
    float dragged_width = 0.0f;
    float grab_y = 0.0f;
    MainWindowOptions options;
    options.hooks_draw_continuously = false;
    options.before_frame = [&](GLFWwindow*, DawApp&) {
        if (maximised_frame == 0 || frames < maximised_frame + 2) return;
        // The splitter at the sidebar's right edge: grab, drag 80 to the right, let go.
        ImGuiIO& io = ImGui::GetIO();
        const int step = frames - maximised_frame;
        io.MousePos = ImVec2(step >= 4 ? 297.0f : 217.0f, grab_y);
        io.MouseDown[0] = step >= 3 && step < 6;
    };
    options.after_frame = [&](GLFWwindow* window, DawApp& app) {
        keep_frames_coming();
        ++frames;
        if (frames == 1) keep_gl_driver_loaded();
        if (maximised_frame == 0 && app.window.last_maximized) maximised_frame = frames;
        // The frame after: the toolkit read the new size before it began.
        if (maximised_frame != 0 && frames == maximised_frame + 1) {
            glfwGetWindowSize(window, &window_width, &window_height);
            browser = panel_rect(kProjectBrowserPanel);
            mixer = panel_rect(kMixerPanel);
            central = panel_rect(kCentralPanel);
            grab_y = central.GetCenter().y;
        }
        if (maximised_frame != 0 && frames == maximised_frame + 9) {
            dragged_width = panel_rect(kProjectBrowserPanel).GetWidth();
            return true;
        }
        return frames > 600;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    ASSERT_NE(maximised_frame, 0) << "never maximised";
    EXPECT_EQ(window_width, 1600);
    EXPECT_EQ(window_height, 1000);
    EXPECT_EQ(browser.Min.x, 0.0f);
    EXPECT_EQ(browser.GetWidth(), 220.0f);
    EXPECT_EQ(mixer.Max.x, 1600.0f);
    EXPECT_EQ(mixer.GetWidth(), 200.0f);
    EXPECT_EQ(central.Min.x, 220.0f);
    EXPECT_EQ(central.Max.x, 1400.0f);
    EXPECT_EQ(dragged_width, 300.0f);
}

// Nothing plays and no input comes: the window sleeps instead of drawing.
TEST_F(MainWindowTest, AnIdleWindowDrawsAlmostNoFrames) {
    std::atomic<int> frames{0};
    std::atomic<bool> measured{false};
    std::atomic<bool> closing{false};
    int idle_frames = -1;
    std::jthread clock([&] {
        // The window opens and settles first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const int before = frames.load();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        idle_frames = frames.load() - before;
        measured = true;
        // Wakes the window for the frame that ends the test.
        while (!closing) {
            glfwPostEmptyEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    MainWindowOptions options;
    options.hooks_draw_continuously = false;
    options.after_frame = [&](GLFWwindow*, DawApp&) {
        if (++frames == 1) keep_gl_driver_loaded();
        if (measured) closing = true;
        return closing.load();
    };

    const Result<void> ran = run_main_window(options);
    clock.join();

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_GE(idle_frames, 0);
    EXPECT_LE(idle_frames, 3);
}

TEST_F(MainWindowTest, CapitalisedRenderArgumentOpensTheWindow) {
    ASSERT_FALSE(top_level_window_shown("Velmora"));
    ChildProcess velmora(temp.path(), exec_body(VELMORA_EXECUTABLE, {"Render", "a", "b"}, {}));

    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown && velmora.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = top_level_window_shown("Velmora");
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(velmora.running()) << velmora.stderr_text();
    velmora.send(SIGTERM);
    velmora.wait();
    EXPECT_EQ(velmora.stderr_text().find("Render failed"), std::string::npos) << velmora.stderr_text();
}

}  // namespace
}  // namespace velmora
