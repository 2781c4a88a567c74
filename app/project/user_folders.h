#pragma once
// The user's folders as the environment names them, read in one place so
// every lookup agrees on what counts as set.

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

// The variable's value; unset and empty both count as not set.
std::optional<std::string> environment_text(const char* name);

// $HOME as it is set (not checked for being absolute).
std::optional<std::filesystem::path> home_folder();

// The folder of the user's configuration files: $XDG_CONFIG_HOME when it is
// absolute (the base-directory convention ignores a relative one), else
// $HOME/.config; none without either.
std::optional<std::filesystem::path> xdg_config_home();

}  // namespace velmora
