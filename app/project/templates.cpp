/*
 * Finds the templates folder and lists the project folders in it. list_templates() asks
 * templates_folder() on each call, so a changed working directory or newly added template shows up
 * the next time. File system errors are not reported: a folder that cannot be found or opened
 * gives an empty list.
 */
#include "app/project/templates.h"

#include <algorithm>
#include <system_error>

#include "app/core/text.h"
#include "app/model/path_texts.h"
#include "app/project/project_folder.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> executable_folder() {
    std::error_code error;
    // The link is Linux's path to the running program; where it cannot be read, there is no second
    // place to look.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe.parent_path();
}

}  // namespace

std::optional<fs::path> templates_folder() {
    std::error_code error;
    const fs::path cwd = fs::current_path(error);
    if (!error && fs::is_directory(cwd / "assets" / "templates", error)) return cwd / "assets" / "templates";
    if (const auto exe = executable_folder(); exe && fs::is_directory(*exe / "assets" / "templates", error)) {
        return *exe / "assets" / "templates";
    }
    return std::nullopt;
}

std::vector<TemplateEntry> list_templates() {
    std::vector<TemplateEntry> entries;
    const auto folder = templates_folder();
    if (!folder) return entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder, error)) {
        std::error_code ignored;
        // An entry whose type cannot be read counts as no template, and the loop goes on.
        if (!entry.is_directory(ignored) || !fs::is_regular_file(entry.path() / kProjectFileName, ignored)) continue;
        entries.push_back({folder_display_name(entry.path()).value_or("Template"), strip_verbatim_prefix(entry.path())});
    }
    // Directory order is unspecified, hence the sort; entries with equal display names stay in the
    // order they were found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TemplateEntry& a, const TemplateEntry& b) { return a.display_name < b.display_name; });
    return entries;
}

}  // namespace velmora
