// What the window's frame loop asks the toolkit before it sleeps, in a
// headless toolkit context: whether a frame saw input, and whether windows
// just opened still take shape, for a few frames only.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "app/shell/toolkit_settle_view.h"
#include "support/headless_imgui.h"

namespace velmora {
namespace {

TEST(ToolkitSettle, EachKindOfInputCountsAndAQuietFrameDoesNot) {
    struct Case {
        const char* name;
        std::function<void(ImGuiIO&)> input;
        bool seen;
    };
    const Case cases[] = {
        {"nothing", [](ImGuiIO&) {}, false},
        {"pointer moved", [](ImGuiIO& io) { io.MousePos = ImVec2(12.0f, 10.0f); }, true},
        {"button down", [](ImGuiIO& io) { io.MouseDown[0] = true; }, true},
        {"right button down", [](ImGuiIO& io) { io.MouseDown[1] = true; }, true},
        {"wheel", [](ImGuiIO& io) { io.MouseWheel = -1.0f; }, true},
        {"key down", [](ImGuiIO& io) { io.KeysDown[65] = true; }, true},
        {"text", [](ImGuiIO& io) { io.AddInputCharacter('a'); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HeadlessImGui imgui;
        imgui.io().MousePos = ImVec2(10.0f, 10.0f);
        imgui.frame([] {});
        imgui.frame([] {});
        c.input(imgui.io());
        bool seen = false;
        imgui.frame([&] { seen = toolkit_saw_input(); });
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(ToolkitSettle, LettingGoOfAButtonOrKeyCounts) {
    testing::HeadlessImGui imgui;
    imgui.io().MouseDown[0] = true;
    imgui.io().KeysDown[65] = true;
    imgui.frame([] {});
    imgui.frame([] {});
    imgui.io().MouseDown[0] = false;
    bool button_up_seen = false;
    imgui.frame([&] { button_up_seen = toolkit_saw_input(); });
    imgui.io().KeysDown[65] = false;
    bool key_up_seen = false;
    imgui.frame([&] { key_up_seen = toolkit_saw_input(); });
    EXPECT_TRUE(button_up_seen);
    EXPECT_TRUE(key_up_seen);
}

// A panel of fixed place and size, drawing `inside` within it.
void panel(const std::function<void()>& inside = [] {}) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
    ImGui::Begin("panel");
    inside();
    ImGui::End();
}

// A headless toolkit whose panel has appeared and settled.
struct SettledPanel : ::testing::Test {
    SettledPanel() {
        for (int i = 0; i < 3; ++i) imgui.frame([] { panel(); });
        EXPECT_FALSE(toolkit_windows_settling());
    }
    testing::HeadlessImGui imgui;
};

TEST_F(SettledPanel, APopupSettlesOnceDrawnAndFittedAndStaysSettled) {
    bool open_now = true;
    bool drawn = false;
    const auto draw = [&] {
        panel([&] {
            if (open_now) ImGui::OpenPopup("menu");
            open_now = false;
            drawn = false;
            if (ImGui::BeginPopup("menu")) {
                ImGui::TextUnformatted("Some item");
                drawn = !ImGui::GetCurrentWindow()->Hidden;
                ImGui::EndPopup();
            }
        });
    };
    imgui.frame(draw);
    EXPECT_FALSE(drawn) << "the toolkit shows it from its second frame";
    EXPECT_TRUE(toolkit_windows_settling());
    int frames = 0;
    while (toolkit_windows_settling() && frames < 10) {
        imgui.frame(draw);
        ++frames;
    }
    EXPECT_TRUE(drawn);
    EXPECT_LE(frames, 3);
    for (int quiet = 0; quiet < 3; ++quiet) {
        imgui.frame(draw);
        EXPECT_FALSE(toolkit_windows_settling());
    }
}

// A popup opened in a frame that began no window for it (a menu opened
// while another was open begins in the next one): it counts for that frame
// and the next, then no longer keeps frames coming.
TEST_F(SettledPanel, APopupNotBegunCountsForTwoFramesOnly) {
    imgui.frame([] { panel([] { ImGui::OpenPopup("never_begun"); }); });
    EXPECT_TRUE(toolkit_windows_settling());
    imgui.frame([] { panel(); });
    EXPECT_TRUE(toolkit_windows_settling());
    imgui.frame([] { panel(); });
    EXPECT_FALSE(toolkit_windows_settling());
}

}  // namespace
}  // namespace velmora
