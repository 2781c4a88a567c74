// Premultiplied drawing, read back from a real OpenGL framebuffer: fills,
// the wallpaper at its opacity, a track colour, text and the transport bar's
// icons, each drawn in one toolkit frame of a hidden window.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/theme_view.h"
#include "app/transport/transport_bar_view.h"
#include "app/shell/wallpaper.h"
#include "support/temp_folder.h"
#include "shell/xvfb/gl_harness.h"

namespace velmora {
namespace {

// Checks what blending leaves in the framebuffer: each test gives the harness a clear colour and a
// drawing function, then samples single pixels and compares them with values worked out for
// premultiplied colours. Some tests draw directly through ImGui, while others go through the app's
// settings and texture caches. The fixture holds the OpenGL context and the app whose textures
// depend on it, so the app is created after the context and destroyed before it.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

using testing::expect_near;
using testing::GlHarness;
using testing::Pixel;

class ThemePixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The context must exist before the app gets its texture store. If there is no window, the
        // assertion leaves app null, and resetting it in TearDown does nothing.
        harness = std::make_unique<GlHarness>();
        ASSERT_TRUE(harness->ready()) << "no OpenGL window on this display";
        app = std::make_unique<DawApp>();
        app->textures.texture_store = make_gl_texture_store();
    }
    void TearDown() override {
        // Only a failed test leaves a picture, and it has to be saved while the harness still
        // exists.
        if (HasFailure() && harness) harness->save(std::filesystem::path(::testing::TempDir()) / "theme_pixels.png");
        app.reset();  // its textures go while the context lives
        harness.reset();
    }

    testing::TempFolder temp;
    // Points APPDATA at the test's own folder for as long as the fixture lives. It is declared
    // after temp because it needs the folder's path.
    testing::ScopedEnv appdata{"APPDATA", temp.path().string()};
    std::unique_ptr<GlHarness> harness;
    std::unique_ptr<DawApp> app;
};

TEST_F(ThemePixels, FillsDrawTheirPremultipliedColoursAsGiven) {
    harness->frame(*app, {0, 0, 0}, [] {
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        // Red is larger than alpha here, which is meaningful only for premultiplied colours, where
        // it acts as a glow. Over black the result is the colour itself, 200; straight alpha would
        // give 200 × 70/255, about 55.
        painter->AddRectFilled(ImVec2(10, 10), ImVec2(60, 60), IM_COL32(200, 100, 50, 70));
        painter->AddRectFilled(ImVec2(70, 10), ImVec2(120, 60), to_im_color(track_color(3)));
        painter->AddRectFilled(ImVec2(130, 10), ImVec2(180, 60), IM_COL32(0, 0, 0, 128));
    });
    expect_near(harness->at(35, 35), {200, 100, 50}, "a glow colour over black");
    expect_near(harness->at(95, 35), {69, 200, 112}, "track 3's colour");
    expect_near(harness->at(155, 35), {0, 0, 0}, "translucent black over black");

    harness->frame(*app, {100, 100, 100}, [] {
        // Green and blue show what is left of the background: 0 + 100 × 127/255 = 49.8, hence the
        // 50 expected below.
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(60, 60), IM_COL32(100, 0, 0, 128));
    });
    // 100 + 100 × (1 − 128/255) = 149.8; straight alpha would give 100.
    expect_near(harness->at(35, 35), {150, 50, 50}, "a premultiplied colour over grey");
}

TEST_F(ThemePixels, TheWallpaperShowsAtItsOpacity) {
    const std::filesystem::path picture = temp.path() / "white.png";
    // An opaque white picture leaves the tint unchanged when multiplied by it, so the expected
    // pixel can be computed from the tint alone.
    std::vector<std::uint8_t> white(8 * 8 * 4, 255);
    ASSERT_NE(stbi_write_png(picture.c_str(), 8, 8, 4, white.data(), 8 * 4), 0);
    app->settings.wallpaper_path = picture.string();

    struct Case {
        float opacity;
        Pixel clear;
    };
    for (const Case& c : {Case{1.0f, {0, 0, 0}}, Case{0.18f, {0, 0, 0}}, Case{0.18f, {102, 102, 102}}}) {
        SCOPED_TRACE(c.opacity);
        app->settings.wallpaper_opacity = c.opacity;
        harness->frame(*app, c.clear, [] {});
        ASSERT_TRUE(app->textures.wallpaper_texture);
        const Rgba8 tint = wallpaper_tint(c.opacity);
        // The premultiplied blend in integers: the tint's red plus the part of the clear colour
        // its alpha lets through. With a tint alpha of 55, for instance, a clear value of 102
        // would contribute 102 × 200 / 255 = 80. One value serves all three channels because
        // picture and background are both grey.
        const int expected = tint.r + c.clear[0] * (255 - tint.a) / 255;
        expect_near(harness->at(5, 5), {expected, expected, expected}, "top left");
        // Checked together with the opposite corner to show that the picture is stretched over the
        // whole window and not drawn at its own 8 by 8 pixels.
        expect_near(harness->at(kWidth - 3, kHeight - 3), {expected, expected, expected}, "bottom right");
    }

    // An empty path means no wallpaper: the next frame must drop the texture, not merely stop
    // drawing it.
    app->settings.wallpaper_path.clear();
    harness->frame(*app, {0, 0, 0}, [] {});
    EXPECT_FALSE(app->textures.wallpaper_texture);
    expect_near(harness->at(5, 5), {0, 0, 0}, "no wallpaper");
}

TEST_F(ThemePixels, TextStillRendersWhiteOnBlack) {
    harness->frame(*app, {0, 0, 0}, [] {
        ImFont* font = ImGui::GetFont();
        ImGui::GetForegroundDrawList()->AddText(font, 40.0f, ImVec2(20, 20), IM_COL32(255, 255, 255, 255), "HHHH");
    });
    int brightest = 0;
    int lit = 0;
    // Glyph edges blend over the black: a font atlas left straight would
    // draw every covered pixel at full white.
    int edge = 0;
    for (int y = 20; y < 60; ++y) {
        for (int x = 20; x < 120; ++x) {
            const Pixel p = harness->at(x, y);
            brightest = std::max(brightest, p[0]);
            lit += p[0] > 128;
            // Counts partly covered pixels, leaving out those close to black or to full white.
            edge += p[0] > 30 && p[0] < 220;
            // White on black must have equal channels everywhere, which is also why the counts
            // above need only look at red.
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "white text stays grey at " << x << "," << y;
        }
    }
    EXPECT_GE(brightest, 250);
    EXPECT_GT(lit, 100);
    EXPECT_GT(edge, 0);
}

TEST_F(ThemePixels, OutlinedTextKeepsItsColourInsideADarkRim) {
    TextBox box;
    harness->frame(*app, {255, 255, 255}, [&box] {
        // The text contains a printf conversion and ImGui's ## label marker, both of which would
        // be interpreted if it were passed on as a format string or a label.
        box = paint_outlined_text(*ImGui::GetForegroundDrawList(), ImVec2(100, 100),
                                  {HorizontalAnchor::Center, VerticalAnchor::Center}, "%s##", ImGui::GetFont(), 40.0f,
                                  opaque(237, 74, 55));
    });
    EXPECT_NEAR((box.min_x + box.max_x) / 2, 100.0f, 0.5f);
    EXPECT_NEAR((box.min_y + box.max_y) / 2, 100.0f, 0.5f);
    bool saw_colour = false;
    bool saw_dark = false;
    // Searches two pixels beyond the box on each side, so a rim that reaches past the text's edges
    // is included.
    for (int y = int(box.min_y) - 2; y < int(box.max_y) + 2; ++y) {
        for (int x = int(box.min_x) - 2; x < int(box.max_x) + 2; ++x) {
            const Pixel p = harness->at(x, y);
            saw_colour |= std::abs(p[0] - 237) <= 2 && std::abs(p[1] - 74) <= 2 && std::abs(p[2] - 55) <= 2;
            // Neither the white background nor the text colour, whose red is 237, has all three
            // channels below 140, so a match has to come from the outline.
            saw_dark |= p[0] < 140 && p[1] < 140 && p[2] < 140;
        }
    }
    EXPECT_TRUE(saw_colour);
    EXPECT_TRUE(saw_dark) << "the outline darkens the white around the text";
}

TEST_F(ThemePixels, TheTransportBarDrawsItsIconsFromTextures) {
    for (int frame = 0; frame < 2; ++frame) {
        harness->frame(*app, {0, 0, 0}, [this] {
            // Placing the bar at the origin makes its coordinates those of the framebuffer, which
            // the search for the play icon below relies on.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(kWidth, 80));
            ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
            draw_transport_bar(*app);
            ImGui::End();
        });
    }
    for (const char* icon : {"play.svg", "stop-circle.svg", "circle.svg", "repeat.svg"}) {
        bool found = false;
        for (const auto& [key, texture] : app->textures.icon_textures)
            found |= key.first == icon && texture.has_value();
        EXPECT_TRUE(found) << icon;
    }
    // The play icon is white strokes on the panel: something bright in the row.
    int brightest = 0;
    // Only the top left 40 by 40 pixels are searched, which keeps bright pixels further along the
    // bar from standing in for the play icon.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) brightest = std::max(brightest, harness->at(x, y)[0]);
    }
    EXPECT_GT(brightest, 200);
}

}  // namespace
}  // namespace velmora
