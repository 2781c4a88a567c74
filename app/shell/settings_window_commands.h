#pragma once
// The Settings window's buttons: save, reload, and the wallpaper file.

#include "app/shell/daw_app.h"
#include "app/shell/settings_window_requests.h"

namespace velmora {

// "Save Settings": the whole record to the settings file, "Settings
// saved" or why not (the values in memory stay as they are).
void save_settings_command(DawApp& app);

// "Reload": the file's settings replace the ones in memory.
void reload_settings_command(DawApp& app);

// "Choose PNG": the chosen file becomes the wallpaper; a cancel changes
// nothing, a file that does not load stays chosen with the error shown.
void choose_wallpaper_file(DawApp& app);

void clear_wallpaper(DawApp& app);

// The window's button clicks of one frame, in the order they were made.
void carry_out_settings_requests(DawApp& app, const SettingsRequests& requests);

}  // namespace velmora
