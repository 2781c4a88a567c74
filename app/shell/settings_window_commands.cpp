// The Settings window's buttons: save, reload, and the wallpaper file.

#include <algorithm>

#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// The native dialog may have kept the window from drawing for a while.
constexpr std::int32_t kRepaintFramesAfterDialog = 12;

}  // namespace

void DawApp::save_settings_command() {
    const Result<void> saved = save_settings();
    status_text = saved ? "Settings saved" : "Settings save failed: " + saved.error();
}

void DawApp::reload_settings_command() {
    load_settings();
    status_text = "Settings reloaded";
}

void DawApp::choose_wallpaper_file() {
    const std::optional<std::string> chosen = file_picker->pick_open_file(FileFilter{"PNG", {"png"}});
    if (!chosen) return;
    settings.wallpaper_path = *chosen;
    forget_wallpaper_texture();
    if (const Result<void> loaded = load_wallpaper_texture(); !loaded) {
        status_text = loaded.error();
        return;
    }
    repaint_countdown = std::max(repaint_countdown, kRepaintFramesAfterDialog);
    status_text = "Wallpaper updated";
}

void DawApp::clear_wallpaper() {
    settings.wallpaper_path.clear();
    forget_wallpaper_texture();
    status_text = "Wallpaper cleared";
}

}  // namespace velmora
