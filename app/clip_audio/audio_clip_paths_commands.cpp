// Clip file paths and the project folder that media is copied into.

#include <system_error>

#include "app/core/text.h"
#include "app/media/clip_audio_path.h"
#include "app/project/default_folders.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/project_commands/project_save_commands.h"

namespace velmora {

namespace fs = std::filesystem;

std::optional<fs::path> resolve_clip_audio_path(const DawApp& app, const Clip& clip) {
    return velmora::resolve_clip_audio_path(clip, clip_audio_folder(app));
}

ClipAudioFolder clip_audio_folder(const DawApp& app) {
    return ClipAudioFolder{app.project_path, [&app] { return default_project_folder(app); }};
}

Result<fs::path> ensure_project_folder(DawApp& app) {
    const std::string_view trimmed = trim_white(app.project_path);
    std::error_code error;
    if (!trimmed.empty()) {
        const fs::path folder(trimmed);
        fs::create_directories(folder, error);
        if (error) return fail(error.message());
        return folder;
    }
    const auto wanted = default_project_folder(app);
    if (!wanted) return fail("Default project folder unavailable");
    // Another project may already carry this name: its folder must not
    // receive this project's media, nor its project file be saved over.
    auto folder = first_free_project_folder(*wanted);
    if (!folder) return fail(folder.error());
    fs::create_directories(*folder, error);
    if (error) return fail(error.message());
    app.project_path = folder->string();
    return *folder;
}

}  // namespace velmora
