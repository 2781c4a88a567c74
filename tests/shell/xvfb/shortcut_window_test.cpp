// The keyboard shortcuts in the real main window on a real X server: keys
// are injected where the toolkit reads its input, letters are matched by the
// layout's key names, and the test checks what the user gets (files, the
// transport, the status line).

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/main_window_view.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"
#include "support/scripted_file_picker.h"
#include "support/temp_folder.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::keep_gl_driver_loaded;

// The input of one frame.
struct Keys {
    bool ctrl = false;
    bool shift = false;
    std::vector<int> down;
    // Characters typed in this frame, as the toolkit receives them.
    std::vector<unsigned> typed;
    std::optional<ImVec2> pointer;
    bool button = false;
};

// A window run whose frames follow a script: `input` gives frame n's keys
// (n from 1), `after` looks at the application after it and returns true to
// close the window. The application is marked clean before closing, so no
// prompt holds the window open.
Result<void> run_script(std::function<Keys(int frame, DawApp&)> input, std::function<bool(int frame, DawApp&)> after) {
    int frames = 0;
    MainWindowOptions options;
    options.before_frame = [&](GLFWwindow*, DawApp& app) {
        const Keys keys = input(frames + 1, app);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = keys.ctrl;
        io.KeyShift = keys.shift;
        for (bool& down : io.KeysDown) down = false;
        for (const int key : keys.down) io.KeysDown[key] = true;
        for (const unsigned c : keys.typed) io.AddInputCharacter(c);
        if (keys.pointer) io.MousePos = *keys.pointer;
        io.MouseDown[0] = keys.button;
    };
    options.after_frame = [&](GLFWwindow*, DawApp& app) {
        ++frames;
        if (frames == 1) keep_gl_driver_loaded();
        const bool done = after(frames, app) || frames > 3000;
        if (done) mark_clean(app);
        return done;
    };
    return run_main_window(options);
}

class ShortcutWindowTest : public testing::MainWindowFixture {};

TEST_F(ShortcutWindowTest, CtrlSWritesTheProjectFile) {
    const fs::path folder = temp / "song";
    bool written = false;
    const Result<void> ran = run_script(
        [](int frame, DawApp&) {
            Keys keys;
            if (frame == 3) keys = {.ctrl = true, .down = {GLFW_KEY_S}};
            return keys;
        },
        [&](int frame, DawApp& app) {
            if (frame == 1) app.project_path = folder.string();
            if (frame == 3) written = fs::exists(folder / "project.json");
            return frame == 3;
        });
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(written);
}

TEST_F(ShortcutWindowTest, CtrlShiftSOnlyWritesTheChosenFolder) {
    const fs::path open = temp / "open";
    const fs::path chosen = temp / "chosen";
    auto picker = std::make_shared<testing::ScriptedFilePicker>();
    picker->queue(chosen.string());
    std::string project_path_after;
    const Result<void> ran = run_script(
        [](int frame, DawApp&) {
            Keys keys;
            if (frame == 3) keys = {.ctrl = true, .shift = true, .down = {GLFW_KEY_S}};
            return keys;
        },
        [&](int frame, DawApp& app) {
            if (frame == 1) {
                app.project_path = open.string();
                app.file_picker = picker;
            }
            if (frame == 3) project_path_after = app.project_path;
            return frame == 3;
        });
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_EQ(picker->questions().size(), 1u);
    EXPECT_TRUE(fs::exists(chosen / "project.json"));
    EXPECT_FALSE(fs::exists(open / "project.json")) << "Save As saved over the open project first";
    EXPECT_EQ(fs::path(project_path_after), chosen);
}

// Space on the test JACK server: the song plays from the cursor, and Space
// again pauses it.
TEST_F(ShortcutWindowTest, SpacePlaysTheSongAndPausesIt) {
    bool played = false;
    std::string status_when_played;
    int pause_frame = 0;
    bool paused = false;
    std::string status_after;
    const Result<void> ran = run_script(
        [&](int frame, DawApp&) {
            Keys keys;
            if (frame == 3 || frame == pause_frame) keys.down = {GLFW_KEY_SPACE};
            return keys;
        },
        [&](int frame, DawApp& app) {
            if (frame == 1) app.cursor_beat = 2.0f;
            if (frame == 3) {
                played = app.live.playing && app.engine->song_playing.load();
                status_when_played = app.status_text;
                pause_frame = frame + 10;
            }
            if (frame == pause_frame) {
                paused = !app.live.playing && !app.engine->song_playing.load();
                status_after = app.status_text;
                return true;
            }
            return false;
        });
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(played) << status_when_played;
    EXPECT_TRUE(paused);
    EXPECT_EQ(status_after, "Paused");
}

// The tempo field turned into a text field (Ctrl+click): "R" typed there
// goes into the field and records nothing.
TEST_F(ShortcutWindowTest, RTypedIntoATextFieldRecordsNothing) {
    enum class Stage { Search, Press, Release, Type, Check };
    Stage stage = Stage::Search;
    float x = 0.0f;
    ImVec2 found;
    bool was_typing = false;
    bool recording = true;
    std::string status;
    const Result<void> ran = run_script(
        [&](int, DawApp&) {
            Keys keys;
            const ImGuiWindow* toolbar = ImGui::FindWindowByName("toolbar");
            switch (stage) {
                case Stage::Search:
                    // Along the first row of the bar, where the tempo field is.
                    if (toolbar != nullptr) {
                        keys.pointer = ImVec2(toolbar->Pos.x + x, toolbar->Pos.y + toolbar->WindowPadding.y + 8.0f);
                    }
                    break;
                case Stage::Press:
                    keys = {.ctrl = true, .pointer = found, .button = true};
                    break;
                case Stage::Release:
                    keys = {.ctrl = true, .pointer = found};
                    break;
                case Stage::Type:
                    keys = {.down = {GLFW_KEY_R}, .typed = {'r'}, .pointer = found};
                    break;
                case Stage::Check:
                    keys = {.pointer = found};
                    break;
            }
            return keys;
        },
        [&](int, DawApp& app) {
            const ImGuiWindow* toolbar = ImGui::FindWindowByName("toolbar");
            switch (stage) {
                case Stage::Search:
                    if (toolbar != nullptr && GImGui->HoveredId == ImHashStr("##tempo", 0, toolbar->ID)) {
                        found = GImGui->IO.MousePos;
                        stage = Stage::Press;
                    }
                    x += 4.0f;
                    return toolbar != nullptr && x > toolbar->Size.x;
                case Stage::Press:
                    stage = Stage::Release;
                    return false;
                case Stage::Release:
                    stage = Stage::Type;
                    return false;
                case Stage::Type:
                    stage = Stage::Check;
                    return false;
                case Stage::Check:
                    was_typing = ImGui::GetIO().WantTextInput;
                    recording = app.live.recording || app.live.playing;
                    status = app.status_text;
                    return true;
            }
            return true;
        });
    ASSERT_TRUE(ran.ok()) << ran.error();
    ASSERT_EQ(stage, Stage::Check) << "the tempo field was not found";
    EXPECT_TRUE(was_typing);
    EXPECT_FALSE(recording) << status;
    EXPECT_NE(status, "Recording...");
}

}  // namespace
}  // namespace velmora
