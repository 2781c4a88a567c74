/*
 * Works out a folder for a new project from the environment, user-dirs.dirs and the home folder,
 * and tests whether a path is in use. The lookups build on each other: music_folder finds the
 * base, projects_home adds one level and default_project_folder_for adds the cleaned project name,
 * and an empty optional from the base passes straight up. first_free_project_folder separately
 * numbers a wanted path until one is free. The code only reads the disk and creates nothing.
 */
#include "app/project/default_folders.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "app/core/text.h"
#include "app/project/project_folder.h"
#include "app/project/user_folders.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMusicKey = "XDG_MUSIC_DIR";
constexpr std::string_view kHomeVariable = "$HOME";

// "$HOME/Music" becomes "/home/me/Music"; a value that is not absolute
// afterwards names no usable folder (it would depend on the working
// directory).
std::optional<fs::path> expand_home(std::string value) {
    const std::string_view text(value);
    // The variable must end the text or be followed by a slash, so "$HOMEWORK/a" stays unexpanded
    // and then fails the absolute test below.
    if (text.starts_with(kHomeVariable) &&
        (text.size() == kHomeVariable.size() || text[kHomeVariable.size()] == '/')) {
        const auto home = environment_text("HOME");
        if (!home) return std::nullopt;
        // `text` views the old contents of `value`, so it must not be read after this assignment.
        value = *home + value.substr(kHomeVariable.size());
    }
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The value of a shell-style assignment: surrounding double quotes removed,
// a backslash taking the next character literally.
std::string unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash in last place has nothing to escape and stays in the result.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

// The last XDG_MUSIC_DIR assignment of user-dirs.dirs, as the shell that
// sources the file would see it.
std::optional<std::string> music_entry_of_user_dirs() {
    const auto config = xdg_config_home();
    if (!config) return std::nullopt;
    std::ifstream file(*config / "user-dirs.dirs");
    std::optional<std::string> found;
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view trimmed = trim_white(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        // This runs before the key is compared, so the length is capped: substr throws when a line
        // is shorter than its start position.
        const std::string_view rest = trimmed.substr(std::min(trimmed.size(), kMusicKey.size()));
        if (!trimmed.starts_with(kMusicKey) || !rest.starts_with('=')) continue;
        found = unquote(rest.substr(1));
    }
    return found;
}

}  // namespace

std::optional<fs::path> music_folder() {
    if (auto from_environment = environment_text("XDG_MUSIC_DIR")) {
        // A value that is set but gives no absolute path does not end the search; the next source
        // is tried.
        if (auto folder = expand_home(*from_environment)) return folder;
    }
    if (auto from_file = music_entry_of_user_dirs()) {
        if (auto folder = expand_home(*from_file)) return folder;
    }
    if (auto home = home_folder(); home && home->is_absolute()) return *home / "Music";
    return std::nullopt;
}

std::optional<fs::path> projects_home() {
    auto music = music_folder();
    if (!music) return std::nullopt;
    return *music / kProjectsHomeName;
}

std::optional<fs::path> default_project_folder_for(std::string_view project_name) {
    auto home = projects_home();
    if (!home) return std::nullopt;
    std::string_view name = trim_white(project_name);
    if (name.empty()) name = kDefaultFileName;
    return *home / sanitize_file_name(name);
}

bool path_is_taken(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // The type decides, not the error code: a failed inspection gives a type other than not_found
    // and so counts as taken.
    if (status.type() == fs::file_type::not_found) return false;
    // Inspected and present, or unknown: either way not safe to write into.
    return true;
}

namespace {

bool free_for_new_project(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) return true;
    // A link is reported as a link here, so even one that leads to an empty folder is refused.
    if (status.type() != fs::file_type::directory) return false;
    const fs::file_status project = fs::symlink_status(path / kProjectFileName, error);
    return project.type() == fs::file_type::not_found;
}

}  // namespace

Result<fs::path> first_free_project_folder(const fs::path& wanted, std::uint32_t last_number) {
    if (free_for_new_project(wanted)) return wanted;
    const std::string name = wanted.filename().string();
    // Numbering starts at 2 because the plain name counts as the first: with "Song" and "Song 2"
    // taken, the result is "Song 3".
    for (std::uint32_t number = 2; number <= last_number; ++number) {
        fs::path candidate = wanted.parent_path() / (name + " " + std::to_string(number));
        if (free_for_new_project(candidate)) return candidate;
    }
    return fail("Default project folder unavailable");
}

}  // namespace velmora
