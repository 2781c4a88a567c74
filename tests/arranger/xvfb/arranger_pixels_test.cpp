// The arranger drawn into a real OpenGL framebuffer: the demo's six clip
// rows in the track palette, and a clip moved by pointer input fed through
// the toolkit between its input reading and the frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/arranger/arranger_view.h"
#include "app/shell/daw_app.h"
#include "shell/xvfb/gl_harness.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::GlHarness;
using testing::Pixel;

constexpr int kWidth = 900;
constexpr int kHeight = 640;

class ArrangerPixels : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<GlHarness>(kWidth, kHeight);
        ASSERT_TRUE(harness->ready()) << "no OpenGL window on this display";
        app = std::make_unique<DawApp>();
        app->textures.texture_store = make_gl_texture_store();
    }
    void TearDown() override {
        if (harness) harness->save(std::filesystem::path(::testing::TempDir()) / "arranger_pixels.png");
        app.reset();  // its textures go while the context lives
        harness.reset();
    }

    void frame(const std::function<void(ImGuiIO&)>& input = {}) {
        harness->frame(
            *app, {0, 0, 0},
            [&] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGui::Begin("arranger", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
                draw_arranger(*app);
                ImGui::End();
            },
            input);
    }

    // A point of the row's clip header strip at the beat (zoom 1, no scroll).
    ImVec2 header_strip(float beat, std::size_t row) const {
        const CanvasRect& c = app->arranger_input.arranger_canvas;
        return {c.x0 + 160.0f + beat * 22.0f, c.y0 + 24.0f + 52.0f * static_cast<float>(row) + 7.0f};
    }

    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    std::unique_ptr<GlHarness> harness;
    std::unique_ptr<DawApp> app;
};

Pixel rgb(Rgba8 c) { return {c.r, c.g, c.b}; }
// Under the odd bars' shading (black at alpha 28).
Pixel shaded(Rgba8 c) {
    const auto dim = [](int v) { return static_cast<int>(v * (1.0 - 28.0 / 255.0) + 0.5); };
    return {dim(c.r), dim(c.g), dim(c.b)};
}

TEST_F(ArrangerPixels, TheDemosSixClipRowsShowInThePaletteColours) {
    ASSERT_EQ(app->project.tracks.size(), 6u);
    frame();
    frame();
    for (std::size_t t = 0; t < 6; ++t) {
        // The header strip over the black lane: the palette colour itself,
        // shaded in the second bar.
        const ImVec2 first_bar = header_strip(2.5f, t);
        const ImVec2 second_bar = header_strip(5.0f, t);
        testing::expect_near(harness->at(static_cast<int>(first_bar.x), static_cast<int>(first_bar.y + 4.0f)),
                             rgb(track_color(t)), "clip header strip, first bar");
        testing::expect_near(harness->at(static_cast<int>(second_bar.x), static_cast<int>(second_bar.y)),
                             shaded(track_color(t)), "clip header strip, second bar");
    }
}

TEST_F(ArrangerPixels, AClipDraggedByThePointerMovesAndIsPaintedWhereItWent) {
    frame();
    frame();
    // Track 1's clip (beats 0 to 8) grabbed in its middle and dragged 8 beats right.
    const ImVec2 grab = header_strip(4.0f, 1);
    const auto pointer = [&](ImVec2 at, bool down) {
        frame([&](ImGuiIO& io) {
            io.MousePos = at;
            io.MouseDown[0] = down;
        });
    };
    pointer(grab, false);
    pointer(grab, true);
    pointer({grab.x + 88.0f, grab.y}, true);
    pointer({grab.x + 176.0f, grab.y}, true);
    pointer({grab.x + 176.0f, grab.y}, false);
    frame();

    EXPECT_NEAR(app->project.tracks[1].clips.at(0).start_beats, 8.0f, 1e-3f);
    const ImVec2 moved = header_strip(11.5f, 1);
    testing::expect_near(harness->at(static_cast<int>(moved.x), static_cast<int>(moved.y)), rgb(track_color(1)),
                         "moved clip");
    const ImVec2 left_behind = header_strip(5.0f, 1);
    testing::expect_near(harness->at(static_cast<int>(left_behind.x), static_cast<int>(left_behind.y)), {0, 0, 0},
                         "where the clip was");
}

}  // namespace
}  // namespace velmora
