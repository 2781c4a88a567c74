// The colour scheme and the frame's background built without OpenGL: the
// toolkit's colours premultiplied, the scheme's overrides, the wallpaper's
// translucent panels and its textured rectangle, and the logo's letters.

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <functional>
#include <stb_image_write.h>

#include "app/shell/theme.h"
#include "app/shell/theme_view.h"
#include "support/sandboxed_app.h"

namespace velmora {
namespace {

// Checks theming at two levels: plain functions that return colours and letter positions, and
// whole toolkit frames whose style, vertices and font pixels are read back afterwards. A test
// changes app.settings first and then calls frame(), which applies the theme, paints the
// background and renders, so the results can be read from the toolkit context. Expected colours
// carry alpha already multiplied into red, green and blue: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0,
// 0.5).
ImVec4 premultiplied(const ImVec4& c) { return ImVec4(c.x * c.w, c.y * c.w, c.z * c.w, c.w); }

// Scales bytes to 0..1 without multiplying by alpha. That suits the expected values here, because
// they are either opaque or pure black, where both forms are equal.
ImVec4 color_of(Rgba8 c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

void expect_color(const ImVec4& actual, const ImVec4& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-6) << what;
}

TEST(ThemeColors, BlackOnlyByItsExactNameAndTheWallpaperLast) {
    // The scheme name is compared exactly: neither lower case nor a leading space selects Black,
    // and such names give no overrides, just like Dark.
    EXPECT_TRUE(theme_colors("Dark", false).empty());
    EXPECT_TRUE(theme_colors("black", false).empty());
    EXPECT_TRUE(theme_colors(" Black", false).empty());
    const std::vector<ThemeColor> black = theme_colors("Black", false);
    ASSERT_EQ(black.size(), 10u);
    EXPECT_EQ(black.front().color, opaque(0, 0, 0));

    const std::vector<ThemeColor> dark_wall = theme_colors("Dark", true);
    // Dark adds nothing of its own, so these four entries all come from the wallpaper.
    ASSERT_EQ(dark_wall.size(), 4u);
    EXPECT_EQ(dark_wall[1].role, ThemeRole::Panel);
    EXPECT_EQ(dark_wall[1].color, (Rgba8{0, 0, 0, 176}));
    const std::vector<ThemeColor> black_wall = theme_colors("Black", true);
    EXPECT_EQ(black_wall.back().role, ThemeRole::Extreme);
    EXPECT_EQ(black_wall.back().color, (Rgba8{0, 0, 0, 224}));
}

TEST(LogoLetters, WaveAndStepThroughThePalette) {
    const LogoLetter first = logo_letter(0.0, 0);
    EXPECT_EQ(first.color, logo_palette(0));
    EXPECT_EQ(first.offset_y, 0.0f);
    // t = 1 s: phase 2.4, step 2.
    const LogoLetter third = logo_letter(1.0, 2);
    EXPECT_EQ(third.color, logo_palette(4));
    // Letter 2 adds 1.0 to the phase of 2.4, so the offset is 2 * sin(3.4), about -0.51. The
    // colour index is the letter plus the step: 2 + 2 = 4.
    EXPECT_FLOAT_EQ(third.offset_y, static_cast<float>(2.0 * std::sin(2.4 + 1.0)));
    // A negative time leaves the colour step at 0, so letter 1 keeps palette entry 1.
    EXPECT_EQ(logo_letter(-5.0, 1).color, logo_palette(1));
}

// A toolkit context with its font atlas built; no window, no OpenGL.
class HeadlessFrame : public testing::SandboxedApp {
protected:
    HeadlessFrame() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without this the toolkit would save window positions to an ini file in the working
        // directory.
        io.IniFilename = nullptr;
        // NewFrame needs a valid display size, and the wallpaper test expects its rectangle to end
        // at these same 400 by 300 units.
        io.DisplaySize = ImVec2(400, 300);
        premultiply_font_atlas(io);
    }
    ~HeadlessFrame() override { ImGui::DestroyContext(); }

    // Theme and background come before draw(), inside the same toolkit frame. The draw data stays
    // readable after Render until the next NewFrame.
    void frame(const std::function<void()>& draw = [] {}) {
        ImGui::NewFrame();
        apply_theme(app);
        paint_background(app);
        draw();
        ImGui::Render();
    }
};

TEST_F(HeadlessFrame, StandardColoursArePremultipliedAndTheSchemeReplacesItsOwn) {
    ImGuiStyle dark;
    // Filling a local style leaves the context's style alone and gives the unmultiplied reference
    // colours.
    ImGui::StyleColorsDark(&dark);
    struct Case {
        const char* theme;
        ImGuiCol index;
        ImVec4 expected;
    };
    const Case cases[] = {
        {"Dark", ImGuiCol_FrameBg, premultiplied(dark.Colors[ImGuiCol_FrameBg])},
        {"Dark", ImGuiCol_WindowBg, premultiplied(dark.Colors[ImGuiCol_WindowBg])},
        {"Dark", ImGuiCol_Text, dark.Colors[ImGuiCol_Text]},
        {"Black", ImGuiCol_WindowBg, color_of(opaque(0, 0, 0))},
        {"Black", ImGuiCol_Text, color_of(opaque(245, 245, 245))},
        {"Black", ImGuiCol_Button, color_of(opaque(14, 14, 14))},
        {"Black", ImGuiCol_TextSelectedBg, color_of(opaque(60, 60, 60))},
        {"Black", ImGuiCol_FrameBgHovered, premultiplied(dark.Colors[ImGuiCol_FrameBgHovered])},
    };
    // The cases share one context, so each frame starts with the colours the last one left.
    // Multiplying those again would fail the repeated Dark cases: a channel of 1 at alpha 0.5
    // would go to 0.5, then 0.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " " + ImGui::GetStyleColorName(c.index));
        app.settings.theme = c.theme;
        frame();
        expect_color(ImGui::GetStyle().Colors[c.index], c.expected, "style colour");
    }
}

TEST_F(HeadlessFrame, AWallpaperMakesThePanelsTranslucentAndIsPaintedOverTheWindow) {
    const std::filesystem::path picture = temp.path() / "wall.png";
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    // The last argument is the row stride in bytes: 4 pixels of 4 channels make 16. The writer
    // returns 0 on failure.
    ASSERT_NE(stbi_write_png(picture.c_str(), 4, 4, 4, pixels.data(), 16), 0);
    app.settings.wallpaper_path = picture.string();
    app.settings.wallpaper_opacity = 0.18f;
    frame();

    expect_color(ImGui::GetStyle().Colors[ImGuiCol_WindowBg], color_of(Rgba8{0, 0, 0, 176}), "panel");
    expect_color(ImGui::GetStyle().Colors[ImGuiCol_PopupBg], color_of(Rgba8{0, 0, 0, 208}), "floating window");
    ASSERT_TRUE(app.textures.wallpaper_texture);

    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_GE(data->CmdListsCount, 1);
    const ImDrawList* background = data->CmdLists[0];
    ASSERT_GE(background->CmdBuffer.Size, 2);
    EXPECT_NE(background->CmdBuffer[0].UserCallback, nullptr) << "blending is switched before anything is drawn";
    const ImDrawCmd& image = background->CmdBuffer[1];
    EXPECT_EQ(reinterpret_cast<TextureId>(image.TextureId), app.textures.wallpaper_texture->id());
    // Four vertices are one rectangle, so nothing else was painted into the background list.
    ASSERT_EQ(background->VtxBuffer.Size, 4);
    float max_x = 0;
    float max_y = 0;
    for (const ImDrawVert& vertex : background->VtxBuffer) {
        EXPECT_EQ(vertex.col, to_im_color(wallpaper_tint(0.18f)));
        max_x = std::max(max_x, vertex.pos.x);
        max_y = std::max(max_y, vertex.pos.y);
    }
    EXPECT_EQ(max_x, 400.0f);
    EXPECT_EQ(max_y, 300.0f);

    // Spaces only: the picture goes and the panels are opaque again.
    app.settings.wallpaper_path = "  ";
    frame();
    // Style colours outlive a frame, so the second one must both drop the texture and replace the
    // panel's alpha of 176/255.
    EXPECT_FALSE(app.textures.wallpaper_texture);
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w, 1.0f);
}

TEST_F(HeadlessFrame, FadedVerticesBecomeFullyTransparent) {
    frame([] {
        ImGui::GetForegroundDrawList()->AddCircleFilled(ImVec2(50, 50), 20.0f, IM_COL32(200, 100, 50, 70));
    });
    ImDrawData* data = ImGui::GetDrawData();
    bool faded = false;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer) faded |= v.col == IM_COL32(200, 100, 50, 0);
    }
    // Makes sure there is something to clear; without a faded vertex the loop below would pass
    // without checking anything.
    ASSERT_TRUE(faded) << "the toolkit fades anti-aliased edges by alpha alone";
    clear_transparent_vertices(*data);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer) {
            // In premultiplied blending, colour left at alpha 0 is still added to the picture and
            // would show as a bright fringe, so the whole value must be 0.
            if ((v.col & IM_COL32_A_MASK) == 0) EXPECT_EQ(v.col, 0u);
        }
    }
}

TEST_F(HeadlessFrame, TheFontAtlasIsPremultiplied) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (int i = 0; i < width * height; ++i) {
        const unsigned char* p = pixels + std::size_t(i) * 4;
        // Glyph coverage is in alpha and the glyphs are white, so premultiplied pixels have all
        // four bytes equal. The assertion stops at the first bad pixel instead of reporting
        // thousands.
        ASSERT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]) << "pixel " << i;
    }
}

}  // namespace
}  // namespace velmora
