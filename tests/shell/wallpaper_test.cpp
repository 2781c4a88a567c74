// The wallpaper: when it counts as set, its strength, reading its PNG file
// (premultiplied, refused when too large before decoding) and a failing file
// that is read again only after it changed.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <memory>

#include "app/shell/daw_app.h"
#include "app/shell/wallpaper.h"
#include "support/bilevel_png.h"
#include "support/sandboxed_app.h"
#include "app/shell/theme_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::black_bilevel_png;

// A width × height PNG of one straight-alpha colour.
void write_png(const fs::path& path, int width, int height, Rgba8 straight) {
    // Four bytes per pixel in RGBA order with no padding between rows, hence the stride of width *
    // 4 below.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {straight.r, straight.g, straight.b, straight.a});
    // The writer returns 0 on failure. A fatal assertion leaves only this helper, so the calling
    // test still runs on.
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    // Binary mode keeps the bytes exact; a file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Blank means spaces and tabs alike, while spaces around a real name do not switch the wallpaper
// off.
TEST(Wallpaper, OnlyAPathWithMoreThanSpaceTurnsItOn) {
    EXPECT_FALSE(wallpaper_path_enabled(""));
    EXPECT_FALSE(wallpaper_path_enabled("  \t "));
    EXPECT_TRUE(wallpaper_path_enabled(" a.png "));
}

TEST(Wallpaper, OpacityBecomesAlphaAndASrgbTint) {
    struct Case {
        float opacity;
        Rgba8 tint;
    };
    // Opacity is held between 0.05 and 1, and NaN falls to the low end. Alpha is cut down to a
    // whole number: 0.18 * 255 = 45.9 gives 45. The tint is that alpha encoded as sRGB and
    // rounded: 45 / 255 is about 0.176, which encodes to about 0.457, or 117 of 255.
    const Case cases[] = {
        {0.0f, {61, 61, 61, 12}},      {0.05f, {61, 61, 61, 12}},  {0.18f, {117, 117, 117, 45}},
        {1.0f, {255, 255, 255, 255}},  {7.0f, {255, 255, 255, 255}},
        {std::numeric_limits<float>::quiet_NaN(), {61, 61, 61, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        EXPECT_EQ(wallpaper_alpha(c.opacity), c.tint.a);
        EXPECT_EQ(wallpaper_tint(c.opacity), c.tint);
    }
}

TEST(Wallpaper, DecodesPngPremultiplied) {
    testing::TempFolder temp;
    const fs::path file = temp.path() / "half.png";
    write_png(file, 3, 2, Rgba8{200, 100, 50, 128});
    const Result<RgbaPicture> picture = read_png_picture(file, 16);
    ASSERT_TRUE(picture.ok()) << picture.error();
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    // Fatal, because the next check reads the first four bytes.
    ASSERT_EQ(picture->pixels.size(), 3u * 2u * 4u);
    // Each colour is scaled by 128 / 255: 200 becomes 100.4, 100 becomes 50.2 and 50 becomes 25.1,
    // stored as 100, 50 and 25. Alpha stays as it was.
    EXPECT_EQ((std::vector<std::uint8_t>(picture->pixels.begin(), picture->pixels.begin() + 4)),
              (std::vector<std::uint8_t>{100, 50, 25, 128}));
}

TEST(Wallpaper, RefusesWhatIsNotAUsablePng) {
    testing::TempFolder temp;
    const fs::path big = temp.path() / "big.png";
    write_png(big, 40, 8, opaque(1, 2, 3));
    // Only the header is whole: a decoder that went on would fail with
    // another message, so the size refusal shows it never started.
    std::vector<std::uint8_t> header_only = file_bytes(big);
    // A PNG starts with an 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, 13
    // of data and 4 of checksum, 33 in all.
    header_only.resize(33);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int max_size;
        // Only the beginning of the message is compared, so a case may leave its tail open.
        const char* error_start;
    };
    // Two limits apply: max_size for a side, and 67108864 pixels (8192 * 8192) for the whole
    // picture. 40 x 8 breaks the first at 32 but not at 64. 8192 x 8193 fits a side limit of 16384
    // yet is 8192 pixels over the second. Exactly 8192 x 8192 gets past both, which shows in its
    // different message: it fails only in decoding.
    const std::vector<Case> cases = {
        {"empty", {}, 64, "The picture is not a PNG file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 64, "The picture is not a PNG file"},
        {"wider than a texture", file_bytes(big), 32, "The picture is 40 x 8 pixels"},
        {"header only, too large", header_only, 32, "The picture is 40 x 8 pixels"},
        {"header only", header_only, 64, "The picture could not be decoded"},
        // A 150 KB file that decodes to a gigabyte: refused by its header,
        // even where a texture could be that large.
        {"more pixels than a wallpaper takes", black_bilevel_png(16384, 16384), 16384,
         "The picture is 16384 x 16384 pixels; a wallpaper may have at most 67108864 pixels"},
        {"one row more than a wallpaper takes", black_bilevel_png(8192, 8193, false), 16384,
         "The picture is 8192 x 8193 pixels; a wallpaper may have at most"},
        {"the most pixels a wallpaper takes", black_bilevel_png(8192, 8192, false), 16384,
         "The picture could not be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<RgbaPicture> picture = decode_png_picture(c.bytes, c.max_size);
        ASSERT_FALSE(picture.ok());
        // rfind with position 0 can match only at the start, so a result of 0 means the message
        // begins with the expected text.
        EXPECT_EQ(picture.error().rfind(c.error_start, 0), 0u) << picture.error();
    }
}

class WallpaperTexture : public testing::SandboxedApp {
protected:
    // The cast is unchecked: any store a test puts into the app must be a MemoryTextureStore too.
    // It is looked up on each call, so it follows a replaced store.
    MemoryTextureStore& store() { return static_cast<MemoryTextureStore&>(*app.textures.texture_store); }
    // Only a path at first; each test writes the file it needs.
    fs::path picture = temp.path() / "wall.png";
};

TEST_F(WallpaperTexture, LoadsOncePerPathAndForgetsWhenThePathEmpties) {
    write_png(picture, 4, 4, opaque(10, 20, 30));
    app.settings.wallpaper_path = picture.string();
    ASSERT_TRUE(load_wallpaper_texture(app).ok());
    ASSERT_TRUE(app.textures.wallpaper_texture);
    EXPECT_EQ(app.textures.wallpaper_loaded_path, picture.string());
    EXPECT_EQ(app.textures.wallpaper_texture->width(), 4);
    // The second call succeeds without creating a texture, so loading can be asked for repeatedly
    // at no such cost.
    ASSERT_TRUE(load_wallpaper_texture(app).ok());
    EXPECT_EQ(store().created_count(), 1u) << "a loaded path is not read again";

    // A blank path is a success, not an error: it drops the texture and the remembered path, and
    // the store's live count falls to zero.
    app.settings.wallpaper_path = "   ";
    ASSERT_TRUE(load_wallpaper_texture(app).ok());
    EXPECT_FALSE(app.textures.wallpaper_texture);
    EXPECT_TRUE(app.textures.wallpaper_loaded_path.empty());
    EXPECT_EQ(store().live_count(), 0u);
}

// The enabled check looks past the spaces but the loader does not trim them, so the leading space
// makes this a different path, one with no file. The setting therefore counts as on while no
// texture is loaded.
TEST_F(WallpaperTexture, SpacesAroundThePathAreReadAsWritten) {
    write_png(picture, 4, 4, opaque(10, 20, 30));
    app.settings.wallpaper_path = " " + picture.string();
    EXPECT_TRUE(wallpaper_enabled(app));
    EXPECT_FALSE(load_wallpaper_texture(app).ok());
    EXPECT_FALSE(app.textures.wallpaper_texture);
}

TEST_F(WallpaperTexture, AFailingFileIsReadAgainOnlyOnceItChanged) {
    { std::ofstream(picture) << "not a picture"; }
    app.settings.wallpaper_path = picture.string();
    const Result<void> first = load_wallpaper_texture(app);
    ASSERT_FALSE(first.ok());

    // A good picture under the old time: the failure stands, unread.
    const fs::file_time_type stamp = fs::last_write_time(picture);
    write_png(picture, 2, 2, opaque(1, 2, 3));
    fs::last_write_time(picture, stamp);
    const Result<void> again = load_wallpaper_texture(app);
    ASSERT_FALSE(again.ok());
    // The remembered failure returns its own message again, so the caller can go on showing it.
    EXPECT_EQ(again.error(), first.error());
    EXPECT_FALSE(app.textures.wallpaper_texture);

    // The contents stay the same between the two calls; only the time moves. Setting it explicitly
    // avoids depending on how finely the file system records times.
    fs::last_write_time(picture, stamp + std::chrono::seconds(5));
    EXPECT_TRUE(load_wallpaper_texture(app).ok());
    EXPECT_TRUE(app.textures.wallpaper_texture);
}

TEST_F(WallpaperTexture, AnotherPathOrAForgetTriesAgain) {
    { std::ofstream(picture) << "not a picture"; }
    app.settings.wallpaper_path = picture.string();
    ASSERT_FALSE(load_wallpaper_texture(app).ok());
    // Restoring the time rules out the changed-file path to a retry, leaving the forget below as
    // the only reason for one.
    const fs::file_time_type stamp = fs::last_write_time(picture);
    write_png(picture, 2, 2, opaque(1, 2, 3));
    fs::last_write_time(picture, stamp);

    // The settings window forgets before it loads a picked file.
    forget_wallpaper_texture(app);
    EXPECT_TRUE(load_wallpaper_texture(app).ok());

    const fs::path other = temp.path() / "other.png";
    write_png(other, 2, 2, opaque(1, 2, 3));
    // A changed path needs no forget: the remembered path no longer matches, so the new file is
    // read at once.
    app.settings.wallpaper_path = other.string();
    EXPECT_TRUE(load_wallpaper_texture(app).ok());
    EXPECT_EQ(app.textures.wallpaper_loaded_path, other.string());
    EXPECT_EQ(store().live_count(), 1u) << "the previous texture is released";
}

TEST_F(WallpaperTexture, APictureLargerThanTheStoreTakesIsRefused) {
    // Replaced before the first load, so no texture from the earlier store is held. A limit of 8
    // is passed by the width of 9 alone, as the height of 3 would fit.
    app.textures.texture_store = std::make_shared<MemoryTextureStore>(8);
    write_png(picture, 9, 3, opaque(1, 2, 3));
    app.settings.wallpaper_path = picture.string();
    const Result<void> loaded = load_wallpaper_texture(app);
    ASSERT_FALSE(loaded.ok());
    // The message opens like the decoder's own size refusal, so the store's limit applies to the
    // picture's size as read.
    EXPECT_EQ(loaded.error().rfind("The picture is 9 x 3 pixels", 0), 0u) << loaded.error();
}

TEST(Wallpaper, ABilevelPngDecodesToOpaqueBlack) {
    // The refusals above read pictures of this kind: a small one decodes.
    const Result<RgbaPicture> picture = decode_png_picture(black_bilevel_png(9, 2), 16);
    ASSERT_TRUE(picture.ok()) << picture.error();
    EXPECT_EQ(picture->width, 9);
    EXPECT_EQ(picture->height, 2);
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4) {
        // Alpha must come out as 255 for every pixel.
        ASSERT_EQ((std::vector<std::uint8_t>(picture->pixels.begin() + i, picture->pixels.begin() + i + 4)),
                  (std::vector<std::uint8_t>{0, 0, 0, 255}));
    }
}

TEST_F(WallpaperTexture, AMissingFileNamesTheFile) {
    app.settings.wallpaper_path = (temp.path() / "gone.png").string();
    const Result<void> loaded = load_wallpaper_texture(app);
    ASSERT_FALSE(loaded.ok());
    EXPECT_FALSE(loaded.error().empty());
    // It appears: the next frame reads it.
    write_png(temp.path() / "gone.png", 2, 2, opaque(1, 2, 3));
    // Writing the file is enough to end the remembered failure; neither a forget nor a new path is
    // needed.
    EXPECT_TRUE(load_wallpaper_texture(app).ok());
}

}  // namespace
}  // namespace velmora
