#pragma once
// Where projects live when the user has not chosen a folder: the user's music
// folder holds a "Velmora" folder with one folder per project.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

inline constexpr std::string_view kProjectsHomeName = "Velmora";

// The user's music folder: XDG_MUSIC_DIR from the environment, else from
// user-dirs.dirs in the configuration folder ($XDG_CONFIG_HOME or
// ~/.config), a leading "$HOME" expanded; else $HOME/Music. None when no
// absolute folder can be determined (no HOME). Nothing is created.
std::optional<std::filesystem::path> music_folder();

// <music folder>/Velmora.
std::optional<std::filesystem::path> projects_home();

// <music folder>/Velmora/<the project name as a file name>; a blank name
// gives "VelmoraProject". Nothing is created.
std::optional<std::filesystem::path> default_project_folder_for(std::string_view project_name);

// `wanted` when it is free, else the first free "<name> 2", "<name> 3", ...
// beside it, so a new project never lands in another project's folder. A
// folder without a "project.json" is free: it is the one the dialogs made
// for this project, or where it was rendered before its first save. Anything
// else at a path (a project, a file, a dangling link, or an entry that
// cannot be inspected) makes it taken. Fails with "Default project folder
// unavailable" when every number up to `last_number` is taken.
Result<std::filesystem::path> first_free_project_folder(const std::filesystem::path& wanted,
                                                        std::uint32_t last_number = 9999);

// Something (anything) is at the path, or it cannot be told that nothing is.
bool path_is_taken(const std::filesystem::path& path);

}  // namespace velmora
