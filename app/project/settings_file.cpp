#include "app/project/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/core/file_io.h"
#include "app/core/file_limits.h"
#include "app/core/logging.h"
#include "app/model/json_codec.h"
#include "app/model/utf8.h"
#include "app/model/path_texts.h"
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

namespace {

constexpr std::string_view kBackupSuffix = ".bak";

Result<SettingsState> parse_settings(const std::vector<std::uint8_t>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text)) return fail("the file is not UTF-8 text");
    return json::from_json<SettingsState>(text);
}

// A settings file that is there but unusable is about to be replaced by the
// built-in settings, and the next save would overwrite it; its bytes are kept
// beside it so the user's devices and recent projects can be recovered.
void keep_unusable_settings_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                                 const std::string& reason) {
    auto log = log_target(kLogDawApp);
    if (bytes.empty()) {
        // Nothing to keep, and an older copy must not be replaced by nothing.
        log->warn("Settings file {} could not be read ({}); using the built-in settings", path.string(), reason);
        return;
    }
    std::filesystem::path backup = path;
    backup += kBackupSuffix;
    if (auto written = write_file_atomically(backup, bytes); !written) {
        log->warn("Settings file {} could not be read ({}) nor copied to {} ({}); using the built-in settings",
                  path.string(), reason, backup.string(), written.error());
        return;
    }
    log->warn("Settings file {} could not be read ({}); kept a copy as {} and using the built-in settings",
              path.string(), reason, backup.string());
}

}  // namespace

SettingsState read_settings_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, kMaxJsonFileBytes);
    if (!bytes) {
        std::error_code ignored;
        // A missing file is the normal first start and stays silent.
        if (std::filesystem::exists(path, ignored)) {
            log_target(kLogDawApp)->warn("Settings file {} could not be read ({}); using the built-in settings",
                                         path.string(), bytes.error());
        }
        return default_settings();
    }
    if (auto parsed = parse_settings(*bytes)) return std::move(*parsed);
    else keep_unusable_settings_file(path, *bytes, parsed.error());
    return default_settings();
}

}  // namespace velmora
