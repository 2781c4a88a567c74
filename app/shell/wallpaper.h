#pragma once
// The wallpaper picture behind every panel: when it is on, how strongly it
// shows, and reading it from its PNG file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/core/result.h"
#include "app/shell/texture_store.h"
#include "app/shell/track_colors.h"

namespace velmora {

// On when the path holds more than white space.
bool wallpaper_path_enabled(std::string_view path);

// The opacity, clamped to 0.05..1, as a byte (truncated: 0.18 gives 45).
std::uint8_t wallpaper_alpha(float opacity);
// White at that alpha, premultiplied in the window's sRGB colours.
Rgba8 wallpaper_tint(float opacity);

// A PNG file's picture, premultiplied. Its size is read from the header
// first, so a picture wider or higher than max_size, or of more pixels than
// 8192 x 8192, is refused before it is decoded.
Result<RgbaPicture> decode_png_picture(std::span<const std::uint8_t> bytes, int max_size);
Result<RgbaPicture> read_png_picture(const std::filesystem::path& path, int max_size);

// A wallpaper that failed: its path and its file's modification time then
// (none when the file could not be looked at). It is read again only when
// either differs, not at every frame.
struct WallpaperFailure {
    std::string path;
    std::optional<std::filesystem::file_time_type> modified;
    std::string error;
};

std::optional<std::filesystem::file_time_type> file_modified_time(const std::filesystem::path& path);

}  // namespace velmora
