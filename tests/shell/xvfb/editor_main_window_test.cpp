// A plug-in editor opened from the real main window, as its "Open UI"
// buttons will: the editor embeds and paints beside the window, and its own
// timers keep the otherwise sleeping window serving it.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "app/shell/daw_app.h"
#include "app/shell/main_window_view.h"
#include "app/shell/plugin_editor_window.h"
#include "shell/xvfb/main_window_fixture.h"
#include "support/effect_slots.h"
#include "support/x11_observer.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kEditorColour = 0x3366CC;

// Wakes the window once a second, so a window that failed to wake for the
// editor still reaches the end of the test (slowly, and failing it).
class SlowWaker {
public:
    SlowWaker()
        : thread_([this](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              while (!wake_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; })) {
                  if (stop.stop_requested()) return;
                  glfwPostEmptyEvent();
              }
          }) {}

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

class EditorInMainWindow : public testing::MainWindowFixture {};

TEST_F(EditorInMainWindow, TheEditorPaintsAndItsTimersKeepTheSleepingWindowGoing) {
    testing::ScopedEnv no_script("VELMORA_TEST_EDITOR_SIZES", std::nullopt);
    const std::filesystem::path module(VELMORA_TEST_EDITOR_CLAP);
    std::filesystem::create_directories(temp / "synths/editor");
    std::filesystem::copy(module, temp / "synths/editor" / module.filename());
    const std::string stored = "synths/editor/" + module.filename().string();

    testing::Observer x;
    ASSERT_NE(x.display, nullptr);
    std::optional<SlowWaker> waker;
    std::optional<Clock::time_point> opened_at;
    bool painted = false;
    int frames_while_open = 0;
    std::optional<std::uint64_t> shown_before_rename;
    std::optional<std::uint64_t> shown_after_rename;
    const Clock::time_point started = Clock::now();

    MainWindowOptions options;
    options.hooks_draw_continuously = false;
    options.before_frame = [&](GLFWwindow*, DawApp& app) {
        if (waker) return;
        waker.emplace();
        app.project.tracks[0].effects = {testing::effect_slot(stored)};
        // What a panel's "Open UI" button does.
        app.plugin_editors.plugin_editor_target = PluginEditorTarget::effect(0, 0);
        app.plugin_editors.plugin_ui_open = true;
    };
    options.after_frame = [&](GLFWwindow* window, DawApp& app) {
        const PluginEditorWindow* editor = app.plugin_editors.plugin_editor_window.get();
        if (editor == nullptr) {
            // An editor that never opens ends the test after ten seconds.
            if (Clock::now() - started < std::chrono::seconds(10)) return false;
            mark_clean(app);
            waker.reset();
            return true;
        }
        const auto now = Clock::now();
        if (!opened_at) opened_at = now;
        const ::Window gui_parent = editor->child_window ? editor->child_window->id : editor->host_window.id;
        for (const ::Window window : x.children_of(gui_parent))
            painted = painted || x.pixel(window, 5, 5) == kEditorColour;
        // Frames after the first half second: only the editor's timers wake
        // the window then (nothing else moves, and no input comes).
        if (now - *opened_at > std::chrono::milliseconds(500)) ++frames_while_open;
        // The main window keeps drawing beside the editor: a renamed track
        // shows. (An editor that leaves its own OpenGL context current, or
        // none, would freeze it.)
        if (!shown_before_rename && now - *opened_at > std::chrono::milliseconds(1000)) {
            shown_before_rename = x.image_hash(glfwGetX11Window(window));
            if (shown_before_rename) app.project.tracks[2].name = "Renamed while editing";
        } else if (shown_before_rename && !shown_after_rename && now - *opened_at > std::chrono::milliseconds(2000)) {
            shown_after_rename = x.image_hash(glfwGetX11Window(window));
        }
        if (now - *opened_at < std::chrono::milliseconds(2500)) return false;
        mark_clean(app);
        waker.reset();
        return true;
    };
    const Result<void> ran = run_main_window(options);
    ASSERT_TRUE(ran.ok()) << ran.error();
    ASSERT_TRUE(opened_at.has_value()) << "the editor opened";
    EXPECT_TRUE(painted) << "the editor painted its colour in its window";
    ASSERT_TRUE(shown_before_rename.has_value()) << "the main window was viewable";
    ASSERT_TRUE(shown_after_rename.has_value()) << "the main window was viewable";
    EXPECT_NE(*shown_before_rename, *shown_after_rename) << "the main window drew the new name";
    // Two seconds of a redraw timer are dozens of frames; a window sleeping
    // through them would draw about two (the slow waker's).
    EXPECT_GE(frames_while_open, 20);
}

}  // namespace
}  // namespace velmora
