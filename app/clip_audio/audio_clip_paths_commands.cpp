// Clip file paths and the project folder that media is copied into.

#include <system_error>

#include "app/core/text.h"
#include "app/media/clip_audio_path.h"
#include "app/project/default_folders.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

std::optional<fs::path> DawApp::resolve_clip_audio_path(const Clip& clip) const {
    return velmora::resolve_clip_audio_path(clip, clip_audio_folder());
}

ClipAudioFolder DawApp::clip_audio_folder() const {
    return ClipAudioFolder{project_path, [this] { return default_project_folder(); }};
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
