// Open Project through the folder picker, and opening a folder by its path
// (the recent list), which forgets folders that have vanished.

#include <filesystem>
#include <string>
#include <system_error>

#include "app/core/text.h"
#include "app/model/path_texts.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_open_commands.h"
#include "app/project_commands/settings_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Nothing is there: a failure to look (a folder that may not be read) is not
// proof of absence, and the load then reports what is wrong.
bool nothing_at(const fs::path& path) {
    std::error_code error;
    return !fs::exists(path, error) && !error;
}

// Drops the recent entries that name the vanished folder, letter case of
// ASCII letters aside. On Linux two such texts can name two folders, so an
// entry whose own folder still exists is kept.
void forget_vanished_recent_folder(std::vector<std::string>& recent, std::string_view folder) {
    const std::string wanted = ascii_lower(strip_verbatim_prefix(fs::path(folder)));
    std::erase_if(recent, [&](const std::string& entry) {
        return ascii_lower(strip_verbatim_prefix(fs::path(entry))) == wanted && nothing_at(fs::path(entry));
    });
}

}  // namespace

Result<void> open_project_dialog(DawApp& app) {
    const auto chosen = app.file_picker->pick_folder();
    if (!chosen) return {};
    return load_project_folder(app, *chosen);
}

Result<void> open_project_folder(DawApp& app, std::string_view folder) {
    if (!nothing_at(fs::path(folder))) return load_project_folder(app, folder);
    forget_vanished_recent_folder(app.settings.recent_projects, folder);
    // The list in memory is what matters; a settings file that cannot be
    // written only keeps the entry until the next start.
    (void)save_settings(app);
    return fail("Project folder not found");
}

}  // namespace velmora
