// Track colours, the wallpaper texture and the icon textures of the
// application object.

#include "app/shell/daw_app.h"
#include "app/shell/icon_raster.h"
#include "app/shell/icon_sources.h"

namespace velmora {

Rgba8 DawApp::track_color_for(std::size_t track_index) const { return track_color(track_index); }

bool DawApp::wallpaper_enabled() const { return wallpaper_path_enabled(settings.wallpaper_path); }

Result<void> DawApp::load_wallpaper_texture() {
    if (!wallpaper_enabled()) {
        forget_wallpaper_texture();
        return {};
    }
    // Read as written: white space around the path is part of the name.
    const std::string& path = settings.wallpaper_path;
    if (wallpaper_texture && wallpaper_loaded_path == path) return {};
    const std::optional<std::filesystem::file_time_type> modified = file_modified_time(path);
    if (wallpaper_failure && wallpaper_failure->path == path && wallpaper_failure->modified == modified) {
        return fail(wallpaper_failure->error);
    }
    Result<Texture> texture = [&]() -> Result<Texture> {
        Result<RgbaPicture> picture = read_png_picture(path, texture_store->max_size());
        if (!picture) return fail(picture.error());
        return create_texture(texture_store, *picture);
    }();
    if (!texture) {
        wallpaper_failure = WallpaperFailure{path, modified, texture.error()};
        return fail(texture.error());
    }
    wallpaper_failure.reset();
    wallpaper_texture = std::move(*texture);
    wallpaper_loaded_path = path;
    return {};
}

void DawApp::forget_wallpaper_texture() {
    wallpaper_texture.reset();
    wallpaper_loaded_path.clear();
    // A file chosen again is read again.
    wallpaper_failure.reset();
}

std::optional<TextureId> DawApp::icon_texture(std::string_view file_name, int size_px) {
    auto key = std::pair{std::string(file_name), size_px};
    auto found = icon_textures.find(key);
    if (found == icon_textures.end()) {
        std::optional<Texture> texture;
        if (const std::optional<std::string_view> svg = builtin_icon_svg(file_name)) {
            if (Result<RgbaPicture> picture = rasterise_svg(*svg, size_px)) {
                if (Result<Texture> made = create_texture(texture_store, *picture)) texture = std::move(*made);
            }
        }
        found = icon_textures.emplace(std::move(key), std::move(texture)).first;
    }
    if (!found->second) return std::nullopt;
    return found->second->id();
}

}  // namespace velmora
