#pragma once
// Where the user's settings file lives.

#include <filesystem>
#include <string>

#include "app/model/settings.h"

namespace velmora {

inline constexpr const char* kSettingsFileName = "settings.velmo.json";
inline constexpr const char* kSettingsFolderName = "Velmora";

// "$APPDATA/Velmora/settings.velmo.json" when APPDATA is set, else under
// $XDG_CONFIG_HOME or ~/.config, else the bare file name in the working
// directory. The folder Velmora is created (a failure is ignored: reading
// then finds no file and saving reports the error). Computed once, when the
// application starts.
std::string settings_file_path();

// The settings in the file; the built-in settings when it is missing or
// unusable (an unusable file's bytes are kept beside it as ".bak", so the
// next save cannot lose the user's devices and recent projects).
SettingsState read_settings_file(const std::filesystem::path& path);


}  // namespace velmora
