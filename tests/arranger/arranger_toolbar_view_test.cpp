// The arranger's control rows in a headless toolkit context (no window, no
// GL): clicks on the tool buttons and the clip label box change what they
// show.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "app/arranger/arranger_menus_view.h"
#include "support/empty_project.h"
#include "support/headless_imgui.h"
#include "support/sectioned_song.h"
#include "support/sandboxed_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/performance/auto_slice_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

class ToolbarView : public testing::SandboxedApp {
protected:
    testing::HeadlessImGui imgui{ImVec2(1280.0f, 800.0f)};

    // One frame drawing `body` in a window, with the pointer as given; the
    // rectangle of the last item drawn.
    ImVec4 frame(const std::function<void()>& body, ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 200));
        ImGui::Begin("arranger", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
        return ImVec4(min.x, min.y, max.x, max.y);
    }

    // Draws once to find the item, then presses and releases on its middle.
    // The tools row as the arranger draws it: a click on Auto Performance
    // builds the layout once the row is drawn.
    const std::function<void()> tools_row = [this] {
        if (draw_arranger_tools(app)) build_auto_performance(app);
    };

    ImVec4 click(const std::function<void()>& body) {
        const ImVec4 rect = frame(body, ImVec2(-1, -1), false);
        const ImVec2 middle((rect.x + rect.z) / 2.0f, (rect.y + rect.w) / 2.0f);
        frame(body, middle, false);
        frame(body, middle, true);
        frame(body, middle, false);
        return rect;
    }
};

TEST_F(ToolbarView, ToolButtonMakesItsToolTheArrangersTool) {
    struct Case {
        ArrangerTool tool;
        const char* icon;
    };
    for (const Case c : {Case{ArrangerTool::Slice, "scissors.svg"}, Case{ArrangerTool::DrawMidi, "arranger-write.svg"},
                         Case{ArrangerTool::SelectBox, "arranger-box-select.svg"}}) {
        const ImVec4 rect = click([&] { draw_tool_button(app, c.tool, c.icon); });
        EXPECT_EQ(app.arranger_view.arranger_tool, c.tool) << arranger_tool_label(c.tool);
        EXPECT_GE(rect.z - rect.x, 110.0f);
        EXPECT_GE(rect.w - rect.y, 22.0f);
    }
    // A pointer that never presses changes nothing.
    frame(tools_row, ImVec2(5, 5), false);
    EXPECT_EQ(app.arranger_view.arranger_tool, ArrangerTool::SelectBox);
}

TEST_F(ToolbarView, AnIconButtonWithoutCaptionDrawsAndClicks) {
    bool clicked = false;
    const std::function<void()> button = [&] {
        clicked = draw_icon_text_button(app, "bare", "play.svg", std::string_view(), 0xFFFFFFFFu, 12.0f, 24.0f, 18.0f,
                                        std::nullopt) ||
                  clicked;
    };
    const ImVec4 rect = click(button);
    EXPECT_GE(rect.z - rect.x, 24.0f);
    EXPECT_TRUE(clicked);
}

TEST_F(ToolbarView, ClipLabelBoxShowsAndStoresTheInverse) {
    ASSERT_TRUE(app.settings.show_clip_labels);
    const ImVec4 rect = click([&] { draw_clip_label_toggle(app); });
    EXPECT_FALSE(app.settings.show_clip_labels);
    // At the right end of its row.
    EXPECT_GT(rect.x, 600.0f);
    click([&] { draw_clip_label_toggle(app); });
    EXPECT_TRUE(app.settings.show_clip_labels);
    EXPECT_FALSE(app.dirty);
}

TEST_F(ToolbarView, AutoPerformanceButtonBuildsTheLayoutAsOneUndoStep) {
    testing::make_project_empty(app);
    app.project.tracks = testing::sectioned_song();
    sync_tracks_to_engine(app);
    mark_clean(app);

    const ImVec4 rect = click(tools_row);

    EXPECT_GT(rect.z, rect.x);
    EXPECT_EQ(app.status_text,
              "Smart performance layout built 2 section(s), created 1 slice(s), configured 4 clip(s), and enabled 2 "
              "loop pad(s)");
    EXPECT_EQ(app.project.tracks[1].clips.size(), 2u);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
    EXPECT_TRUE(app.dirty);

    // A second click finds the same sections and cuts nothing more.
    click(tools_row);
    EXPECT_EQ(app.project.tracks[1].clips.size(), 2u);
    EXPECT_EQ(app.project.tracks[0].clips.size(), 2u);
}

TEST_F(ToolbarView, AutoPerformanceWithNothingToDoSaysSo) {
    testing::make_project_empty(app);
    app.project.tracks.resize(2);
    sync_tracks_to_engine(app);
    mark_clean(app);

    click(tools_row);

    EXPECT_EQ(app.status_text, "Smart performance build found no useful section changes");
    EXPECT_TRUE(app.history.undo_stack.empty());
    EXPECT_FALSE(app.dirty);
}

}  // namespace
}  // namespace velmora
