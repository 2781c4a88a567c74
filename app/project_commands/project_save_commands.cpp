// Save Project, Save Project As and Save New Version, and the folders they
// use when the user has not chosen one.

#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "app/core/text.h"
#include "app/model/utf8.h"
#include "app/project/default_folders.h"
#include "app/project/user_folders.h"
#include "app/project/version_folders.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/project_commands/project_save_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// "/songs/Beat/" names the folder Beat, not an unnamed folder inside it.
fs::path without_trailing_separators(std::string_view text) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return fs::path(text);
}

// The result is a view into the text passed in, so that text must outlive it. "Beat  " gives
// "Beat"; text of nothing but white space gives an empty view.
std::string_view trim_white_end(std::string_view text) {
    const std::size_t last = text.find_last_not_of(kAsciiWhiteSpace);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// With an error code, fs::exists answers false when the check itself fails, for instance on a
// folder that may not be read, where the other overload would throw.
bool exists_now(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

std::optional<fs::path> default_project_folder(const DawApp& app) {
    return default_project_folder_for(app.project.name);
}

Result<void> save_project(DawApp& app) {
    if (!is_blank(app.project_path)) {
        // A copy, so the folder handed to the save does not hang on app.project_path staying
        // unchanged while it runs.
        const std::string folder = app.project_path;  // as stored, not trimmed
        return save_project_to_folder(app, folder);
    }
    const auto wanted = default_project_folder(app);
    if (!wanted) return fail("Default project folder unavailable");
    // Another project may already carry this name; it must not be replaced.
    auto folder = first_free_project_folder(*wanted);
    if (!folder) return fail(folder.error());
    return save_project_to_folder(app, folder->string());
}

Result<void> save_project_command(DawApp& app) { return save_project(app); }

Result<void> save_project_as(DawApp& app) {
    const auto chosen = app.file_picker->pick_folder();
    // Closing the picker without a choice counts as success: nothing is saved and the caller gets
    // no error to show.
    if (!chosen) return {};
    return save_project_to_folder(app, *chosen);
}

// The new version goes beside the current folder, under the same base name with a higher number.
// Every check on the name comes before the save, so a name that cannot be versioned fails with
// nothing written.
Result<void> save_new_version(DawApp& app) {
    const std::string_view trimmed = trim_white(app.project_path);
    if (trimmed.empty()) return fail("No project path to version");
    const fs::path current = without_trailing_separators(trimmed);
    const fs::path parent = current.parent_path();
    // The relative path "Beat" has an empty parent and stops here. "/" is its own parent and
    // passes, but its empty file name stops it at the next check.
    if (parent.empty()) return fail("Project folder has no parent");
    const std::string name = current.filename().string();
    if (name.empty() || !is_valid_utf8(name)) return fail("Project folder name unavailable");

    VersionSuffix split = split_version_suffix(name);
    // White space between the name and its suffix is dropped too. The base is only a view, so name
    // and split have to stay alive until the candidate folder is found.
    const std::string_view base = trim_white_end(split.base);
    if (base.empty()) return fail("Project name unavailable");
    // A folder without a version suffix counts as version 1, so its search starts at 2; one at
    // version 4 starts at 5. At the largest 32-bit number the search starts at that number itself,
    // because adding one would wrap round to 0.
    const std::uint32_t version = split.version.value_or(1);
    const std::uint32_t first = version == std::numeric_limits<std::uint32_t>::max() ? version : version + 1;

    auto candidate = next_version_folder(parent, base, first);
    if (!candidate) return fail(candidate.error());
    if (auto saved = save_project_to_folder(app, candidate->string()); !saved) return saved;
    app.status_text = "Saved new version " + app.project_path;
    return {};
}

std::optional<fs::path> dialog_start_folder(const DawApp& app) {
    const std::string_view trimmed = trim_white(app.project_path);
    if (!trimmed.empty() && exists_now(fs::path(trimmed))) return fs::path(trimmed);

    std::error_code ignored;
    if (const auto folder = default_project_folder(app)) {
        // The error is ignored because the existence check after it decides: a folder that was
        // already there and one just made both pass.
        fs::create_directories(*folder, ignored);
        if (exists_now(*folder)) return folder;
    }
    if (const auto music = music_folder()) {
        fs::create_directories(*music, ignored);
        if (exists_now(*music)) return music;
        if (const auto home = home_folder(); home && exists_now(*home)) return home;
    }
    return std::nullopt;
}

}  // namespace velmora
