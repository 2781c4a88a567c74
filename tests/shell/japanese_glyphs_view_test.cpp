// The texts in Japanese draw with real glyphs: their characters are merged
// from the system's Japanese font into the window's font (and only those),
// and a missing font leaves a font that still builds.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/shell/custom_font_view.h"
#include "app/shell/japanese_glyphs_view.h"
#include "app/shell/japanese_texts.h"
#include "support/drawn_labels.h"
#include "support/headless_imgui.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessImGui;
using testing::TempFolder;

std::set<unsigned> non_ascii_characters() {
    std::set<unsigned> characters;
    for (const std::string_view text : kJapaneseTexts) {
        for (const char* at = text.data(); at < text.data() + text.size();) {
            unsigned code = 0;
            at += ImTextCharFromUtf8(&code, at, text.data() + text.size());
            if (code >= 0x80) characters.insert(code);
        }
    }
    return characters;
}

// Whether the glyph's cell of the atlas holds any coverage.
bool has_pixels(const ImFontGlyph& glyph) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    const int x0 = static_cast<int>(glyph.U0 * static_cast<float>(width));
    const int x1 = static_cast<int>(glyph.U1 * static_cast<float>(width));
    const int y0 = static_cast<int>(glyph.V0 * static_cast<float>(height));
    const int y1 = static_cast<int>(glyph.V1 * static_cast<float>(height));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3] != 0)
                return true;
        }
    }
    return false;
}

// The text alone on a window as wide as the display, so no glyph is cut.
void draw_in_window(const std::string& text) {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("notice", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted(text.c_str());
    ImGui::End();
}

TEST(JapaneseGlyphs, EveryJapaneseTextDrawsWithItsOwnGlyphs) {
    ASSERT_TRUE(fs::exists(kJapaneseFontPath));
    // Over the built-in font, and over the user interface's own font.
    for (const bool custom_font : {false, true}) {
        SCOPED_TRACE(custom_font);
        TempFolder temp;
        testing::ScopedCwd cwd{temp.path()};
        if (custom_font) {
            fs::create_directories(temp / "assets");
            fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", temp / "assets/font.ttf");
        }
        bool merged = false;
        int glyphs_without = 0;
        {
            HeadlessImGui plain(ImVec2(1600.0f, 200.0f), [](ImGuiIO& io) { load_custom_font(io); });
            glyphs_without = ImGui::GetIO().Fonts->Fonts[0]->Glyphs.Size;
        }
        HeadlessImGui imgui(ImVec2(1600.0f, 200.0f), [&](ImGuiIO& io) {
            load_custom_font(io);
            merged = merge_japanese_glyphs(io);
        });
        EXPECT_TRUE(merged);
        const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
        ASSERT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
        EXPECT_EQ(font->FontSize, custom_font ? kCustomFontPixels : 13.0f);

        const std::set<unsigned> characters = non_ascii_characters();
        for (const unsigned code : characters) {
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(code));
            ASSERT_NE(glyph, nullptr) << std::hex << code;
            EXPECT_TRUE(has_pixels(*glyph)) << std::hex << code;
        }
        // Exactly those characters came in, not a whole script.
        EXPECT_EQ(font->Glyphs.Size, glyphs_without + static_cast<int>(characters.size()));

        for (const std::string_view text : kJapaneseTexts) {
            const std::string notice(text);
            imgui.frame([&] {
                draw_in_window(notice);
            });
            // Read back from the drawn glyphs: a missing one would read "?".
            EXPECT_TRUE(testing::label_drawn(notice)) << notice;
        }
    }
}

TEST(JapaneseGlyphs, AMissingOrUnusableFontLeavesAFontThatBuilds) {
    TempFolder temp;
    testing::write_text(temp / "not_a_font.ttf", "a note, not a font\n");
    for (const fs::path& font : {temp / "missing.ttf", temp / "not_a_font.ttf", temp.path()}) {
        SCOPED_TRACE(font.string());
        bool merged = true;
        HeadlessImGui imgui(ImVec2(800.0f, 200.0f), [&](ImGuiIO& io) { merged = merge_japanese_glyphs(io, font); });
        EXPECT_FALSE(merged);
        ASSERT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
        const std::string notice(kQuillSynthNoSampleNotice);
        imgui.frame([&] {
            draw_in_window(notice);
        });
        bool drawn = false;
        for (const testing::DrawnText& run : testing::drawn_texts()) drawn = drawn || run.text.starts_with("[QuillSynth] ");
        EXPECT_TRUE(drawn);
        // The reader sees the missing glyphs as such.
        EXPECT_FALSE(testing::label_drawn(notice));
    }
}

}  // namespace
}  // namespace velmora
