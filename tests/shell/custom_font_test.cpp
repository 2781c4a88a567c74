// The custom font: "./assets/font.ttf" becomes the first font when it is a
// usable font; anything else leaves the built-in font, and the atlas builds.

#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/custom_font_view.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedCwd;
using testing::TempFolder;
using testing::write_text;

// A real TrueType font from Debian's fonts-dejavu-core.
const fs::path kRealFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CustomFontTest : public ::testing::Test {
protected:
    CustomFontTest() { ImGui::CreateContext(); }
    ~CustomFontTest() override { ImGui::DestroyContext(); }

    TempFolder temp;
    ScopedCwd cwd{temp.path()};
};

TEST_F(CustomFontTest, UsableFontBecomesTheFirstFontWithTheBuiltInBehindIt) {
    ASSERT_TRUE(fs::exists(kRealFont));
    fs::create_directories(temp / "assets");
    fs::copy_file(kRealFont, temp / "assets/font.ttf");
    ImGuiIO& io = ImGui::GetIO();

    load_custom_font(io);

    ASSERT_EQ(io.Fonts->Fonts.Size, 1);
    ASSERT_EQ(io.Fonts->ConfigData.Size, 2);
    EXPECT_STREQ(io.Fonts->ConfigData[0].Name, "custom_font");
    EXPECT_EQ(io.Fonts->ConfigData[0].FontDataSize, static_cast<int>(fs::file_size(kRealFont)));
    EXPECT_FALSE(io.Fonts->ConfigData[0].MergeMode);
    EXPECT_TRUE(io.Fonts->ConfigData[1].MergeMode);
    ASSERT_TRUE(io.Fonts->Build());
    EXPECT_EQ(io.Fonts->Fonts[0]->FontSize, kCustomFontPixels);
    EXPECT_NE(io.Fonts->Fonts[0]->FindGlyphNoFallback(u'\u00e9'), nullptr);
}

// Bytes that look like a font's table directory with one table, "abcd", that
// a font cannot do without: it has none of cmap, head, loca, glyf.
std::string font_without_needed_tables() {
    std::string bytes = {0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0};
    bytes += "abcd";
    bytes += std::string({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28});
    return bytes;
}

TEST_F(CustomFontTest, AnythingButAUsableFontKeepsTheBuiltInFont) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& font_path)> make;
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}},
        {"empty", [](const fs::path& path) { write_text(path, ""); }},
        {"text", [](const fs::path& path) { write_text(path, "this is not a font, only a note about one\n"); }},
        {"cut off after its table directory",
         [](const fs::path& path) { write_text(path, read_text(kRealFont).substr(0, 1000)); }},
        {"without the tables a font needs", [](const fs::path& path) { write_text(path, font_without_needed_tables()); }},
        {"a folder", [](const fs::path& path) { fs::create_directories(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temp / "assets");
        fs::create_directories(temp / "assets");
        c.make(temp / "assets/font.ttf");
        ImGui::DestroyContext();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();

        load_custom_font(io);

        EXPECT_EQ(io.Fonts->Fonts.Size, 0);
        // The built-in font is added when the atlas builds, as without a file.
        ASSERT_TRUE(io.Fonts->Build());
        ASSERT_EQ(io.Fonts->Fonts.Size, 1);
        EXPECT_EQ(io.Fonts->Fonts[0]->FontSize, 13.0f);
    }
}

}  // namespace
}  // namespace velmora
