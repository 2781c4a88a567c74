// Track colours, the wallpaper texture and the icon textures of the
// application object.

#include "app/shell/daw_app.h"
#include "app/shell/icon_raster.h"
#include "app/shell/icon_sources.h"
#include "app/shell/theme_commands.h"

namespace velmora {

Rgba8 track_color_for(const DawApp& app, std::size_t track_index) { return track_color(track_index); }

bool wallpaper_enabled(const DawApp& app) { return wallpaper_path_enabled(app.settings.wallpaper_path); }

// paint_background calls this on every frame with a wallpaper set, so both early returns matter: a
// loaded path costs a string comparison, and a failed one a look at the file's time.
Result<void> load_wallpaper_texture(DawApp& app) {
    if (!wallpaper_enabled(app)) {
        forget_wallpaper_texture(app);
        return {};
    }
    // Read as written: white space around the path is part of the name.
    const std::string& path = app.settings.wallpaper_path;
    // Matched by path alone: a change to the file on disk is not picked up while its texture is
    // held.
    if (app.textures.wallpaper_texture && app.textures.wallpaper_loaded_path == path) return {};
    // Taken before the read, so a file rewritten during a failing read differs from the remembered
    // time and is tried again. Two absent times compare equal, so a path without one is not
    // retried until a time appears.
    const std::optional<std::filesystem::file_time_type> modified = file_modified_time(path);
    if (app.textures.wallpaper_failure && app.textures.wallpaper_failure->path == path &&
        app.textures.wallpaper_failure->modified == modified) {
        return fail(app.textures.wallpaper_failure->error);
    }
    // Reading and uploading share one result, so a failure of either is remembered in the one
    // place below.
    Result<Texture> texture = [&]() -> Result<Texture> {
        Result<RgbaPicture> picture = read_png_picture(path, app.textures.texture_store->max_size());
        if (!picture) return fail(picture.error());
        return create_texture(app.textures.texture_store, *picture);
    }();
    // A texture loaded earlier from another path stays, together with its path, so going back to
    // that path needs no new read.
    if (!texture) {
        app.textures.wallpaper_failure = WallpaperFailure{path, modified, texture.error()};
        return fail(texture.error());
    }
    app.textures.wallpaper_failure.reset();
    app.textures.wallpaper_texture = std::move(*texture);
    app.textures.wallpaper_loaded_path = path;
    return {};
}

// Texture and loaded path go together, since load_wallpaper_texture takes the pair as proof that
// the picture is current.
void forget_wallpaper_texture(DawApp& app) {
    app.textures.wallpaper_texture.reset();
    app.textures.wallpaper_loaded_path.clear();
    // A file chosen again is read again.
    app.textures.wallpaper_failure.reset();
}

std::optional<TextureId> icon_texture(DawApp& app, std::string_view file_name, int size_px) {
    auto key = std::pair{std::string(file_name), size_px};
    auto found = app.textures.icon_textures.find(key);
    if (found == app.textures.icon_textures.end()) {
        // Looking up the source, rasterising and uploading can each fail, leaving this empty. The
        // empty value is stored too, so later calls with the same name and size stop at the find
        // above instead of trying again.
        std::optional<Texture> texture;
        if (const std::optional<std::string_view> svg = builtin_icon_svg(file_name)) {
            if (Result<RgbaPicture> picture = rasterise_svg(*svg, size_px)) {
                if (Result<Texture> made = create_texture(app.textures.texture_store, *picture))
                    texture = std::move(*made);
            }
        }
        found = app.textures.icon_textures.emplace(std::move(key), std::move(texture)).first;
    }
    if (!found->second) return std::nullopt;
    return found->second->id();
}

}  // namespace velmora
