// Clip file paths and the project folder that media is copied into.

#include <system_error>

#include "app/core/text.h"
#include "app/project/default_folders.h"
#include "app/project/stored_paths.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

std::optional<fs::path> DawApp::resolve_clip_audio_path(const Clip& clip) const {
    if (!clip.audio_path) return std::nullopt;
    // Files written elsewhere may use "\\" separators.
    const fs::path stored = path_from_stored_text(*clip.audio_path);
    if (stored.is_absolute()) return stored;
    const std::string_view folder = trim_white(project_path);
    if (!folder.empty()) return fs::path(folder) / stored;
    // Looked up only when needed: finding it may read the user's folder settings.
    const auto fallback = default_project_folder();
    if (!fallback) return std::nullopt;
    return *fallback / stored;
}

Result<fs::path> DawApp::ensure_project_folder() {
    const std::string_view trimmed = trim_white(project_path);
    std::error_code error;
    if (!trimmed.empty()) {
        const fs::path folder(trimmed);
        fs::create_directories(folder, error);
        if (error) return fail(error.message());
        return folder;
    }
    const auto wanted = default_project_folder();
    if (!wanted) return fail("Default project folder unavailable");
    // Another project may already carry this name: its folder must not
    // receive this project's media, nor its project file be saved over.
    auto folder = first_free_project_folder(*wanted);
    if (!folder) return fail(folder.error());
    fs::create_directories(*folder, error);
    if (error) return fail(error.message());
    project_path = folder->string();
    return *folder;
}

}  // namespace velmora
