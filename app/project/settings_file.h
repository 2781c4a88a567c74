#pragma once
// Where the user's settings file lives.

#include <string>

namespace velmora {

inline constexpr const char* kSettingsFileName = "settings.velmo.json";
inline constexpr const char* kSettingsFolderName = "Velmora";

// "$APPDATA/Velmora/settings.velmo.json" when APPDATA is set, else under
// $XDG_CONFIG_HOME or ~/.config, else the bare file name in the working
// directory. The folder Velmora is created (a failure is ignored: reading
// then finds no file and saving reports the error). Computed once, when the
// application starts.
std::string settings_file_path();


}  // namespace velmora
