// Commands started in the window end with a status text, never with the
// window: the guard itself, an edit cut short, and whole headless frames in
// which a shortcut and a dialog's button run out of memory.

#include "app/shell/window_command_guard.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/shell/daw_app.h"
#include "app/export/export_dialog_view.h"
#include "app/shell/main_frame_view.h"
#include "support/empty_project.h"
#include "support/headless_imgui.h"
#include "support/temp_folder.h"
#include "support/throwing_file_picker.h"
#include "app/project_commands/undo_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {
namespace {

class WindowCommands : public ::testing::Test {
protected:
    WindowCommands() {
        app.file_picker = picker;
        testing::make_project_empty(app);
        clear_undo_history(app);
        mark_clean(app);
    }

    // One whole frame of the main window; `before` runs inside it first.
    void frame(const std::function<void()>& before = {}) {
        imgui.frame([&] {
            if (before) before();
            update_frame(app, WindowReport{});
        });
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    testing::ScopedEnv home{"HOME", (temp / "home").string()};
    testing::ScopedCwd cwd{temp.path()};
    DawApp app;
    std::shared_ptr<testing::ThrowingFilePicker> picker = std::make_shared<testing::ThrowingFilePicker>();
    testing::HeadlessImGui imgui;
};

TEST_F(WindowCommands, WhatEscapesACommandBecomesItsStatusText) {
    struct Case {
        std::function<void()> command;
        const char* status;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "Save failed: Out of memory"},
        {[] { throw std::runtime_error("disk gone"); }, "Save failed: disk gone"},
        {[] { throw 42; }, "Save failed: Unexpected error"},
    };
    for (const Case& c : cases) {
        app.status_text = "Ready";
        EXPECT_FALSE(run_window_command(app, "Save", c.command));
        EXPECT_EQ(app.status_text, c.status);
    }
    app.status_text = "Ready";
    EXPECT_TRUE(run_window_command(app, "Save", [] {}));
    EXPECT_EQ(app.status_text, "Ready");
}

TEST_F(WindowCommands, AnEditCutShortKeepsItsPartAsOneUndoStep) {
    const bool ran = run_window_command(app, "Add Track", [&] {
        edit_project(app, UndoStep::Snapshot, EngineChange::none(), [](ProjectState& edited) {
            edited.tracks.emplace_back();
            if (!edited.tracks.empty()) throw std::bad_alloc();
            return true;
        });
    });

    EXPECT_FALSE(ran);
    EXPECT_EQ(app.status_text, "Add Track failed: Out of memory");
    // What the edit did so far is unsaved work, and one Undo takes it back.
    EXPECT_EQ(app.project.tracks.size(), 1u);
    EXPECT_TRUE(app.dirty);
    ASSERT_EQ(app.history.undo_stack.size(), 1u);
    undo(app);
    EXPECT_TRUE(app.project.tracks.empty());
}

TEST_F(WindowCommands, AShortcutThatRunsOutOfMemoryLeavesTheWindowRunning) {
    frame();
    ImGuiIO& io = imgui.io();
    io.KeyCtrl = true;
    io.KeyShift = true;
    io.KeysDown[GLFW_KEY_S] = true;
    frame();
    io.KeysDown[GLFW_KEY_S] = false;
    io.KeyCtrl = false;
    io.KeyShift = false;

    EXPECT_EQ(picker->questions, 1);
    EXPECT_EQ(app.status_text, "Shortcut failed: Out of memory");
    EXPECT_FALSE(app.dirty);
    // Later frames run as before.
    frame();
    frame();
    EXPECT_EQ(app.status_text, "Shortcut failed: Out of memory");
}

TEST_F(WindowCommands, AButtonThatThrowsWhileItsDialogDrawsLeavesTheDialogWorking) {
    app.export_dialog.show_export_dialog = true;
    frame();
    const ImGuiWindow* dialog = ImGui::FindWindowByName(kExportWindowTitle);
    ASSERT_NE(dialog, nullptr);
    const ImGuiID choose_folder = ImHashStr("##icon_text_button", 0, ImHashStr("Choose Folder", 0, dialog->ID));

    // The button acts in the middle of the dialog's drawing: the frame must
    // still end with every window it began ended, or the toolkit stops it.
    for (int press = 1; press <= 2; ++press) {
        frame([&] { ImGui::ActivateItem(choose_folder); });
        frame();
        EXPECT_EQ(picker->questions, press);
        EXPECT_EQ(app.status_text, "Command failed: Out of memory");
        app.status_text.clear();
    }
    EXPECT_TRUE(app.export_dialog.show_export_dialog);
    frame();
    EXPECT_TRUE(ImGui::FindWindowByName(kExportWindowTitle)->Active);
}

}  // namespace
}  // namespace velmora
