// The built-in icons: each one rasterises to a picture of the asked size
// with something drawn in it, and the application keeps one texture per
// icon and size.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/daw_app.h"
#include "app/shell/icon_raster.h"
#include "app/shell/icon_sources.h"
#include "support/sandboxed_app.h"
#include "app/shell/theme_commands.h"

namespace velmora {
namespace {

// Counts pixels whose alpha is not zero. Alpha is the last of four bytes, so the loop reads bytes
// 3, 7, 11 and so on, and adds each comparison as 0 or 1.
std::size_t painted_pixels(const RgbaPicture& picture) {
    std::size_t painted = 0;
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) painted += picture.pixels[i] != 0;
    return painted;
}

TEST(Icons, EveryIconTheViewsNameIsBuiltIn) {
    const char* named[] = {"play.svg",        "pause.svg",         "stop-circle.svg",    "circle.svg",
                           "repeat.svg",      "chevron-down.svg",  "chevron-right.svg",  "arranger-write.svg",
                           "arranger-box-select.svg", "arranger-move.svg", "scissors.svg", "copy.svg",
                           "link-2.svg",      "git-merge.svg",     "trash-2.svg",        "flag.svg",
                           "move.svg",        "x.svg",             "pen-tool.svg",       "mouse-pointer.svg",
                           "folder-plus.svg", "external-link.svg", "shuffle.svg"};
    for (const char* name : named) EXPECT_TRUE(builtin_icon_svg(name)) << name;
    // An unknown name gives an empty result, so the checks above cannot pass for just any name.
    EXPECT_FALSE(builtin_icon_svg("nothing.svg"));
}

TEST(Icons, EachRasterisesToAPaintedPictureOfTheAskedSize) {
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(builtin_icons().empty());
    for (const IconSource& icon : builtin_icons()) {
        for (int size : {12, 16, 48}) {
            SCOPED_TRACE(std::string(icon.file_name) + " at " + std::to_string(size));
            const Result<RgbaPicture> picture = rasterise_svg(icon.svg, size);
            ASSERT_TRUE(picture.ok()) << picture.error();
            EXPECT_EQ(picture->width, size);
            EXPECT_EQ(picture->height, size);
            // Four bytes per pixel without padding between rows: 16 by 16 gives 1024 bytes.
            ASSERT_EQ(picture->pixels.size(), std::size_t(size) * size * 4);
            const std::size_t painted = painted_pixels(*picture);
            EXPECT_GT(painted, 0u);
            // Dividing the bytes by four gives the pixel count, so at size 16 fewer than 256
            // pixels may be painted.
            EXPECT_LT(painted, picture->pixels.size() / 4) << "a line drawing leaves background";
            // White strokes, premultiplied: no channel above its alpha.
            for (std::size_t i = 0; i < picture->pixels.size(); i += 4) {
                // Half-transparent white is stored as about 128 in all four bytes. Without
                // premultiplying, its colour bytes would be 255 and exceed the alpha.
                ASSERT_LE(std::max({picture->pixels[i], picture->pixels[i + 1], picture->pixels[i + 2]}),
                          picture->pixels[i + 3]);
            }
        }
    }
}

TEST(Icons, BadInputFails) {
    EXPECT_FALSE(rasterise_svg("<svg", 16).ok());
    EXPECT_FALSE(rasterise_svg("", 16).ok());
    // The drawing is a good one here, so only the size can be the reason for failing. At 100000
    // the picture would need 40 GB.
    EXPECT_FALSE(rasterise_svg(*builtin_icon_svg("play.svg"), 0).ok());
    EXPECT_FALSE(rasterise_svg(*builtin_icon_svg("play.svg"), 100000).ok());
}

using IconTextures = testing::SandboxedApp;

TEST_F(IconTextures, OneTexturePerIconAndSize) {
    // The cast is not checked at run time, so it relies on the sandboxed app using the in-memory
    // store.
    auto& store = static_cast<MemoryTextureStore&>(*app.textures.texture_store);
    const std::optional<TextureId> play16 = icon_texture(app, "play.svg", 16);
    ASSERT_TRUE(play16);
    EXPECT_EQ(icon_texture(app, "play.svg", 16), play16);
    const std::optional<TextureId> play32 = icon_texture(app, "play.svg", 32);
    ASSERT_TRUE(play32);
    EXPECT_NE(play32, play16);
    // Three requests made two textures, because the repeated one at size 16 was answered with the
    // existing id.
    EXPECT_EQ(store.created_count(), 2u);

    EXPECT_FALSE(icon_texture(app, "missing.svg", 16));
    // Asked twice, so that neither the first miss nor a repeated one adds a texture.
    EXPECT_FALSE(icon_texture(app, "missing.svg", 16));
    EXPECT_EQ(store.created_count(), 2u);
}

}  // namespace
}  // namespace velmora
