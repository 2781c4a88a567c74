// The main window on a real X server (the test runs under xvfb-run): its
// size, title, status line and closing, and the executable opening it.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "app/model/json_codec.h"
#include "app/project/settings_file.h"
#include "app/shell/daw_app.h"
#include "app/shell/main_window_view.h"
#include "shell/child_process.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::ChildProcess;
using testing::exec_body;
using testing::ScopedCwd;
using testing::ScopedEnv;
using testing::TempFolder;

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

// Mesa's DRI driver is unloaded when GLFW ends, and LeakSanitizer then finds
// blocks only that driver's globals pointed to, in a module it can no longer
// name (so no suppression pattern can match them). Keeping the loaded driver
// mapped keeps those blocks reachable; leaks of our own still show.
void keep_gl_driver_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

int main_window_vertex_count() {
    const ImGuiWindow* window = ImGui::FindWindowByName("##main_window");
    return window != nullptr ? window->DrawList->VtxBuffer.Size : -1;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window's application would play the start-up sound on
        // whatever device this machine has.
        SettingsState settings;
        settings.play_startup_sound = false;
        testing::write_text(temp / "appdata" / kSettingsFolderName / kSettingsFileName, json::to_json(settings));
    }

    TempFolder temp;
    ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    ScopedEnv home{"HOME", (temp / "home").string()};
    ScopedCwd cwd{temp.path()};
};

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
            vertices_with_ready = main_window_vertex_count();
            app.status_text.clear();
        } else if (frames == 2) {
            vertices_without_status = main_window_vertex_count();
        }
        return frames == 3;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(frames, 3);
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
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        if (frames == 1) {
            keep_gl_driver_loaded();
            app.mark_dirty();
            return true;  // the close button
        }
        if (frames == 2) prompt_open_after_close_request = app.show_unsaved_dialog && app.pending_exit;
        // The prompt's Discard: the frame that confirms the exit is the last.
        if (frames == 3) app.exit_confirmed = true;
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
            played = app.playing && app.song_follows_transport();
            status = app.status_text;
        }
        // The cursor moves on while frames come.
        if (app.playing && app.cursor_beat > 0.5f && space_frame < frames) {
            cursor_while_playing = app.cursor_beat;
            space_frame = frames + 1;
        }
        if (space_frame == frames && frames > 2) {
            paused = !app.playing;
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
            recorded = app.recording && app.playing;
            status_while_recording = app.status_text;
        }
        if (frames == 10) {
            stopped = !app.recording && !app.playing;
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
