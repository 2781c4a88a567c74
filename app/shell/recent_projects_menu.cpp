/*
 * Turns stored project paths into menu entries, each with a short caption, the untouched path and
 * a check of the disk. The check runs on each call, so the entries show the disk as it was then.
 */
#include "app/shell/recent_projects_menu.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/model/utf8.h"

namespace velmora {

namespace {

std::string caption_for(const std::string& stored) {
    // The root "/" is kept whole; its filename is empty, so the caption falls back to the stored
    // path.
    std::string_view trimmed = stored;
    // "/music/song/" names the folder "song".
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
    const std::string name = std::filesystem::path(trimmed).filename().string();
    return !name.empty() && is_valid_utf8(name) ? name : stored;
}

}  // namespace

std::vector<RecentProjectEntry> recent_project_entries(const std::vector<std::string>& paths) {
    std::vector<RecentProjectEntry> entries;
    entries.reserve(paths.size());
    for (const std::string& stored : paths) {
        std::error_code error;
        // With an error code the check does not throw; a path that cannot be examined counts as
        // missing.
        const bool exists = std::filesystem::exists(std::filesystem::path(stored), error) && !error;
        entries.push_back({caption_for(stored), stored, exists});
    }
    return entries;
}

}  // namespace velmora
