#pragma once
// Track colours, the wallpaper texture and the icon textures of the
// application object.

#include "app/shell/daw_app.h"

namespace velmora {

Rgba8 track_color_for(const DawApp& app, std::size_t track_index);

// A path with more than white space.
bool wallpaper_enabled(const DawApp& app);

// Reads wallpaper_path into wallpaper_texture unless it is loaded already
// (nothing to do when no wallpaper is set). A file that failed is read
// again only once its path or modification time changed.
Result<void> load_wallpaper_texture(DawApp& app);

void forget_wallpaper_texture(DawApp& app);

// The built-in icon ("play.svg") drawn at size_px square; none for an
// unknown icon. Each size is rasterised once.
std::optional<TextureId> icon_texture(DawApp& app, std::string_view file_name, int size_px);

}  // namespace velmora
