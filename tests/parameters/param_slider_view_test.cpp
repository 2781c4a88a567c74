// The parameter slider in headless frames: tinted sliders paint their own
// accent shades, and the tint stays inside them.

#include <gtest/gtest.h>

#include <set>

#include "app/parameters/accent_shades.h"
#include "app/parameters/param_slider_view.h"
#include "support/headless_imgui.h"

namespace velmora {
namespace {

// Every vertex colour the frame drew.
std::set<ImU32> drawn_colours(const ImDrawData* data) {
    std::set<ImU32> colours;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& vertex : data->CmdLists[l]->VtxBuffer) colours.insert(vertex.col);
    }
    return colours;
}

TEST(ParamSlider, EachTintedSliderShowsItsOwnAccentAndTheNextWidgetKeepsThePanelsLook) {
    testing::HeadlessImGui imgui;
    const Rgba8 red = opaque(237, 74, 55);
    const Rgba8 blue = opaque(59, 170, 235);
    float a = 0.25f;
    float b = 2.0f;  // outside the range: shown at the end, left alone
    float c = 0.5f;
    ImVec4 frame_after;
    const ImVec4 frame_before = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin("panel");
        param_slider("##a", a, 0.0f, 1.0f, red);
        param_slider("##b", b, 0.0f, 1.0f, blue);
        frame_after = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
        param_slider("##c", c, 0.0f, 1.0f, std::nullopt);
        ImGui::End();
    };
    const ImDrawData* data = imgui.frame(draw);
    const std::set<ImU32> colours = drawn_colours(data);
    EXPECT_TRUE(colours.contains(to_im_color(slider_shades(red).resting)));
    EXPECT_TRUE(colours.contains(to_im_color(slider_shades(blue).resting)));
    EXPECT_TRUE(colours.contains(ImGui::ColorConvertFloat4ToU32(frame_before)));
    EXPECT_EQ(frame_after.x, frame_before.x);
    EXPECT_EQ(frame_after.w, frame_before.w);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(a, 0.25f);
}

}  // namespace
}  // namespace velmora
