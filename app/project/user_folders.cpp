/*
 * Turns environment variables into optional folders; every lookup goes through environment_text(),
 * so an empty value leads to the next choice.
 */
#include "app/project/user_folders.h"

#include <cstdlib>

namespace velmora {

namespace fs = std::filesystem;

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    // Copied at once, as a later change to the environment may invalidate the pointer from getenv.
    return std::string(value);
}

std::optional<fs::path> home_folder() {
    if (auto home = environment_text("HOME")) return fs::path(*home);
    return std::nullopt;
}

std::optional<fs::path> xdg_config_home() {
    if (auto config = environment_text("XDG_CONFIG_HOME")) {
        // A relative value such as "conf" is passed over, and HOME=/home/u then gives
        // /home/u/.config.
        if (fs::path(*config).is_absolute()) return fs::path(*config);
    }
    if (auto home = home_folder()) return *home / ".config";
    return std::nullopt;
}

}  // namespace velmora
