#pragma once
// Pictures uploaded for drawing: the wallpaper and the icons.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/shell/texture_store.h"
#include "app/shell/wallpaper.h"

namespace velmora {

struct ThemeTextures {
    // Where pictures are uploaded: the window's OpenGL once a window opened,
    // memory before (frames then build without a graphics context).
    std::shared_ptr<TextureStore> texture_store = std::make_shared<MemoryTextureStore>();
    std::optional<Texture> wallpaper_texture;
    // The wallpaper_path the texture was read from; empty when none.
    std::string wallpaper_loaded_path;
    // The last wallpaper that failed, so it is not read again every frame.
    std::optional<WallpaperFailure> wallpaper_failure;
    // Icon textures by (file name, pixel size); a failed one is kept as none.
    std::map<std::pair<std::string, int>, std::optional<Texture>> icon_textures;
};

}  // namespace velmora
