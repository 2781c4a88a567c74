// The Settings window's buttons: save, reload, and the wallpaper file.

#include <algorithm>

#include "app/shell/daw_app.h"
#include "app/project_commands/settings_commands.h"
#include "app/shell/settings_window_commands.h"
#include "app/shell/theme_commands.h"
#include "app/shell/devices_page_commands.h"

namespace velmora {

namespace {

// The native dialog may have kept the window from drawing for a while.
constexpr std::int32_t kRepaintFramesAfterDialog = 12;

}  // namespace

// A failed save puts the error's own text into the status line.
void save_settings_command(DawApp& app) {
    const Result<void> saved = save_settings(app);
    app.status_text = saved ? "Settings saved" : "Settings save failed: " + saved.error();
}

void reload_settings_command(DawApp& app) {
    load_settings(app);
    app.status_text = "Settings reloaded";
}

void choose_wallpaper_file(DawApp& app) {
    const std::optional<std::string> chosen = app.file_picker->pick_open_file(FileFilter{"PNG", {"png"}});
    // Without a chosen path the setting, the texture and the status text all stay as they are.
    if (!chosen) return;
    // The path must be stored before loading, because the loader is handed only the app and no
    // path.
    app.settings.wallpaper_path = *chosen;
    forget_wallpaper_texture(app);
    // On failure the new path stays in the settings, the former texture is already forgotten, and
    // the loader's message becomes the status.
    if (const Result<void> loaded = load_wallpaper_texture(app); !loaded) {
        app.status_text = loaded.error();
        return;
    }
    // Taking the larger value never shortens a countdown under way: 3 frames left become 12, but
    // 30 stay 30.
    app.window.repaint_countdown = std::max(app.window.repaint_countdown, kRepaintFramesAfterDialog);
    app.status_text = "Wallpaper updated";
}

void clear_wallpaper(DawApp& app) {
    app.settings.wallpaper_path.clear();
    forget_wallpaper_texture(app);
    app.status_text = "Wallpaper cleared";
}

// Requests run in list order, so a Save that follows ChooseWallpaper acts on the settings with the
// new path already in them.
void carry_out_settings_requests(DawApp& app, const SettingsRequests& requests) {
    for (const SettingsRequest request : requests) {
        switch (request) {
            case SettingsRequest::Save: save_settings_command(app); break;
            case SettingsRequest::Reload: reload_settings_command(app); break;
            case SettingsRequest::ChooseWallpaper: choose_wallpaper_file(app); break;
            case SettingsRequest::ClearWallpaper: clear_wallpaper(app); break;
            case SettingsRequest::ReconnectMidi: reconnect_midi_now(app); break;
        }
    }
}

}  // namespace velmora
