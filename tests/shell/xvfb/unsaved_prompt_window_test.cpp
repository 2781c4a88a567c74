// The Unsaved Changes prompt in the real window: closing it with unsaved
// changes shows the prompt, and its Discard button closes the window
// without saving.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <filesystem>
#include <optional>

#include "app/shell/daw_app.h"
#include "app/shell/main_window_view.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"
#include "support/drawn_labels.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::find_drawn_label;
using testing::keep_gl_driver_loaded;

// Drives the real main window through two hooks that share the test's local variables: after_frame
// asks for the close and looks for the prompt among the drawn labels, and before_frame turns the
// button it found into a mouse click. The loop ends either through that click or by force after
// 300 frames, and the checks at the end tell the two apart.
class UnsavedPromptWindowTest : public testing::MainWindowFixture {};

TEST_F(UnsavedPromptWindowTest, ClosingWithUnsavedChangesAsksAndDiscardClosesWithoutSaving) {
    constexpr int kGiveUpFrame = 300;
    const std::filesystem::path project_folder = temp / "Song";
    int frames = 0;
    bool prompt_seen = false;
    std::optional<ImVec2> discard;
    int press_frame = -1;
    bool gave_up = false;

    MainWindowOptions options;
    options.before_frame = [&](GLFWwindow*, DawApp& app) {
        ImGuiIO& io = ImGui::GetIO();
        if (frames >= kGiveUpFrame) {
            gave_up = true;
            // Lets the loop end when the click never closes the window, so the test fails on
            // gave_up instead of hanging.
            app.unsaved_prompt.exit_confirmed = true;
        }
        if (!discard) return;
        // If the button is found when frames is 5, press_frame becomes 6: this frame only hovers,
        // the next holds the button down, and the one at 7 releases it, which completes the click.
        if (press_frame < 0) press_frame = frames + 1;  // hover first, then press
        io.MousePos = *discard;
        io.MouseDown[0] = frames == press_frame;
    };
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        if (frames == 1) {
            keep_gl_driver_loaded();
            app.project_path = project_folder.string();
            mark_dirty(app);
            return true;  // the window's close button
        }
        if (find_drawn_label("Current project has unsaved changes.")) prompt_seen = true;
        if (!discard && prompt_seen) {
            if (const auto button = find_drawn_label("Discard")) discard = button->centre();
        }
        return false;
    };

    const Result<void> ran = run_main_window(options);

    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(prompt_seen);
    EXPECT_TRUE(discard.has_value());
    EXPECT_FALSE(gave_up) << "the window closed only when the test forced it";
    EXPECT_FALSE(std::filesystem::exists(project_folder / "project.json")) << "Discard saves nothing";
}

}  // namespace
}  // namespace velmora
