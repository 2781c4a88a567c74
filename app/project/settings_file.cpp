#include "app/project/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/model/utf8.h"
#include "app/project/path_texts.h"
#include "app/project/user_folders.h"

namespace velmora {

namespace {

bool is_text_folder(const std::filesystem::path& folder) { return is_valid_utf8(folder.native()); }

// An empty value, or one that is not UTF-8 text, counts as not set: the
// settings path must be text that can be shown and stored.
std::optional<std::filesystem::path> environment_folder(const char* name) {
    auto value = environment_text(name);
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
    return std::filesystem::path(*value);
}

// The folder that holds the user's configuration folders. A configuration
// folder whose name is not text counts as not set, so HOME's is next.
std::optional<std::filesystem::path> configuration_base() {
    if (auto appdata = environment_folder("APPDATA")) return appdata;
    if (auto config = xdg_config_home(); config && is_text_folder(*config)) return config;
    if (auto home = environment_folder("HOME")) return *home / ".config";
    return std::nullopt;
}


}  // namespace

std::string settings_file_path() {
    const auto base = configuration_base();
    if (!base) return kSettingsFileName;
    const std::filesystem::path folder = *base / kSettingsFolderName;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / kSettingsFileName).string();
}

}  // namespace velmora
