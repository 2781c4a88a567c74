/*
 * Turns a wallpaper's PNG file into premultiplied pixels, and its opacity setting into the tint
 * they are drawn with. read_png_picture loads the bytes under a size cap and hands them to
 * decode_png_picture, which goes from the cheapest check to the dearest: signature, header,
 * dimensions, and only then the full decode. Every refusal comes back as an error text. Nothing
 * here keeps state between calls, so a caller that wants to avoid repeated reads compares
 * file_modified_time itself.
 */
#include "app/shell/wallpaper.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/file_io.h"

namespace velmora {
namespace {

// Far above any screen-sized picture; a larger file is refused unread.
constexpr std::uint64_t kMaxWallpaperFileBytes = std::uint64_t{512} << 20;

// A PNG's size says nothing of its decoded size: a few kilobytes of file can
// describe gigabytes of pixels. 8192 x 8192 (256 MB once decoded) is more
// than four times the pixels of the largest common screens.
constexpr std::uint64_t kMaxWallpaperPixels = std::uint64_t{8192} * 8192;

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Compares characters directly because std::isspace is undefined for negative char values, which
// the bytes of a UTF-8 path can be.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
    // Adding 127 rounds to the nearest value: 3 at alpha 128 is 384 + 127 = 511, which gives 2
    // where plain division gives 1.
    return static_cast<std::uint8_t>((unsigned(channel) * alpha + 127) / 255);
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

bool wallpaper_path_enabled(std::string_view path) { return std::any_of(path.begin(), path.end(), [](char c) {
    return !is_space(c);
}); }

std::uint8_t wallpaper_alpha(float opacity) {
    // NaN counts as the lowest opacity.
    const float clamped = opacity >= 0.05f ? std::min(opacity, 1.0f) : 0.05f;
    // The result runs from 12 (0.05 x 255 = 12.75, truncated) to 255, so the wallpaper is never
    // fully transparent.
    return static_cast<std::uint8_t>(clamped * 255.0f);
}

Rgba8 wallpaper_tint(float opacity) {
    const std::uint8_t alpha = wallpaper_alpha(opacity);
    // A linear-light grey equal to the alpha, written in sRGB bytes.
    const double linear = alpha / 255.0;
    // Alpha 45 is 0.176 linear and 0.457 encoded, so the grey byte is 117, well above the alpha
    // itself.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    const auto grey = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255.0));
    return {grey, grey, grey, alpha};
}

Result<RgbaPicture> decode_png_picture(std::span<const std::uint8_t> bytes, int max_size) {
    if (bytes.size() < sizeof kPngSignature || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        return fail("The picture is not a PNG file");
    }
    // stb_image takes the length as an int, so the cast below needs this bound.
    if (bytes.size() > std::size_t(INT32_MAX)) return fail("The picture file is too large");
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) == 0) {
        return fail(std::string("The picture could not be read: ") + stbi_failure_reason());
    }
    if (width > max_size || height > max_size) {
        return fail("The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; the largest this display takes is " + std::to_string(max_size) + " x " +
                    std::to_string(max_size));
    }
    // Multiplied in 64 bits, as the product of two ints could overflow. A 16384 x 4096 picture
    // just passes; 16384 x 8192 does not.
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxWallpaperPixels) {
        return fail("The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels; a wallpaper may have at most " + std::to_string(kMaxWallpaperPixels) +
                    " pixels (8192 x 8192)");
    }
    // The final 4 asks for RGBA whatever the file holds, so the loop below can step by four bytes.
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
    if (!pixels) return fail(std::string("The picture could not be decoded: ") + stbi_failure_reason());
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    const stbi_uc* in = pixels.get();
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        const std::uint8_t alpha = in[i + 3];
        picture.pixels[i] = premultiply(in[i], alpha);
        picture.pixels[i + 1] = premultiply(in[i + 1], alpha);
        picture.pixels[i + 2] = premultiply(in[i + 2], alpha);
        picture.pixels[i + 3] = alpha;
    }
    return picture;
}

Result<RgbaPicture> read_png_picture(const std::filesystem::path& path, int max_size) {
    Result<std::vector<std::uint8_t>> bytes = read_whole_file(path, kMaxWallpaperFileBytes);
    if (!bytes) return fail(bytes.error());
    return decode_png_picture(*bytes, max_size);
}

std::optional<std::filesystem::file_time_type> file_modified_time(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports a missing file without throwing.
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

}  // namespace velmora
